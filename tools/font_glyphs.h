#pragma once

#include <string_view>

// The font's cells in order: cell i sits at column i % 16, row i / 16.
inline constexpr std::string_view kGlyphOrder =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.()[]#$%&'\"!?^+-*/=;:_<>|\\";

inline constexpr int kCellSize = 8;
inline constexpr int kCellsPerRow = 16;
inline constexpr int kFontRows = 6;

extern const std::string_view kGlyphTable;
