#include "tests/reliability/pilot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "game/pools.h"
#include "game/shot.h"

Keys Pilot::next(float ship) {
    Keys keys;
    // Every other sample has every key up, so that each key down is a press.
    allUp = !allUp;
    if (allUp) return keys;
    const Shot& shot = shots->getArray()[0];
    const int shotLife = shot.alive ? shot.life : 0;
    // Per lane, the soonest bullet to reach the ship's cell that the shot
    // will not turn; and the soonest of them to reach the shot's cell.
    std::array<int, LANE_COUNT> danger;
    danger.fill(NEVER);
    Arrival threat;
    for (const Bullet& bullet : bullets->getArray()) {
        if (!bullet.alive) continue;
        const Arrival atShot = arrival(bullet, SHOT_CELL_RIGHT);
        if (shotLife > atShot.frames && shot.y == atShot.y) continue;
        const Arrival atShip = arrival(bullet, SHIP_CELL_RIGHT);
        int& inLane = danger[laneOf(atShip.y)];
        inLane = std::min(inLane, atShip.frames);
        if (atShot.frames < threat.frames) threat = atShot;
    }
    float goal = threat.y;
    const bool shotFreeInTime = shotLife + MOVE_FRAMES < threat.frames;
    if (threat.frames == NEVER || !shotFreeInTime) {
        // The lane that bullets reach last, the nearest of those.
        int best = 0;
        const auto score = [&](int lane) {
            return std::pair(std::min(danger[lane], HORIZON), -std::abs(laneCentre(lane) - ship));
        };
        for (int lane = 1; lane < LANE_COUNT; ++lane) {
            if (score(lane) > score(best)) best = lane;
        }
        goal = laneCentre(best);
    }
    if (goal != ship) {
        const bool up = goal < ship;
        if (danger[laneOf(up ? ship - CELL : ship + CELL)] > MOVE_FRAMES * 2) {
            (up ? keys.up : keys.down) = true;
        }
    } else if (!shot.alive && goal == threat.y && threat.frames < HORIZON) {
        keys.fire = true;
    }
    return keys;
}

Pilot::Arrival Pilot::arrival(const Bullet& bullet, float right) {
    const int period = std::max(bullet.period, 1);
    float x = bullet.x, y = bullet.y;
    float dy = bullet.angle == 135.0f   ? -static_cast<float>(CELL)
               : bullet.angle == 225.0f ? static_cast<float>(CELL)
                                        : 0.0f;
    int frames = 0, wait = std::max(period - bullet.stepCount, 1);
    while (x >= right) {
        frames += wait;
        wait = period;
        x -= CELL;
        y += dy;
        if (y < laneCentre(0) || y > laneCentre(LANE_COUNT - 1)) {
            y = std::clamp(y, laneCentre(0), laneCentre(LANE_COUNT - 1));
            dy = -dy;
        }
    }
    return {frames, y};
}
