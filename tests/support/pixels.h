#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A read-back of the whole window, top row first.
class FrameGrab {
public:
    FrameGrab();
    Rgb at(int x, int y) const;
    // Counts pixels in [x0, x1) x [y0, y1) that differ from the colour.
    int countNot(int x0, int y0, int x1, int y1, Rgb colour) const;
    // The bounding box of pixels different from the colour; false when none.
    bool inkBox(Rgb background, int& left, int& top, int& right, int& bottom) const;
    int width() const { return w; }
    int height() const { return h; }

private:
    int w, h;
    std::vector<uint8_t> rgb;
};

void printRgb(const Rgb& c, std::ostream* os);
inline void PrintTo(const Rgb& c, std::ostream* os) { printRgb(c, os); }
