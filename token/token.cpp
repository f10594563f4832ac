/*
 * Puts a token into play: overwrites its motion and box, sets `alive`, and leaves `angle` as it
 * was.
 */
#include "token/token.h"

void Token::init(float x, float y, float halfW, float halfH, float vx, float vy, float ax,
                 float ay) {
    this->x = x;
    this->y = y;
    this->halfW = halfW;
    this->halfH = halfH;
    this->vx = vx;
    this->vy = vy;
    this->ax = ax;
    this->ay = ay;
    alive = true;
}
