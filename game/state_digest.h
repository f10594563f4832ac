#pragma once

#include <cstdint>
#include <string_view>

class SceneMain;

// A 64-bit FNV-1a over the game's state as the trace shows it, for the
// check lines of a recording. The browser build must reach the same digests
// as the native one, so exactly what the trace prints goes in: the frame,
// then the fields of visitState (game/state_fields.h) in its order, each in
// a fixed byte form (little-endian): an int as 32 bits, a flag as one byte,
// a text as its length then its bytes; a pool member's index before its
// fields, and after each pool an end mark (an index of 0xffffffff).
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
