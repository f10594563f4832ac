#include "game/verifier.h"

#include <algorithm>
#include <optional>

#include "framework/error.h"
#include "framework/sound.h"
#include "game/game_host.h"
#include "game/game_run.h"
#include "game/scene_main.h"
#include "game/state_digest.h"

namespace {

// What the player sees: the end screens' own words, or the state's name.
std::string outcomeName(int state) {
    if (state == SceneMain::GAMEOVER) return "GAME OVER";
    if (state == SceneMain::CLEAR) return "GAME CLEAR";
    return stateName(state);
}

bool isEndScreen(int state) { return state == SceneMain::GAMEOVER || state == SceneMain::CLEAR; }

}  // namespace

std::string GameOutcome::line() const {
    const PlayTime time = splitPlayTime(playTime);
    char text[64];
    snprintf(text, sizeof text, " %02d:%02d:%03d frame %u", time.minutes, time.seconds,
             time.milliseconds, static_cast<unsigned>(frame));
    return result + text;
}

Verifier::Verifier() {
    Vesk_setSoundSilent(true);
    registerSounds();
}

RunReport Verifier::play(const ReplayScript& script, TraceWriter* trace) {
    uint32_t lastFrame = script.frames.empty() ? 0 : script.frames.back().frame;
    if (!script.checks.empty()) lastFrame = std::max(lastFrame, script.checks.back().frame);
    GameRun run(trace);
    // A recording always carries its seed; a hand-written file without one
    // plays as seed 0.
    run.restart(script.seed.value_or(0), &script);
    RunReport report;
    size_t nextCheck = 0;
    int previousState = scene->state;
    uint32_t frame = 0;
    for (;;) {
        frame = run.frame();
        run.step(false);
        const int state = scene->state;
        if (isEndScreen(state) && !isEndScreen(previousState)) {
            report.outcomes.push_back({outcomeName(state), scene->playTime, frame});
        }
        previousState = state;
        if (nextCheck < script.checks.size() && script.checks[nextCheck].frame == frame) {
            if (StateDigest::of(*scene, frame) != script.checks[nextCheck].digest) {
                report.mismatch = CheckMismatch{frame, std::nullopt};
                if (nextCheck > 0)
                    report.mismatch->lastMatched = script.checks[nextCheck - 1].frame;
                break;
            }
            ++nextCheck;
        }
        if (frame >= lastFrame) break;
        try {
            run.finish(FrameEnd::NO_WINDOW);
        } catch (const VeskError& error) {
            if (std::string(error.what()) != VESK_QUIT_MESSAGE) throw;
            break;
        }
    }
    report.lastFrame = frame;
    if (report.mismatch) {
        report.outcomes.clear();
        return report;
    }
    report.checksAfterEnd = script.checks.size() - nextCheck;
    if (!isEndScreen(scene->state)) {
        report.outcomes.push_back({outcomeName(scene->state), scene->playTime, frame});
    }
    return report;
}
