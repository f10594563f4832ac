#pragma once

#include "token/token.h"

// A bullet turned back by the shot: ")" flying right along its lane. Its box
// is two cells wide so that at 20 pixels a frame it cannot skip an enemy.
class Reflection final : public Token {
public:
    virtual void spawn(float x, float y, float angle, float speed);
    virtual void kill();
    virtual void update();
    virtual void draw();
};
