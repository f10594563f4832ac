/*
 * Hashes the frame number and then the scene's state into one 64-bit value. StateDigest::of walks
 * the state with visitState, and the visitor passes each value to the add function for its type,
 * all of which end in addByte.
 */
#include "game/state_digest.h"

#include <cmath>
#include <cstring>

#include "game/state_fields.h"

namespace {

constexpr uint64_t FNV_PRIME = 0x100000001b3u;
constexpr int32_t POOL_END = -1;

// Each field in its fixed byte form; a pool member's index goes in before
// its fields and an end mark after the pool.
class DigestVisitor {
public:
    explicit DigestVisitor(StateDigest& digest) : digest(digest) {}

    // Names are left out, so renaming a field keeps the digest while reordering fields changes it.
    void field(const char*, int value) { digest.addInt(value); }
    void field(const char*, bool value) { digest.addFlag(value); }
    void field(const char*, float value) { digest.addFloat(value); }
    void field(const char*, std::string_view value) { digest.addText(value); }
    void beginObject(const char*) {}
    void endObject() {}
    void beginPool(const char*) {}
    void beginMember(int index) { digest.addInt(index); }
    void endMember() {}
    // Member indices start at 0, so -1 cannot be mistaken for one.
    void endPool() { digest.addInt(POOL_END); }

private:
    StateDigest& digest;
};

}  // namespace

void StateDigest::addByte(uint8_t byte) {
    hash ^= byte;
    hash *= FNV_PRIME;
}

void StateDigest::addInt(int32_t value) {
    const uint32_t bits = static_cast<uint32_t>(value);
    // Lowest byte first on any machine: 1 goes in as 01 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) addByte(static_cast<uint8_t>(bits >> shift));
}

void StateDigest::addFlag(bool value) { addByte(value ? 1 : 0); }

void StateDigest::addFloat(float value) {
    uint32_t bits = 0;
    if (std::isnan(value)) {
        // -0.0 compares equal to 0.0, so it skips both branches and keeps bits at 0.
        bits = 0x7fc00000u;
    } else if (value != 0.0f) {
        std::memcpy(&bits, &value, sizeof bits);
    }
    addInt(static_cast<int32_t>(bits));
}

void StateDigest::addText(std::string_view text) {
    // The length keeps "ab", "c" apart from "a", "bc".
    addInt(static_cast<int32_t>(text.size()));
    for (char c : text) addByte(static_cast<uint8_t>(c));
}

uint64_t StateDigest::of(const SceneMain& scene, uint32_t frame) {
    StateDigest digest;
    digest.addInt(static_cast<int32_t>(frame));
    DigestVisitor visitor(digest);
    visitState(scene, visitor);
    return digest.value();
}
