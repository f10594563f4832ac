#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/replay_format.h"

// What the environment asks of a run: a fixed seed (MOSSFALCON_SEED), input
// from a replay file (MOSSFALCON_INPUT), a recording (MOSSFALCON_RECORD) and
// a per-frame trace (MOSSFALCON_TRACE), each game's outcome as it ends
// (MOSSFALCON_OUTCOMES), and frames without the frame wait
// (MOSSFALCON_UNPACED=1, honoured only with a replay, so that play by hand
// always keeps its pace). A replay may be watched with the viewer's controls
// (MOSSFALCON_WATCH=1), and a watched run taken over is recorded as practice
// (MOSSFALCON_PRACTICE). A game may race a recorded run (MOSSFALCON_RACE),
// on that run's seed, and a watched run be shown against one. Without them
// the game runs as usual.
struct RunOptions {
    std::optional<uint32_t> seed;
    std::optional<ReplayScript> replay;
    std::string recordFile;
    std::string traceFile;
    std::string outcomesFile;
    bool unpaced = false;
    bool watch = false;
    std::string practiceFile;
    std::string raceFile;
    std::optional<ReplayScript> race;
};

// The variables' names, here only: messages that open their files, and
// help texts that mention them, take them from here.
inline constexpr const char* SEED_VARIABLE = "MOSSFALCON_SEED";
inline constexpr const char* INPUT_VARIABLE = "MOSSFALCON_INPUT";
inline constexpr const char* RECORD_VARIABLE = "MOSSFALCON_RECORD";
inline constexpr const char* TRACE_VARIABLE = "MOSSFALCON_TRACE";
inline constexpr const char* OUTCOMES_VARIABLE = "MOSSFALCON_OUTCOMES";
inline constexpr const char* UNPACED_VARIABLE = "MOSSFALCON_UNPACED";
inline constexpr const char* WATCH_VARIABLE = "MOSSFALCON_WATCH";
inline constexpr const char* PRACTICE_VARIABLE = "MOSSFALCON_PRACTICE";
inline constexpr const char* RACE_VARIABLE = "MOSSFALCON_RACE";

// Reads and checks the nine variables; a bad value raises a VeskError that
// names the variable (and, for a file, the file and the line).
RunOptions readRunOptions();
