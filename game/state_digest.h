#pragma once

#include <cstdint>
#include <string_view>

class SceneMain;

// A 64-bit FNV-1a over the game's state as the trace shows it, for the
// check lines of a recording. The browser build must reach the same digests
// as the native one, so only what the trace prints goes in, the same values
// in the same order, each in a fixed byte form (little-endian):
//   the frame, state, counter, play time and board cover (32-bit each);
//   the stage clock: time, waiting, boss destroyed (one byte a flag), and
//   the row of letters (its length, then its bytes);
//   the ship: x, y, alive;
//   each pool in the trace's order (shots, reflections, bullets, enemies,
//   particles): for every alive member in index order its index, x and y,
//   then shots their life, bullets their angle, period and step count,
//   enemies their kind and age, particles their life; and after the pool
//   an end mark (an index of 0xffffffff).
// A float goes in as its 32 bits, which the trace's nine digits name
// exactly; the one zero and the one NaN stand for all their kinds, as a
// reader of the trace cannot tell them apart. Sounds are events, not state:
// left out. Computing one allocates nothing.
class StateDigest {
public:
    static uint64_t of(const SceneMain& scene, uint32_t frame);

    void addByte(uint8_t byte);
    void addInt(int32_t value);
    void addFlag(bool value);
    void addFloat(float value);
    void addText(std::string_view text);
    uint64_t value() const { return hash; }

private:
    uint64_t hash = 0xcbf29ce484222325u;
};
