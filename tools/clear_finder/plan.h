#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/replay_format.h"

// A run as a list of presses: each press holds its keys for one frame and
// lets go in the next, so every press reads as "pushed" in its own frame.
class Plan {
public:
    // Keys down in `frame` only: from nextFree() on, or in the frame just
    // before it with keys other than the last press's.
    void press(uint32_t frame, std::initializer_list<int> keys);
    // Keys down from `frame` on, to the end of the run.
    void hold(uint32_t frame, std::initializer_list<int> keys);

    // The first frame a new press may use: two after the last press, so a
    // key pressed last time has been seen up in between.
    uint32_t nextFree() const;
    const std::vector<ReplayFrame>& presses() const { return pressed; }

    // The replay script that plays this plan with the given seed.
    ReplayScript script(uint32_t seed) const;
    // The same as a replay file, after the comment lines given.
    std::string text(uint32_t seed, const std::vector<std::string>& comments) const;

private:
    std::vector<ReplayFrame> pressed;
    bool held = false;
};
