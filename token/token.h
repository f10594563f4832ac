#pragma once

// The base of every moving thing of the game: a centre, a velocity, an
// acceleration, a box and an alive flag. Pool members are free while
// `alive` is false.
class Token {
public:
    Token() = default;

    virtual void init(float x, float y, float halfW, float halfH, float vx, float vy, float ax,
                      float ay);
    virtual void move();
    virtual bool overlaps(const Token& other) const;
    virtual bool isOutOfField() const;
    // Last, so that the operations above keep the first slots.
    virtual ~Token() = default;

    float x = 0, y = 0;
    float vx = 0, vy = 0;
    float ax = 0, ay = 0;
    bool alive = false;
    float halfW = 0, halfH = 0;
    float angle = 0;
};

// The play band, the only region the field test knows.
inline constexpr float FIELD_WIDTH = 640.0f;
inline constexpr float FIELD_TOP = 188.0f;
inline constexpr float FIELD_BOTTOM = 292.0f;

// Defined here so that the compiler can inline them where the class of the
// token is known (every game class is final): the scene's move runs them
// hundreds of times a frame.

// The velocity changes before it is applied, so the first move already
// carries one step of acceleration.
inline void Token::move() {
    vx += ax;
    vy += ay;
    x += vx;
    y += vy;
}

// Edges are rounded to float before comparing, and every comparison is
// strict: boxes that only share an edge stay apart.
inline bool Token::overlaps(const Token& other) const {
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
inline bool Token::isOutOfField() const {
    return x < -halfW || x - halfW > FIELD_WIDTH || y < FIELD_TOP - halfH ||
           y - halfH > FIELD_BOTTOM;
}
