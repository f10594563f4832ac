#include "game/game_host.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "framework/error.h"
#include "framework/frame.h"
#include "framework/random.h"
#include "framework/sound.h"
#include "game/game_run.h"
#include "game/run_options.h"
#include "game/trace_writer.h"

std::unique_ptr<SceneMain> scene;

namespace {

// A failure while logging must not keep the shutdown from running.
void logQuietly(const std::exception& error) {
    try {
        Vesk_logError(error);
    } catch (...) {
    }
}

}  // namespace

void registerSounds() {
    Vesk_loadWAV("falcon", "resource/sound/falcon.wav");
    Vesk_loadWAV("damage", "resource/sound/damage.wav");
    Vesk_loadWAV("destroy1", "resource/sound/destroy1.wav");
}

void initGame() {
    registerSounds();
    GameRun().start();
}

namespace {

// Seeds the generator, switches input to a replay and opens the recording
// and the trace, all before the window opens, so that a bad value ends the
// run having written nothing.
std::unique_ptr<TraceWriter> applyRunOptions(const RunOptions& options) {
    GameRun::useInput(options.replay ? &*options.replay : nullptr, options.seed);
    std::unique_ptr<TraceWriter> trace;
    if (!options.traceFile.empty()) {
        trace = std::make_unique<TraceWriter>(options.traceFile, TRACE_VARIABLE, true);
    }
    if (!options.recordFile.empty()) {
        try {
            Vesk_startRecording(options.recordFile, Vesk_getSeed(), RECORD_VARIABLE);
        } catch (const VeskError&) {
            trace.reset();
            std::remove(options.traceFile.c_str());
            throw;
        }
    }
    return trace;
}

}  // namespace

int runGame(int argc, char** argv) {
    (void)argv;  // any argument at all asks for full screen
    const bool fullScreen = argc > 1;
    try {
        const RunOptions options = readRunOptions();
        std::unique_ptr<TraceWriter> trace = applyRunOptions(options);
        Vesk_init("MossFalcon@", 640, 480, fullScreen);
        registerSounds();
        GameRun run(trace.get());
        run.start();
        const FrameEnd end = options.unpaced ? FrameEnd::UNPACED : FrameEnd::PACED;
        // No exit of its own: the quit request arrives as an error from the wait.
        for (;;) {
            run.step(true);
            run.finish(end);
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
