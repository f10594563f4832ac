#include "game/game_host.h"

#include <exception>
#include <stdexcept>

#include "framework/draw.h"
#include "framework/error.h"
#include "framework/frame.h"
#include "framework/sound.h"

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

int runGame(int argc, char** argv) {
    (void)argv;  // any argument at all asks for full screen
    const bool fullScreen = argc > 1;
    try {
        Vesk_init("MossFalcon@", 640, 480, fullScreen);
        initGame();
        // No exit of its own: the quit request arrives as an error from Vesk_wait.
        for (;;) {
            Vesk_clear();
            stepGame();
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
