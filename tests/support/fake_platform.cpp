#include "tests/support/fake_platform.h"

#include <algorithm>

#include "framework/input.h"
#include "framework/platform.h"

namespace {

FakePlatformState state;
// The table the fake stood in for, put back by restorePlatform.
VeskPlatform replaced = Vesk_headlessPlatform();

void fakeBeginSample(uint32_t) {}
uint32_t fakeGetTicks() { return state.ticks; }
void fakeDelay(uint32_t ms) {
    state.delays.push_back(ms);
    state.ticks += state.ticksPerDelay;
}
bool fakePollQuitEvents() {
    bool quit = state.quitEvent;
    state.quitEvent = false;
    return quit;
}
const uint8_t* fakeGetKeyState(int* count) {
    *count = 323;
    return state.keys;
}
uint8_t fakeGetMouseButtons() { return state.mouseButtons; }
int fakeNumJoysticks() { return state.joystickPresent ? 1 : 0; }
bool fakeOpenJoystick() { return !state.joystickOpenFails; }
int fakeJoystickButtonCount() { return state.buttonCount; }
void fakeJoystickUpdate() {}
uint8_t fakeJoystickButton(int button) { return state.buttons[button]; }
int16_t fakeJoystickAxis(int axis) { return state.axes[axis]; }
void fakeCloseJoystick() {}

}  // namespace

FakePlatformState& fakePlatform() { return state; }

void installFakePlatform() {
    state = FakePlatformState{};
    // Installed again over itself, the fake still stands for the same platform.
    if (Vesk_platform().getKeyState != fakeGetKeyState) replaced = Vesk_platform();
    // Only the clock and input are stood in for: drawing and sound stay the
    // platform's, so a window test still draws into its window.
    VeskPlatform fake = replaced;
    fake.beginSample = fakeBeginSample;
    fake.getTicks = fakeGetTicks;
    fake.delay = fakeDelay;
    fake.pollQuitEvents = fakePollQuitEvents;
    fake.getKeyState = fakeGetKeyState;
    fake.getMouseButtons = fakeGetMouseButtons;
    fake.numJoysticks = fakeNumJoysticks;
    fake.openJoystick = fakeOpenJoystick;
    fake.joystickButtonCount = fakeJoystickButtonCount;
    fake.joystickUpdate = fakeJoystickUpdate;
    fake.joystickButton = fakeJoystickButton;
    fake.joystickAxis = fakeJoystickAxis;
    fake.closeJoystick = fakeCloseJoystick;
    Vesk_setPlatform(fake);
    Vesk_resetInput();
}

void restorePlatform() {
    Vesk_setPlatform(replaced);
    Vesk_resetInput();
}

void sampleWithKeys(std::initializer_list<int> keysDown) {
    sampleWithKeys(std::vector<int>(keysDown));
}

void sampleWithKeys(const std::vector<int>& keysDown) {
    std::fill(std::begin(state.keys), std::end(state.keys), 0);
    for (int key : keysDown) state.keys[key] = 1;
    Vesk_sampleInput();
}
