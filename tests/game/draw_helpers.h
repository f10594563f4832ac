#pragma once

#include <gtest/gtest.h>

#include "framework/draw.h"
#include "framework/frame.h"
#include "tests/support/pixels.h"

inline constexpr Rgb BLACK{0, 0, 0};

struct Ink {
    bool any;
    int left, top, right, bottom;
    bool operator==(const Ink&) const = default;
};

inline void PrintTo(const Ink& ink, std::ostream* os) {
    if (!ink.any) {
        *os << "no ink";
        return;
    }
    *os << "ink [" << ink.left << ", " << ink.right << "] x [" << ink.top << ", " << ink.bottom
        << "]";
}

// Clears the window, runs the drawing with alpha blending selected, and
// returns the bounding box of everything that is not black.
template <class Draw>
Ink inkOf(Draw draw) {
    Vesk_clear();
    Vesk_setBlendMode(BLEND_ALPHA);
    draw();
    Ink ink{};
    ink.any = FrameGrab().inkBox(BLACK, ink.left, ink.top, ink.right, ink.bottom);
    return ink;
}
