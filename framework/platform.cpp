#include "framework/platform.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include "framework/web/web_platform.h"
#endif

namespace {

SDL_Joystick* joystick = nullptr;

void sdlBeginSample(uint32_t) {}
uint32_t sdlGetTicks() { return SDL_GetTicks(); }
void sdlDelay(uint32_t ms) { SDL_Delay(ms); }

bool sdlPollQuitEvents() {
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) quit = true;
    }
    return quit;
}

const uint8_t* sdlGetKeyState(int* count) { return SDL_GetKeyState(count); }
uint8_t sdlGetMouseButtons() { return SDL_GetMouseState(nullptr, nullptr); }
int sdlNumJoysticks() { return SDL_NumJoysticks(); }

bool sdlOpenJoystick() {
    joystick = SDL_JoystickOpen(0);
    return joystick != nullptr;
}

int sdlJoystickButtonCount() { return joystick ? SDL_JoystickNumButtons(joystick) : 0; }
void sdlJoystickUpdate() { SDL_JoystickUpdate(); }
uint8_t sdlJoystickButton(int button) {
    return joystick ? SDL_JoystickGetButton(joystick, button) : 0;
}
// Without a joystick the platform reports a resting stick.
int16_t sdlJoystickAxis(int axis) { return joystick ? SDL_JoystickGetAxis(joystick, axis) : 0; }

void sdlCloseJoystick() {
    if (joystick) SDL_JoystickClose(joystick);
    joystick = nullptr;
}

VeskPlatform current = Vesk_sdlPlatform();

}  // namespace

VeskPlatform Vesk_sdlPlatform() {
    VeskPlatform result{.beginSample = sdlBeginSample,
                        .getTicks = sdlGetTicks,
                        .delay = sdlDelay,
                        .pollQuitEvents = sdlPollQuitEvents,
                        .getKeyState = sdlGetKeyState,
                        .getMouseButtons = sdlGetMouseButtons,
                        .numJoysticks = sdlNumJoysticks,
                        .openJoystick = sdlOpenJoystick,
                        .joystickButtonCount = sdlJoystickButtonCount,
                        .joystickUpdate = sdlJoystickUpdate,
                        .joystickButton = sdlJoystickButton,
                        .joystickAxis = sdlJoystickAxis,
                        .closeJoystick = sdlCloseJoystick};
#ifdef __EMSCRIPTEN__
    Vesk_webAdaptPlatform(result);  // browser keys, gamepads, sleep: web_platform.cpp
#endif
    return result;
}

const VeskPlatform& Vesk_platform() { return current; }
void Vesk_setPlatform(const VeskPlatform& platform) { current = platform; }
const char* Vesk_platformError() { return SDL_GetError(); }
