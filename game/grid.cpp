#include "game/grid.h"

#include "framework/draw.h"
#include "framework/input.h"

void drawChar(const std::string& text, float x, float y) {
    // Written as a negated range so that a NaN position draws nothing too.
    if (!(y >= 188.0f && y <= 292.0f)) return;
    // Truncation toward zero keeps a position down to -25.99 in column 0.
    const int px = static_cast<int>(x) / CELL * CELL + CELL / 2;
    int py;
    if (y <= 214.0f) {
        py = 201;
    } else if (y <= 240.0f) {
        py = 227;
    } else if (y <= 266.0f) {
        py = 253;
    } else {
        py = 279;
    }
    Vesk_drawString(text, static_cast<float>(px), static_cast<float>(py), 3.0f, 255, 255, 255, 255);
}

bool pressedUp() { return Vesk_isKeyPushed(VeskKey::SDLK_UP) || Vesk_isJoyDirPushed(JOY_UP); }

bool pressedDown() { return Vesk_isKeyPushed(VeskKey::SDLK_DOWN) || Vesk_isJoyDirPushed(JOY_DOWN); }

bool pressedFire() {
    return Vesk_isKeyPushed(VeskKey::SDLK_z) || Vesk_isKeyPushed(VeskKey::SDLK_SPACE) ||
           Vesk_isJoyButtonPushed(0) || (Vesk_getMousePushed() & 1) != 0;
}
