#include "game/game_host.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "framework/error.h"
#include "framework/frame.h"
#include "framework/random.h"
#include "framework/replay.h"
#include "framework/window/sdl_platform.h"
#include "framework/window/window.h"
#include "game/game_run.h"
#include "game/outcome_writer.h"
#include "game/race_overlay.h"
#include "game/race_report.h"
#include "game/run_options.h"
#include "game/trace_writer.h"
#include "game/viewer_host.h"

namespace {

// A failure while logging must not keep the shutdown from running.
void logQuietly(const std::exception& error) {
    try {
        Vesk_logError(error);
    } catch (...) {
    }
}

// What a run writes besides the recording.
struct RunFiles {
    std::unique_ptr<TraceWriter> trace;
    std::unique_ptr<OutcomeWriter> outcomes;
};

// Seeds the generator, switches input to a replay and opens the recording,
// the trace and the outcomes, all before the window opens, so that a bad
// value ends the run having written nothing.
RunFiles applyRunOptions(const RunOptions& options) {
    if (options.replay) Vesk_startReplay(*options.replay);
    if (options.seed) Vesk_seedRandom(*options.seed);
    RunFiles files;
    try {
        if (!options.traceFile.empty()) {
            files.trace = std::make_unique<TraceWriter>(options.traceFile, TRACE_VARIABLE, true);
        }
        if (!options.outcomesFile.empty()) {
            files.outcomes =
                std::make_unique<OutcomeWriter>(options.outcomesFile, OUTCOMES_VARIABLE);
        }
        if (!options.recordFile.empty()) {
            Vesk_startRecording(options.recordFile, Vesk_getSeed(), RECORD_VARIABLE);
            if (options.race) Vesk_recordComment("race against " + options.raceFile);
        }
    } catch (const VeskError&) {
        if (files.trace) std::remove(options.traceFile.c_str());
        if (files.outcomes) std::remove(options.outcomesFile.c_str());
        throw;
    }
    return files;
}

}  // namespace

int runGame(int argc, char** argv) {
    (void)argv;  // any argument at all asks for full screen
    const bool fullScreen = argc > 1;
    try {
        // Emptied before anything can fail, so that run.log holds this run's
        // message only, a bad run variable's included.
        Vesk_createLog();
        // First, so that a replay builds its input on the SDL platform.
        Vesk_useSdlPlatform();
        const RunOptions options = readRunOptions();
        // Its run is played before this run's own input, seed and files start.
        const std::unique_ptr<RaceOverlay> race = RaceOverlay::start(options);
        reportRace(race.get());
        RunFiles files = applyRunOptions(options);
        Vesk_init("MossFalcon@", 640, 480, fullScreen);
        registerSounds();
        if (options.watch) watchRun(options, files.trace.get(), files.outcomes.get(), race.get());
        GameRun run(files.trace.get());
        run.setObserver(race.get());
        run.start();
        const FrameEnd end = options.unpaced ? FrameEnd::UNPACED : FrameEnd::PACED;
        // No exit of its own: the quit request arrives as an error from the wait.
        for (;;) {
            run.step(true);
            if (files.outcomes) {
                if (auto ended = run.endedInLastStep()) files.outcomes->write(*ended);
            }
            run.endFrame(end);
        }
    } catch (const std::exception& error) {
        logQuietly(error);
    } catch (...) {
        logQuietly(std::runtime_error("runGame: unknown error"));
    }
    try {
        Vesk_quit();
    } catch (...) {
    }
    return 0;
}
