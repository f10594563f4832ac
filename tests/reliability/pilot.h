#pragma once

#include "game/bullet.h"
#include "game/grid.h"

// The keys held down in one input sample.
struct Keys {
    bool up = false, down = false, fire = false;
};

// Random presses never get past the stage's first waits, so the soak steers
// some games, far enough to bring in the diagonal bullets,
// the boss and, most times, the clear. The ship meets the next bullet that
// the shot in play will not turn with a new shot in that bullet's lane when
// the shot is free in time, and otherwise keeps out of the lanes that
// bullets are about to reach. It only looks at the board: nothing of the
// game is checked here.
class Pilot {
public:
    // The keys for the next input sample, with the ship at y `ship`.
    Keys next(float ship);

private:
    static constexpr int NEVER = 1 << 30;
    // A press takes two samples; a shot lives 60 frames, so it is placed
    // within 50 of the bullet it is meant for.
    static constexpr int MOVE_FRAMES = 4;
    static constexpr int HORIZON = 50;
    // A bullet has reached the cell of the shot, or of the ship, once its x
    // is below the cell's right edge.
    static constexpr float SHOT_CELL_RIGHT = 2 * CELL + CELL / 2;
    static constexpr float SHIP_CELL_RIGHT = CELL + CELL / 2;

    struct Arrival {
        int frames = NEVER;
        float y = 0.0f;
    };

    // Updates until the bullet's x falls below `right`, and its lane then:
    // one step every `period` updates, bouncing off the outer lanes.
    static Arrival arrival(const Bullet& bullet, float right);

    bool allUp = false;
};
