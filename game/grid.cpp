#include "game/grid.h"

#include "framework/draw.h"
#include "framework/input.h"

void drawChar(const std::string& text, float x, float y, uint8_t alpha) {
    // Written as a negated range so that a NaN position draws nothing too.
    if (!(y >= BAND_TOP && y <= BAND_BOTTOM)) return;
    // Truncation toward zero keeps a position down to -25.99 in column 0.
    const int px = static_cast<int>(x) / CELL * CELL + CELL / 2;
    Vesk_drawString(text, static_cast<float>(px), laneCentre(laneOf(y)), 3.0f, 255, 255, 255,
                    alpha);
}

bool pressedUp() { return Vesk_isKeyPushed(VeskKey::SDLK_UP) || Vesk_isJoyDirPushed(JOY_UP); }

bool pressedDown() { return Vesk_isKeyPushed(VeskKey::SDLK_DOWN) || Vesk_isJoyDirPushed(JOY_DOWN); }

bool pressedFire() {
    return Vesk_isKeyPushed(VeskKey::SDLK_z) || Vesk_isKeyPushed(VeskKey::SDLK_SPACE) ||
           Vesk_isJoyButtonPushed(0) || (Vesk_getMousePushed() & 1) != 0;
}
