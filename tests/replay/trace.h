#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class GameProcess;

using Trace = std::vector<nlohmann::json>;

// A trace file, one JSON object a line; a line that is not one fails the
// test that reads it.
Trace readTrace(const std::string& path);

// The first frame at which two traces differ in anything but "ticks", or
// -1 when they agree frame for frame and have the same length.
long firstDifference(const Trace& a, const Trace& b);

// UNPACED skips the frame wait (MOSSFALCON_UNPACED=1): a replay's frames
// follow from its file alone, so nothing is lost by not waiting for the
// clock. PACED (MOSSFALCON_UNPACED=0) runs at the game's own 16 ms a frame,
// as a player plays.
enum class Pace { UNPACED, PACED };

// Starts the game on a replay file with a trace of the run in trace.jsonl.
void startReplay(GameProcess& game, const std::string& input, Pace pace = Pace::UNPACED);
