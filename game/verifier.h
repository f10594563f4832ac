#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/replay.h"
#include "game/game_outcome.h"

class FrameObserver;
class TraceWriter;

// The first check of a file whose digest is not the game's: the run and the
// game part somewhere after the last check that matched, by this frame.
struct CheckMismatch {
    uint32_t frame = 0;
    std::optional<uint32_t> lastMatched;

    // The first frame in which the run and the game may part.
    uint32_t partsFrom() const { return lastMatched ? *lastMatched + 1 : 0; }
    // For a person: "the check at frame 120 differs; the last check that
    // matched was at frame 60, so the two part in frames 61 to 120".
    std::string describe() const;
    // For a program: {"mismatch":{"check","lastMatched","from","to"}}.
    std::string json() const;
    bool operator==(const CheckMismatch&) const = default;
};

// What playing a file showed. On a mismatch the run stops at that check and
// the outcomes are of no worth: a run that is not the game proves nothing.
struct RunReport {
    std::vector<GameOutcome> outcomes;
    std::optional<CheckMismatch> mismatch;
    uint32_t lastFrame = 0;     // the last frame played
    size_t checksAfterEnd = 0;  // past an Escape: not compared
    // Taken over from a watched run at this frame: not one run's time.
    std::optional<uint32_t> practiceFrom;
    // Made with this tool, not played by hand: it races apart.
    std::optional<std::string> assisted;
};

// Plays a replay through the game's logic with no window, no audio device,
// no resource files and no waiting: what the game would show, at full speed.
class Verifier {
public:
    // Sound becomes silent for the rest of the process (nothing is heard
    // anyway), and the sound keys are registered without their files.
    Verifier();

    // The run ends where the game's would: at the frame before the first
    // sample with Escape held, or, for a file without one, at the frame of
    // its last line (a frame line or a check). Each game gets an outcome; a
    // trace, when given, gets the game's own line for every frame. At each
    // check's frame the state after the logic is digested and compared.
    // An observer, when given, follows every frame played.
    RunReport play(const ReplayScript& script, TraceWriter* trace = nullptr,
                   FrameObserver* observer = nullptr);
};
