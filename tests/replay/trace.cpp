/*
 * Reads the game's traces back, compares two of them, and starts the replays that write them.
 * startReplay puts its settings in the environment before start().
 */
#include "tests/replay/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/binary/game_process.h"

Trace readTrace(const std::string& path) {
    Trace trace;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Without a callback or exceptions, bad syntax comes back as a discarded value, so one
        // check covers it and JSON of another type.
        nlohmann::json frame = nlohmann::json::parse(line, nullptr, false);
        if (frame.is_discarded() || !frame.is_object()) {
            ADD_FAILURE() << path << ":" << trace.size() + 1 << ": not a JSON object: " << line;
            return trace;
        }
        trace.push_back(std::move(frame));
    }
    return trace;
}

long firstDifference(const Trace& a, const Trace& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        nlohmann::json left = a[i], right = b[i];
        left.erase("ticks");
        right.erase("ticks");
        if (left != right) return static_cast<long>(i);
    }
    // With 5 frames against 7 that agree this gives 5, past the end of the shorter trace, so
    // callers check before indexing.
    return a.size() == b.size() ? -1 : static_cast<long>(common);
}

void startReplay(GameProcess& game, const std::string& input, Pace pace) {
    game.setEnvironment("MOSSFALCON_INPUT", input);
    // Set either way, so that a value in the test's own environment cannot leak in.
    game.setEnvironment("MOSSFALCON_UNPACED", pace == Pace::UNPACED ? "1" : "0");
    game.setEnvironment("MOSSFALCON_TRACE", "trace.jsonl");
    game.drawUnseen();
    game.start();
}
