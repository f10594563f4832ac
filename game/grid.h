#pragma once

#include <cstdint>
#include <string>

#include "token/token.h"

// The board, the one home of its geometry: 26-pixel columns from x = 0, and
// four 26-pixel lanes filling the token's band from y = 188 to y = 292,
// centred on 201, 227, 253 and 279.
inline constexpr int CELL = 26;
inline constexpr int LANE_COUNT = 4;
inline constexpr float BAND_TOP = FIELD_TOP;
inline constexpr float BAND_BOTTOM = FIELD_BOTTOM;
inline constexpr int LANE_TOP = static_cast<int>(BAND_TOP) + CELL / 2;
inline constexpr int LANE_BOTTOM = LANE_TOP + CELL * (LANE_COUNT - 1);
static_assert(LANE_BOTTOM + CELL / 2 == static_cast<int>(BAND_BOTTOM), "four lanes fill the band");

// The centre of a column (0 to 24) and of a lane (0 at the top to 3).
inline constexpr float columnCentre(int column) {
    return static_cast<float>(CELL * column + CELL / 2);
}
inline constexpr float laneCentre(int lane) { return static_cast<float>(CELL * lane + LANE_TOP); }

// The lane whose cell holds y: a y on the line between two lanes (214, 240,
// 266) belongs to the upper one; above the band is lane 0, below it lane 3.
inline constexpr int laneOf(float y) {
    for (int lane = 0; lane < LANE_COUNT - 1; ++lane) {
        if (y <= laneCentre(lane) + CELL / 2) return lane;
    }
    return LANE_COUNT - 1;
}

// Draws the text, white at scale 3, centred in the grid cell that holds
// (x, y); nothing outside the band. Selects no blend mode. Below 255,
// `alpha` dims it where blending weighs it.
void drawChar(const std::string& text, float x, float y, uint8_t alpha = 255);

// True only in the frame of a press.
bool pressedUp();
bool pressedDown();
bool pressedFire();
