#include "game/player.h"

#include "framework/sound.h"
#include "game/grid.h"
#include "game/pools.h"

void Player::spawn(float x, float y) { init(x, y, 13.0f, 13.0f, 0.0f, 0.0f, 0.0f, 0.0f); }

// No test of `alive`: a second hit in the same frame sounds and bursts again.
void Player::kill() {
    Vesk_playWAV("damage", 0, -1);
    addExplosion(x, y);
    alive = false;
}

// Fire comes before the step, so a shot fired while stepping lands in the
// lane the ship leaves. Up wins over down.
void Player::update() {
    if (pressedFire() && addShot(x + CELL, y) != nullptr) Vesk_playWAV("falcon", 0, -1);
    if (pressedUp()) {
        if (y - CELL > BAND_TOP) y -= CELL;
    } else if (pressedDown()) {
        if (y + CELL < BAND_BOTTOM) y += CELL;
    }
}

void Player::draw() {
    if (alive) drawChar(">", x, y);
}
