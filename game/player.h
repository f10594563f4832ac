#pragma once

#include "token/token.h"

// The ship ">" in column 0. It steps between the four lanes and places its
// shot one cell in front of itself; it never moves sideways.
class Player final : public Token {
public:
    virtual void spawn(float x, float y);
    virtual void kill();
    virtual void update();
    virtual void draw();
};
