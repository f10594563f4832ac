/*
 * Paces the program frame by frame and turns the framework's keys and close requests into actions.
 * A wait first sleeps until the frame's time is up, then gathers input and events, acts on them,
 * and either raises the quit error or counts the frame. The two windowed waits share the tick and
 * frame-rate state, so they can be mixed in one run. The windowless wait touches none of it.
 */
#include "framework/frame.h"

#include <fstream>
#include <iostream>
#include <system_error>

#include "framework/error.h"
#include "framework/input.h"
#include "framework/platform.h"
#include "framework/replay.h"

namespace {

constexpr const char* LOG_FILE = "run.log";

int screenWidth = 0;
int screenHeight = 0;
// Latched: once set, each later windowed wait raises the quit again until Vesk_resetPacing clears
// it.
bool quitRequested = false;
// Zero means pacing has not begun; the next wait then starts from the current tick.
uint32_t lastTicks = 0;
int frameCount = 0;
int frameRate = 0;
int frameRateTicks = 0;
// The framework's keys as the player held them at the last frame that
// sampled no input.
bool windowKeysHeld[INPUT_KEY_COUNT] = {};

void sleepOutFrame(int frameMs) {
    const VeskPlatform& platform = Vesk_platform();
    if (lastTicks == 0) lastTicks = platform.getTicks();
    uint32_t now;
    for (;;) {
        now = platform.getTicks();
        // A late frame wraps this around to a huge value: no sleep at all.
        uint32_t remaining = lastTicks + static_cast<uint32_t>(frameMs) - now;
        // With lastTicks 1000 and a 16 ms frame, tick 1010 leaves 6 and sleeps on; tick 1020 wraps
        // to 4294967292 and stops.
        if (remaining == 0 || remaining > 9999) break;
        platform.delay(1);
    }
    // Set to the real time rather than the planned one, so a late frame is not made up by
    // shortening the next.
    lastTicks = now;
}

void countFrame() {
    frameCount += 1;
    // Compares whole seconds: going from tick 1990 to 2005 changes 1 to 2, and the count so far
    // becomes the rate.
    if (static_cast<uint32_t>(frameRateTicks) / 1000 != lastTicks / 1000) {
        frameRate = frameCount;
        frameCount = 0;
        frameRateTicks = static_cast<int>(lastTicks);
    }
}

}  // namespace

void Vesk_clear() { Vesk_platform().clear(); }

void Vesk_flip() { Vesk_platform().flip(); }

void Vesk_wait(int frameMs) {
    const VeskPlatform& platform = Vesk_platform();
    sleepOutFrame(frameMs);

    // Must come before the key tests below, which compare this snapshot with the last.
    Vesk_sampleInput();
    if (platform.pollQuitEvents()) quitRequested = true;

    if (Vesk_isKeyPushed(VeskKey::SDLK_F5)) platform.iconify();
    if (Vesk_isKeyPushed(VeskKey::SDLK_F10)) platform.toggleCursor();
    if (Vesk_isKeyPushed(VeskKey::SDLK_F12)) platform.screenShot();
    if (Vesk_isKeyHeld(VeskKey::SDLK_ESCAPE)) quitRequested = true;
    // Thrown after both quit sources are checked and before counting, so the quitting frame is not
    // counted.
    if (quitRequested) throw VeskError(VESK_QUIT_MESSAGE);
    countFrame();
}

void Vesk_waitWithoutSample(int frameMs) {
    const VeskPlatform& platform = Vesk_platform();
    sleepOutFrame(frameMs);
    if (platform.pollQuitEvents()) quitRequested = true;

    // The framework's keys from the player, as a played frame takes them
    // from its snapshot.
    int count = 0;
    const uint8_t* keys = Vesk_getLiveKeyState(&count);
    auto pushed = [&](int key) {
        // The count check matters with the headless table, which reports no keys and hands out a
        // one-byte array.
        const bool down = key < count && keys[key] == 1;
        const bool was = windowKeysHeld[key];
        windowKeysHeld[key] = down;
        return down && !was;
    };
    if (pushed(VeskKey::SDLK_F5)) platform.iconify();
    if (pushed(VeskKey::SDLK_F10)) platform.toggleCursor();
    if (pushed(VeskKey::SDLK_F12)) platform.screenShot();
    if (quitRequested) throw VeskError(VESK_QUIT_MESSAGE);
    countFrame();
}

bool Vesk_waitWithoutWindow() {
    Vesk_sampleInput();
    return Vesk_isKeyHeld(VeskKey::SDLK_ESCAPE);
}

void Vesk_createLog() {
    std::ofstream log(LOG_FILE, std::ios::out | std::ios::trunc);
    if (!log) {
        throw std::system_error(errno, std::generic_category(),
                                std::string("cannot create ") + LOG_FILE);
    }
}

void Vesk_logError(const std::exception& error) {
    std::cout << error.what() << "\n" << std::flush;
    // Reopened in append mode for each message, so earlier lines stay.
    std::ofstream log(LOG_FILE, std::ios::out | std::ios::app);
    log << error.what() << "\n";
}

void Vesk_setScreenSize(int width, int height) {
    screenWidth = width;
    screenHeight = height;
}

int Vesk_getScreenWidth() { return screenWidth; }
int Vesk_getScreenHeight() { return screenHeight; }
int Vesk_getFps() { return frameRate; }
uint32_t Vesk_getTicks() { return Vesk_platform().getTicks(); }

void Vesk_resetPacing() {
    lastTicks = 0;
    frameCount = 0;
    frameRate = 0;
    frameRateTicks = 0;
    quitRequested = false;
}
