/*
 * Scans a game trace line by line for the play frame with the highest object count, by searching
 * the text for keys instead of parsing the JSON. That ties it to the way the trace is written: no
 * space after a colon, and "i" as the first key of a member.
 */
#include "bench/trace_summary.h"

#include <fstream>
#include <stdexcept>

namespace {

constexpr long PLAY = 1;

long numberAfter(const std::string& line, const std::string& key) {
    const size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos) throw std::runtime_error("trace line without " + key);
    // Skips the key, its two quotes and the colon: 5 + 3 characters for state. stol then stops at
    // the first character past the number.
    return std::stol(line.substr(at + key.size() + 3));
}

// The members of the pool's array: each is an object that begins {"i":.
int membersOf(const std::string& line, const std::string& pool) {
    const size_t start = line.find("\"" + pool + "\":[");
    if (start == std::string::npos) throw std::runtime_error("trace line without " + pool);
    // The first ']' closes the array, so its members must hold no arrays themselves.
    const size_t end = line.find(']', start);
    int count = 0;
    // When no member is left, find gives npos, the largest size_t, which ends the loop just as a
    // member of a later array does.
    for (size_t at = line.find("{\"i\":", start); at < end; at = line.find("{\"i\":", at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

BusyFrame busiestPlayFrame(const std::string& tracePath) {
    std::ifstream in(tracePath);
    if (!in) throw std::runtime_error(tracePath + ": cannot read");
    BusyFrame best;
    std::string line;
    while (std::getline(in, line)) {
        if (numberAfter(line, "state") != PLAY) continue;
        BusyFrame frame;
        frame.frame = numberAfter(line, "frame");
        frame.shots = membersOf(line, "shots");
        frame.reflections = membersOf(line, "reflections");
        frame.bullets = membersOf(line, "bullets");
        frame.enemies = membersOf(line, "enemies");
        frame.particles = membersOf(line, "particles");
        // best.frame is -1 until a play frame is taken, so the first one counts even with nothing
        // alive.
        if (best.frame < 0 || frame.total() > best.total()) best = frame;
    }
    if (best.frame < 0) throw std::runtime_error(tracePath + ": no play frame");
    return best;
}
