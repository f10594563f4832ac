/*
 * Copies the window's pixels when a FrameGrab is built and answers questions from that copy, so
 * later drawing does not change the answers. The counting and bounding-box searches both read
 * pixels through at, which expects coordinates inside the window.
 */
#include "tests/support/pixels.h"

#include <ostream>

#include "framework/window/window.h"
#include "framework/frame.h"

FrameGrab::FrameGrab()
    : w(Vesk_getScreenWidth()), h(Vesk_getScreenHeight()), rgb(Vesk_readFrame()) {}

Rgb FrameGrab::at(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

int FrameGrab::countNot(int x0, int y0, int x1, int y1, Rgb colour) const {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) count += !(at(x, y) == colour);
    }
    return count;
}

// All four edges are inclusive: a lone pixel at (3, 4) gives 3, 4, 3, 4. With none found, right
// stays -1.
bool FrameGrab::inkBox(Rgb background, int& left, int& top, int& right, int& bottom) const {
    left = w;
    top = h;
    right = -1;
    bottom = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (at(x, y) == background) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right >= 0;
}

void printRgb(const Rgb& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
