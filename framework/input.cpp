/*
 * Keeps two generations of input, current and previous, and answers queries by comparing them.
 * Vesk_sampleInput moves current to previous, reads the platform table and then tells the
 * observer, so it must run once per logic frame: a second call would make a fresh press look held.
 * Opening the joystick sizes the button buffers that sampling fills. Joystick queries answer false
 * while none is open.
 */
#include "framework/input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/error.h"
#include "framework/platform.h"

namespace {

struct StickSnapshot {
    int16_t x = 0;
    int16_t y = 0;
};

bool currentKeys[INPUT_KEY_COUNT];
bool previousKeys[INPUT_KEY_COUNT];
// The platform's key state as last read, so that an unchanged one (most
// frames) costs a comparison rather than a pass over every key.
uint8_t lastKeyState[INPUT_KEY_COUNT];
// -1 can never equal a clamped count, so the next sample is sure to unpack the keys.
int lastKeyCount = -1;
uint8_t currentMouse = 0;
uint8_t previousMouse = 0;
bool joystickOpen = false;
int buttonCount = 0;
// Bytes rather than vector<bool>'s bits: sampled every frame.
std::vector<uint8_t> currentButtons;
std::vector<uint8_t> previousButtons;
StickSnapshot currentStick;
StickSnapshot previousStick;
uint32_t sampleCount = 0;
InputObserver observer = nullptr;

// Runs after sampling, on the current generation alone. Axes go out raw, without the threshold,
// and buttons past 15 are dropped because the mask has 16 bits.
void notifyObserver() {
    InputSnapshot snapshot;
    for (int key = 0; key < INPUT_KEY_COUNT; ++key) snapshot.keys[key] = currentKeys[key];
    snapshot.mouseButtons = currentMouse;
    snapshot.axis0 = currentStick.x;
    snapshot.axis1 = currentStick.y;
    for (int button = 0; button < buttonCount && button < 16; ++button) {
        if (currentButtons[button]) snapshot.buttons |= static_cast<uint16_t>(1u << button);
    }
    observer(sampleCount, snapshot);
}

// The comparison is strict: an axis at 26214 is still at rest, 26215 counts. Up is negative y.
bool stickTest(const StickSnapshot& stick, int direction) {
    switch (direction) {
        case JOY_UP:
            return stick.y < -JOY_AXIS_THRESHOLD;
        case JOY_DOWN:
            return stick.y > JOY_AXIS_THRESHOLD;
        case JOY_RIGHT:
            return stick.x > JOY_AXIS_THRESHOLD;
        case JOY_LEFT:
            return stick.x < -JOY_AXIS_THRESHOLD;
        default:
            return false;
    }
}

bool validKey(int key) { return key >= 0 && key < INPUT_KEY_COUNT; }

}  // namespace

void Vesk_openJoystick() {
    const VeskPlatform& platform = Vesk_platform();
    // Having no joystick is not an error; a button count of 0 makes the sampling loop do nothing.
    if (platform.numJoysticks() < 1) {
        joystickOpen = false;
        buttonCount = 0;
        return;
    }
    if (!platform.openJoystick()) throw VeskError(Vesk_platformError());
    joystickOpen = true;
    buttonCount = platform.joystickButtonCount();
    // Sized once here; sampling never allocates.
    currentButtons.assign(buttonCount, 0);
    previousButtons.assign(buttonCount, 0);
}

void Vesk_closeJoystick() {
    if (joystickOpen) Vesk_platform().closeJoystick();
    joystickOpen = false;
}

void Vesk_sampleInput() {
    const VeskPlatform& platform = Vesk_platform();
    sampleCount += 1;
    // Comes before any read, since a replay table moves to this frame's input here.
    platform.beginSample(sampleCount);

    previousMouse = currentMouse;
    currentMouse = platform.getMouseButtons();

    // Copied even when the key state is unchanged; otherwise a held key would keep reading as
    // pushed.
    std::copy(std::begin(currentKeys), std::end(currentKeys), std::begin(previousKeys));
    int count = 0;
    const uint8_t* state = platform.getKeyState(&count);
    // Keeps the copies below within the arrays, whatever length the platform reports.
    const int reported = std::clamp(count, 0, INPUT_KEY_COUNT);
    if (reported != lastKeyCount || std::memcmp(state, lastKeyState, reported) != 0) {
        std::memcpy(lastKeyState, state, reported);
        lastKeyCount = reported;
        for (int key = 0; key < reported; ++key) currentKeys[key] = state[key] == 1;
        // Keys beyond the reported length count as up.
        std::fill(currentKeys + reported, std::end(currentKeys), false);
    }

    // The platform refreshes its joystick state here, before the buttons and axes are read.
    platform.joystickUpdate();
    for (int button = 0; button < buttonCount; ++button) {
        previousButtons[button] = currentButtons[button];
        currentButtons[button] = platform.joystickButton(button) == 1 ? 1 : 0;
    }

    previousStick = currentStick;
    currentStick.x = platform.joystickAxis(0);
    currentStick.y = platform.joystickAxis(1);
    // Last, so that the observer sees a complete sample.
    if (observer) notifyObserver();
}

void Vesk_setInputObserver(InputObserver newObserver) { observer = newObserver; }

bool Vesk_isKeyHeld(int key) { return validKey(key) && currentKeys[key]; }

bool Vesk_isKeyPushed(int key) { return validKey(key) && currentKeys[key] && !previousKeys[key]; }

// Bits down now and up before: current 5 with previous 4 gives 1.
uint8_t Vesk_getMousePushed() { return currentMouse & static_cast<uint8_t>(~previousMouse); }

bool Vesk_isJoyDirHeld(int direction) { return joystickOpen && stickTest(currentStick, direction); }

// Each direction is an edge of its own: y going from -20000 to -30000 is a push up, staying at
// -30000 is not.
bool Vesk_isJoyDirPushed(int direction) {
    return joystickOpen && stickTest(currentStick, direction) &&
           !stickTest(previousStick, direction);
}

bool Vesk_isJoyButtonPushed(int button) {
    if (!joystickOpen || button < 0 || button >= buttonCount) return false;
    return currentButtons[button] && !previousButtons[button];
}

void Vesk_resetInput() {
    std::fill(std::begin(currentKeys), std::end(currentKeys), false);
    std::fill(std::begin(previousKeys), std::end(previousKeys), false);
    // Without this, a platform state equal to the last one read would skip the unpacking and leave
    // held keys cleared.
    lastKeyCount = -1;
    currentMouse = previousMouse = 0;
    joystickOpen = false;
    buttonCount = 0;
    currentButtons.clear();
    previousButtons.clear();
    currentStick = previousStick = StickSnapshot{};
    sampleCount = 0;
}
