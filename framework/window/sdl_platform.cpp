/*
 * Wraps SDL's clock, events, input and window calls in plain functions and gathers them into one
 * platform table. The table starts as the headless one and is overwritten entry by entry, then by
 * the drawing, the mixer and, in the browser build, the web adapter, so the last writer of an
 * entry wins. The joystick functions share one handle.
 */
#include "framework/window/sdl_platform.h"

#include <GL/gl.h>
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include "framework/web/web_platform.h"
#endif

#include "framework/window/gl_drawing.h"
#include "framework/window/mixer_sound.h"
#include "framework/window/window.h"

namespace {

// Null before a successful open and after closing; the button and axis readers then answer 0.
SDL_Joystick* joystick = nullptr;

void sdlBeginSample(uint32_t) {}
uint32_t sdlGetTicks() { return SDL_GetTicks(); }
void sdlDelay(uint32_t ms) { SDL_Delay(ms); }

bool sdlPollQuitEvents() {
    bool quit = false;
    SDL_Event event;
    // The loop runs on after a quit, so each call empties the queue. Polling also pumps SDL's
    // events, which is what refreshes the key and mouse state read below.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) quit = true;
    }
    return quit;
}

const uint8_t* sdlGetKeyState(int* count) { return SDL_GetKeyState(count); }
// Button n is bit n - 1, so the right button, 3, reads as 4.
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
    // Clearing the handle makes a second close harmless and keeps the readers off a closed
    // joystick.
    joystick = nullptr;
}

const char* sdlErrorText() { return SDL_GetError(); }

void glClearFrame() { glClear(GL_COLOR_BUFFER_BIT); }
void sdlFlip() { SDL_GL_SwapBuffers(); }
void sdlIconify() { SDL_WM_IconifyWindow(); }

}  // namespace

VeskPlatform Vesk_sdlPlatform() {
    VeskPlatform result = Vesk_headlessPlatform();
    result.beginSample = sdlBeginSample;
    result.getTicks = sdlGetTicks;
    result.delay = sdlDelay;
    result.pollQuitEvents = sdlPollQuitEvents;
    result.getKeyState = sdlGetKeyState;
    result.getMouseButtons = sdlGetMouseButtons;
    result.numJoysticks = sdlNumJoysticks;
    result.openJoystick = sdlOpenJoystick;
    result.joystickButtonCount = sdlJoystickButtonCount;
    result.joystickUpdate = sdlJoystickUpdate;
    result.joystickButton = sdlJoystickButton;
    result.joystickAxis = sdlJoystickAxis;
    result.closeJoystick = sdlCloseJoystick;
    result.errorText = sdlErrorText;
    result.clear = glClearFrame;
    result.flip = sdlFlip;
    result.iconify = sdlIconify;
    result.toggleCursor = Vesk_toggleCursor;
    result.screenShot = Vesk_screenShot;
    Vesk_useOpenGl(result);
    Vesk_useMixer(result);
#ifdef __EMSCRIPTEN__
    // This has to follow the assignments above: it saves the current pollQuitEvents to call from
    // its own wrapper, and its key, joystick-count and delay entries would otherwise be
    // overwritten.
    Vesk_webAdaptPlatform(result);  // browser keys, gamepads, sleep: web_platform.cpp
#endif
    return result;
}

void Vesk_useSdlPlatform() { Vesk_setPlatform(Vesk_sdlPlatform()); }
