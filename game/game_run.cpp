/*
 * Runs the one global scene frame by frame, with or without a window. A start function must come
 * before step, which uses the scene unchecked; endFrame then closes the frame. The trace, the
 * recorded check and the observer all get the same state under the same frame number.
 */
#include "game/game_run.h"

#include "framework/draw.h"
#include "framework/error.h"
#include "framework/frame.h"
#include "framework/input.h"
#include "framework/random.h"
#include "framework/sound.h"
#include "game/frame_observer.h"
#include "game/state_digest.h"
#include "game/trace_writer.h"

std::unique_ptr<SceneMain> scene;

void registerSounds() {
    Vesk_loadWAV("falcon", "resource/sound/falcon.wav");
    Vesk_loadWAV("damage", "resource/sound/damage.wav");
    Vesk_loadWAV("destroy1", "resource/sound/destroy1.wav");
}

void GameRun::startWithoutWindow(uint32_t seed, const ReplayScript* replay) {
    Vesk_resetInput();
    if (replay) Vesk_startReplay(*replay);
    // Vesk_init opens the joystick in a windowed run; here nothing else does.
    Vesk_openJoystick();
    Vesk_seedRandom(seed);
    start();
}

void GameRun::start() {
    // The new scene is built before the old one is destroyed, and pointers into the old one die
    // here.
    scene = std::make_unique<SceneMain>();
    scene->start();
    nextFrame = 0;
    stateBeforeStep = scene->state;
}

void GameRun::step(bool drawn) {
    if (drawn) Vesk_clear();
    // Kept from before the logic, so that endedIn can tell a new end screen from one already
    // showing.
    stateBeforeStep = scene->state;
    scene->move();
    if (trace) trace->writeFrame(*scene, nextFrame);
    // Frame 0 would also divide evenly, so it is excluded by hand.
    if (nextFrame > 0 && nextFrame % CHECK_INTERVAL == 0 && Vesk_isRecording()) {
        Vesk_recordCheck(nextFrame, StateDigest::of(*scene, nextFrame));
    }
    if (observer) {
        observer->afterLogic(nextFrame, *scene,
                             GameOutcome::endedIn(stateBeforeStep, *scene, nextFrame));
    }
    if (drawn) {
        scene->draw();
        if (observer) observer->drawOver();
        Vesk_drawFps(320, 470);
        Vesk_flip();
    }
    nextFrame += 1;
}

std::optional<GameOutcome> GameRun::endedInLastStep() const {
    // Before the first step there is no last frame, and the unsigned nextFrame - 1 would wrap to
    // 4294967295.
    if (nextFrame == 0) return std::nullopt;
    return GameOutcome::endedIn(stateBeforeStep, *scene, nextFrame - 1);
}

void GameRun::endFrame(FrameEnd end) {
    switch (end) {
        case FrameEnd::PACED:
            Vesk_wait(FRAME_MS);
            break;
        case FrameEnd::UNPACED:
            // A frame time of nothing is always late: the wait never sleeps.
            Vesk_wait(0);
            break;
        case FrameEnd::NO_WINDOW:
            if (endFrameWithoutWindow()) throw VeskError(VESK_QUIT_MESSAGE);
            break;
    }
}

bool GameRun::endFrameWithoutWindow() { return Vesk_waitWithoutWindow(); }
