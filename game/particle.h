#pragma once

#include <string_view>

#include "token/token.h"

// A short text flying out from a point, slowing down, blinking and
// vanishing. The text also selects the behaviour; "*" is the only one.
class Particle final : public Token {
public:
    virtual void spawn(std::string_view text, float x, float y, int life, float angle, float speed);
    virtual void kill();
    virtual void update();
    virtual void draw();

    std::string_view text;
    int life = 0;
};
