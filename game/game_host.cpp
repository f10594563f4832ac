#include "game/game_host.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "framework/draw.h"
#include "framework/error.h"
#include "framework/frame.h"
#include "framework/sound.h"
#include "game/run_options.h"
#include "game/trace_writer.h"

std::unique_ptr<SceneMain> scene;

namespace {

constexpr int FRAME_MS = 16;

// A failure while logging must not keep the shutdown from running.
void logQuietly(const std::exception& error) {
    try {
        Vesk_logError(error);
    } catch (...) {
    }
}

}  // namespace

void initGame() {
    Vesk_loadWAV("falcon", "resource/sound/falcon.wav");
    Vesk_loadWAV("damage", "resource/sound/damage.wav");
    Vesk_loadWAV("destroy1", "resource/sound/destroy1.wav");
    scene = std::make_unique<SceneMain>();
    scene->start();
}

void stepGame() {
    scene->move();
    scene->draw();
}

namespace {

// Seeds the generator, switches input to a replay and opens the recording
// and the trace, all before the window opens, so that a bad value ends the
// run having written nothing.
std::unique_ptr<TraceWriter> applyRunOptions(const RunOptions& options) {
    if (options.replay) Vesk_startReplay(*options.replay);
    if (options.seed) Vesk_seedRandom(*options.seed);
    std::unique_ptr<TraceWriter> trace;
    if (!options.traceFile.empty()) trace = std::make_unique<TraceWriter>(options.traceFile);
    if (!options.recordFile.empty()) {
        try {
            Vesk_startRecording(options.recordFile, Vesk_getSeed());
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
        std::unique_ptr<TraceWriter> trace = applyRunOptions(readRunOptions());
        Vesk_init("MossFalcon@", 640, 480, fullScreen);
        initGame();
        // No exit of its own: the quit request arrives as an error from Vesk_wait.
        for (uint32_t frame = 0;; ++frame) {
            Vesk_clear();
            stepGame();
            if (trace) trace->writeFrame(frame);
            Vesk_drawFps(320, 470);
            Vesk_flip();
            Vesk_wait(FRAME_MS);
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
