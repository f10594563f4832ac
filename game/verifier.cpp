/*
 * Runs a recorded input script through a GameRun frame by frame and compares digests of the game
 * state with those the script holds. Each turn of the loop steps the logic, notes a game that
 * ended, compares a check due at that frame, and only then lets the run take its next input. The
 * first difference ends the run and leaves a CheckMismatch, which turns itself into text or JSON.
 * Otherwise the report also gets the state of a game still unfinished.
 */
#include "game/verifier.h"

#include <algorithm>
#include <optional>
#include <string>

#include "framework/error.h"
#include "framework/sound.h"
#include "game/game_run.h"
#include "game/scene_main.h"
#include "game/state_digest.h"

std::string CheckMismatch::describe() const {
    const std::string at = std::to_string(frame);
    const std::string from = std::to_string(partsFrom());
    if (!lastMatched) {
        return "the check at frame " + at +
               " differs; no check came before it, so the two part "
               "in frames " +
               from + " to " + at;
    }
    return "the check at frame " + at + " differs; the last check that matched was at frame " +
           std::to_string(*lastMatched) + ", so the two part in frames " + from + " to " + at;
}

std::string CheckMismatch::json() const {
    const std::string matched = lastMatched ? std::to_string(*lastMatched) : "null";
    return "{\"mismatch\":{\"check\":" + std::to_string(frame) + ",\"lastMatched\":" + matched +
           ",\"from\":" + std::to_string(partsFrom()) + ",\"to\":" + std::to_string(frame) + "}}";
}

Verifier::Verifier() {
    Vesk_setSoundSilent(true);
    registerSounds();
}

RunReport Verifier::play(const ReplayScript& script, TraceWriter* trace, FrameObserver* observer) {
    // With neither frame lines nor checks this stays 0, and the loop still plays frame 0.
    uint32_t lastFrame = script.frames.empty() ? 0 : script.frames.back().frame;
    if (!script.checks.empty()) lastFrame = std::max(lastFrame, script.checks.back().frame);
    GameRun run(trace);
    run.setObserver(observer);
    // A recording always carries its seed; a hand-written file without one
    // plays as seed 0.
    run.startWithoutWindow(script.seed.value_or(0), &script);
    RunReport report;
    report.practiceFrom = script.practiceFrom;
    report.assisted = script.assisted;
    size_t nextCheck = 0;
    uint32_t frame = 0;
    for (;;) {
        frame = run.frame();
        run.step(false);
        if (auto ended = run.endedInLastStep()) report.outcomes.push_back(*ended);
        // Checks are met by equal frame number, at most one a frame, so they have to stand in
        // ascending order.
        if (nextCheck < script.checks.size() && script.checks[nextCheck].frame == frame) {
            if (StateDigest::of(*scene, frame) != script.checks[nextCheck].digest) {
                // With checks at 60 and 120 and the second differing, lastMatched becomes 60 and
                // partsFrom() gives 61.
                report.mismatch = CheckMismatch{frame, std::nullopt};
                if (nextCheck > 0)
                    report.mismatch->lastMatched = script.checks[nextCheck - 1].frame;
                break;
            }
            ++nextCheck;
        }
        // The frame limit is tested first, so no further input is sampled after the last frame.
        if (frame >= lastFrame || run.endFrameWithoutWindow()) break;
    }
    report.lastFrame = frame;
    if (report.mismatch) {
        report.outcomes.clear();
        return report;
    }
    // nextCheck counts the checks that matched: with 5 in the script and 3 reached, 2 remain.
    report.checksAfterEnd = script.checks.size() - nextCheck;
    if (auto unfinished = GameOutcome::unfinished(*scene, frame)) {
        report.outcomes.push_back(*unfinished);
    }
    return report;
}
