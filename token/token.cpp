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

// The velocity changes before it is applied, so the first move already
// carries one step of acceleration.
void Token::move() {
    vx += ax;
    vy += ay;
    x += vx;
    y += vy;
}

// Edges are rounded to float before comparing, and every comparison is
// strict: boxes that only share an edge stay apart.
bool Token::overlaps(const Token& other) const {
    const float left = x - halfW;
    const float right = x + halfW;
    const float top = y - halfH;
    const float bottom = y + halfH;
    const float otherLeft = other.x - other.halfW;
    const float otherRight = other.x + other.halfW;
    const float otherTop = other.y - other.halfH;
    const float otherBottom = other.y + other.halfH;
    return left < otherRight && right > otherLeft && top < otherBottom && bottom > otherTop;
}

// A box touching the band's edge still counts as inside.
bool Token::isOutOfField() const {
    return x < -halfW || x - halfW > FIELD_WIDTH || y < FIELD_TOP - halfH ||
           y - halfH > FIELD_BOTTOM;
}
