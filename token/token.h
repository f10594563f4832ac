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
