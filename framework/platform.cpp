#include "framework/platform.h"

#include <chrono>
#include <thread>

namespace {

// Taken during start-up, so ticks count from about the start of the process.
const auto processStart = std::chrono::steady_clock::now();
// Gives the key state a valid address even though its length is 0.
const uint8_t noKeys[1] = {0};
// Handed out for every sound, so that a headless run keeps its sound keys
// apart from unknown ones without opening a file.
char unplayedSound;

void noSample(uint32_t) {}
// Narrowed to 32 bits, so it wraps after about 49.7 days; frame pacing uses unsigned differences.
uint32_t processTicks() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - processStart)
                                     .count());
}
void sleepFor(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
bool noQuit() { return false; }
const uint8_t* noKeyState(int* count) {
    *count = 0;
    return noKeys;
}
uint8_t noMouse() { return 0; }
int noJoysticks() { return 0; }
// Vesk_openJoystick does not get this far with the headless table, as a joystick count of 0
// returns first.
bool noJoystick() { return false; }
int noButtons() { return 0; }
void nothing() {}
uint8_t noButton(int) { return 0; }
int16_t restingAxis(int) { return 0; }
// Must not be null: callers build a std::string from it.
const char* noError() { return ""; }
void noBlend(int) {}
void noBox(int, int, int, int, int, float, uint8_t, uint8_t, uint8_t, uint8_t) {}
void noLine(float, float, float, float, int, uint8_t, uint8_t, uint8_t, uint8_t) {}
void noString(const char*, unsigned, float, float, float, uint8_t, uint8_t, uint8_t, uint8_t) {}
// Null would mean a failed load, so a real address is returned. It is static storage, which is why
// noFree leaves it alone.
void* unplayed(const char*) { return &unplayedSound; }
void noPlay(void*, int, int) {}
void noHalt(int) {}
void noFree(void*) {}
// Reports success, since false would make the caller raise an error.
bool noMusic(const char*, int, int) { return true; }
void noStop(int) {}
bool hasNoMusic() { return false; }

// Constant, so that the table is in force before any constructor runs.
constexpr VeskPlatform HEADLESS{.beginSample = noSample,
                                .getTicks = processTicks,
                                .delay = sleepFor,
                                .pollQuitEvents = noQuit,
                                .getKeyState = noKeyState,
                                .getMouseButtons = noMouse,
                                .numJoysticks = noJoysticks,
                                .openJoystick = noJoystick,
                                .joystickButtonCount = noButtons,
                                .joystickUpdate = nothing,
                                .joystickButton = noButton,
                                .joystickAxis = restingAxis,
                                .closeJoystick = nothing,
                                .errorText = noError,
                                .clear = nothing,
                                .flip = nothing,
                                .iconify = nothing,
                                .toggleCursor = nothing,
                                .screenShot = nothing,
                                .setBlendMode = noBlend,
                                .drawBox = noBox,
                                .drawLine = noLine,
                                .drawString = noString,
                                .loadSound = unplayed,
                                .playSound = noPlay,
                                .haltChannel = noHalt,
                                .freeSound = noFree,
                                .playMusic = noMusic,
                                .stopMusic = noStop,
                                .releaseMusic = nothing,
                                .hasMusic = hasNoMusic};

// A mutable copy; HEADLESS itself stays unchanged for Vesk_headlessPlatform to hand out.
VeskPlatform current = HEADLESS;

}  // namespace

// Also called while replay.cpp initialises its statics, which works in any order because HEADLESS
// is a compile-time constant.
VeskPlatform Vesk_headlessPlatform() { return HEADLESS; }

// A reference to the live table: one held across Vesk_setPlatform sees the new entries. Copy it to
// build a changed table, as the replay does.
const VeskPlatform& Vesk_platform() { return current; }
void Vesk_setPlatform(const VeskPlatform& platform) { current = platform; }
const char* Vesk_platformError() { return current.errorText(); }
