#pragma once

#include "token/token.h"

// The "#" mirror placed in front of the ship. It never moves; the scene
// turns every bullet that touches it into a reflection.
class Shot final : public Token {
public:
    virtual void spawn(float x, float y);
    virtual void kill();
    virtual void update();
    virtual void draw();

    // Steady for the first half of its life, then blinking.
    static bool showsAt(int life) { return life >= 30 || life % 8 >= 4; }

    int life = 0;
};

inline constexpr int SHOT_LIFE = 60;
