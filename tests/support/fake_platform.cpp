#include "tests/support/fake_platform.h"

#include <algorithm>

#include "framework/input.h"
#include "framework/platform.h"

namespace {

FakePlatformState state;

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
    Vesk_setPlatform(VeskPlatform{.beginSample = fakeBeginSample,
                                  .getTicks = fakeGetTicks,
                                  .delay = fakeDelay,
                                  .pollQuitEvents = fakePollQuitEvents,
                                  .getKeyState = fakeGetKeyState,
                                  .getMouseButtons = fakeGetMouseButtons,
                                  .numJoysticks = fakeNumJoysticks,
                                  .openJoystick = fakeOpenJoystick,
                                  .joystickButtonCount = fakeJoystickButtonCount,
                                  .joystickUpdate = fakeJoystickUpdate,
                                  .joystickButton = fakeJoystickButton,
                                  .joystickAxis = fakeJoystickAxis,
                                  .closeJoystick = fakeCloseJoystick});
    Vesk_resetInput();
}

void restoreSdlPlatform() {
    Vesk_setPlatform(Vesk_sdlPlatform());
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
