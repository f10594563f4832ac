#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "board/store.h"

struct ReplayScript;

// Why the board will not keep a run: the HTTP status and the words for the
// player, which name the line or the frames.
struct RunRefusal {
    int status = 422;
    std::string error;
    bool operator==(const RunRefusal&) const = default;
};

// A run file judged by the game itself: played through the core, every
// check compared, and its fastest clear taken as its time. Uses the core,
// whose state is the process's own: call it only where one run is played
// at a time (a worker of the VerifierPool).
class RunProof {
public:
    // 20 minutes at 60 frames a second: a longer run is refused before it is
    // played, so that no submission holds a worker for long.
    static constexpr uint32_t LONGEST_RUN = 72000;

    static std::variant<ProvenRun, RunRefusal> of(std::string_view runFile,
                                                  const std::string& gameVersion);

    // Two runs are the same run when their seeds and their inputs through the
    // frame of the clear are the same, however the files word them: the
    // input each frame reads, hashed, so that comments, repeated lines and
    // whatever follows the clear change nothing.
    static std::string identity(const ReplayScript& script, uint32_t seed, uint32_t throughFrame);
};
