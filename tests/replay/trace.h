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

// Starts the game on a replay file with a trace of the run in trace.jsonl.
void startReplay(GameProcess& game, const std::string& input);
