#pragma once

#include "token/token.h"

// An enemy bullet: steps one cell left every `period` updates, straight
// ("-", 180) or diagonally ("\" 135 up, "/" 225 down), bouncing between the
// top and bottom lanes. The direction is kept in `angle`.
class Bullet final : public Token {
public:
    virtual void spawn(float x, float y, float direction, float period);
    virtual void kill();
    virtual void update();
    virtual void draw();

    int stepCount = 0;
    int period = 0;
};
