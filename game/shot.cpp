/*
 * Keeps a shot in place while its life counts down, and takes new ones from the shared pool.
 */
#include "game/shot.h"

#include "game/grid.h"
#include "game/pools.h"

void Shot::spawn(float x, float y) {
    init(x, y, 13.0f, 13.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    life = SHOT_LIFE;
}

void Shot::kill() { alive = false; }

void Shot::update() {
    life -= 1;
    // From 60, the sixtieth update reaches 0 and ends it.
    if (life < 1) alive = false;
}

void Shot::draw() {
    if (showsAt(life)) drawChar("#", x, y);
}

Shot* addShot(float x, float y) {
    Shot* shot = shots->getInstance();
    if (shot == nullptr) return nullptr;
    shot->spawn(x, y);
    return shot;
}
