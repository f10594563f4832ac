#include "game/back.h"

#include "framework/draw.h"
#include "game/grid.h"

namespace {

constexpr int CLOSED = 120;
constexpr int BAND_HEIGHT = static_cast<int>(BAND_BOTTOM - BAND_TOP);
constexpr unsigned char GREY = 128;

}  // namespace

Back::Back() { reset(); }

void Back::reset() { cover = CLOSED; }

// Integer decay: 120, 108, 97, ... reaches 0 after 30 moves and stays there.
void Back::move() {
    if (cover > 0) cover = cover * 90 / 100;
}

// The ship and the shot drawn next rely on the alpha blending chosen here.
void Back::draw() {
    Vesk_setBlendMode(BLEND_ALPHA);
    Vesk_drawBox(0, 0, 640, 480, 0, 0.0f, GREY, GREY, GREY, 255);
    const int opened = (CLOSED - cover) * BAND_HEIGHT / CLOSED;
    const int halfHeight = opened / 2;
    // A zero half height would make the framework fill the whole screen.
    if (halfHeight > 0) Vesk_drawBoxCentered(320, 240, 320, halfHeight, 0, 0.0f, 0, 0, 0, 255);
    for (int i = 0; i <= LANE_COUNT; i++) {
        const float y = BAND_TOP + static_cast<float>(CELL * i);
        Vesk_drawLine(0.0f, y, 640.0f, y, 1, GREY, GREY, GREY, 255);
    }
    for (int i = 0; i <= 24; i++) {
        const float x = static_cast<float>(CELL * i);
        Vesk_drawLine(x, BAND_TOP, x, BAND_BOTTOM, 1, GREY, GREY, GREY, 255);
    }
}
