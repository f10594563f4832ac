#pragma once

// The character of each 8 x 8 cell of the font image, in row order: cell i
// sits at column i % 16, row i / 16. The one home of the order, read by the
// framework's text drawing, the font maker and the tests; it includes
// nothing, so the stand-alone tools build can read it too.
inline constexpr char GLYPH_ORDER[] =
    "0123456789"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    "abcdefghijklmnopqrstuvwxyz"
    ".()[]#$%&'\"!?^+-*/=;:_<>|\\";
inline constexpr int GLYPH_COUNT = sizeof(GLYPH_ORDER) - 1;
static_assert(GLYPH_COUNT == 88);
