#pragma once

#include "token/token.h"

// An enemy letter on the grid. `kind` selects glyph and schedule. Every
// action of the schedule is keyed on `age`, the number of updates since
// spawn.
class Enemy final : public Token {
public:
    // The kinds, by the numbers a trace shows.
    static constexpr int GUNNER = 0;           // "W", fires along its lane
    static constexpr int DIAGONAL_GUNNER = 1;  // "X", fires diagonals between the outer lanes
    static constexpr int HOPPER = 2;           // "Y", hops between lanes and fires diagonals
    static constexpr int BOSS = 3;             // "Z", hops, fires volleys, sends escorts
    static constexpr int ESCORT = 4;           // "W", walks left ahead of the boss


    virtual void spawn(int kind, float x, float y, float angle, float speed);
    virtual void kill();
    virtual void update();
    virtual void draw();

    int kind = 0;
    int age = 0;

private:
    void fire(float direction, float period);
    void laneHop();
    void bossHopAndVolley();
};
