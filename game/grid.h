#pragma once

#include <string>

// The board: 26-pixel columns from x = 0 and four 26-pixel lanes between
// y = 188 and y = 292, centred on 201, 227, 253 and 279.
inline constexpr int CELL = 26;
inline constexpr int LANE_TOP = 201;
inline constexpr int LANE_BOTTOM = 279;

// The centre of a column (0 to 24) and of a lane (0 at the top to 3).
inline constexpr float columnCentre(int column) { return static_cast<float>(CELL * column + 13); }
inline constexpr float laneCentre(int lane) { return static_cast<float>(CELL * lane + LANE_TOP); }

// Draws the text, white at scale 3, centred in the grid cell that holds
// (x, y); nothing outside the band. Selects no blend mode.
void drawChar(const std::string& text, float x, float y);

// True only in the frame of a press.
bool pressedUp();
bool pressedDown();
bool pressedFire();
