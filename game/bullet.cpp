/*
 * Moves enemy bullets cell by cell and draws each as the character for its direction. addBullet
 * takes a bullet from the shared pool and spawns it; from then on update counts its calls, steps,
 * bounces and retires it. The angle picks both the step and the glyph, so the two switches must
 * accept the same directions.
 */
#include "game/bullet.h"

#include <string>

#include "framework/draw.h"
#include "framework/error.h"
#include "game/grid.h"
#include "game/pools.h"

namespace {

[[noreturn]] void unknownDirection(const char* operation, int direction) {
    throw VeskError(std::string(operation) + ": unknown direction " + std::to_string(direction));
}

}  // namespace

void Bullet::spawn(float x, float y, float direction, float period) {
    init(x, y, 13.0f, 13.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    angle = direction;
    stepCount = 0;
    this->period = static_cast<int>(period);
}

void Bullet::kill() { alive = false; }

void Bullet::update() {
    stepCount += 1;
    // With period 6 the sixth update after spawning takes the first step; a period of 1 or less
    // steps in every update.
    if (stepCount >= period) {
        switch (static_cast<int>(angle)) {
            case 180:
                x -= CELL;
                break;
            case 135:
                x -= CELL;
                y -= CELL;
                break;
            case 225:
                x -= CELL;
                y += CELL;
                break;
            default:
                unknownDirection("Bullet::update", static_cast<int>(angle));
        }
        stepCount = 0;
    }
    // Run in every update, stepped or not: a diagonal bullet that overshoots
    // an outer lane is put back on it and turned, so it makes one flat step.
    if (y < LANE_TOP) {
        y = LANE_TOP;
        angle = 225.0f;
    }
    if (y > LANE_BOTTOM) {
        y = LANE_BOTTOM;
        angle = 135.0f;
    }
    // Steps only go left, so a bullet leaves by this edge: from x = 13 a 26-pixel step gives -13
    // and ends it.
    if (x < 0.0f) alive = false;
}

void Bullet::draw() {
    Vesk_setBlendMode(BLEND_ALPHA);
    switch (static_cast<int>(angle)) {
        case 180:
            drawChar("-", x, y);
            break;
        case 135:
            drawChar("\\", x, y);
            break;
        case 225:
            drawChar("/", x, y);
            break;
        default:
            unknownDirection("Bullet::draw", static_cast<int>(angle));
    }
}

Bullet* addBullet(float x, float y, float direction, float period) {
    Bullet* bullet = bullets->getInstance();
    // Without a free bullet the shot is dropped; Enemy::fire ignores the result.
    if (bullet == nullptr) return nullptr;
    bullet->spawn(x, y, direction, period);
    return bullet;
}
