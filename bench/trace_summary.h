#pragma once

#include <string>

// The play frame of a game trace (MOSSFALCON_TRACE, one JSON line a frame)
// with the most objects alive; the earliest of equals.
struct BusyFrame {
    long frame = -1;
    int shots = 0, reflections = 0, bullets = 0, enemies = 0, particles = 0;
    int total() const { return shots + reflections + bullets + enemies + particles; }
};
BusyFrame busiestPlayFrame(const std::string& tracePath);
