#pragma once

#include <string_view>

#include "framework/glyph_order.h"

// The font's cells in order: cell i sits at column i % 16, row i / 16.

inline constexpr int CELL_SIZE = 8;
inline constexpr int CELLS_PER_ROW = 16;
inline constexpr int FONT_ROWS = 6;

extern const std::string_view GLYPH_TABLE;
