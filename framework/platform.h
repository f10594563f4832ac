#pragma once

#include <cstdint>

// Everything the framework reads from the platform once per frame goes
// through this table, so a test or a replay can stand in for the clock,
// the keyboard, the mouse and the joystick. The default entries call SDL.
struct VeskPlatform {
    // Called first in every input sample with the frame whose logic will
    // read that sample.
    void (*beginSample)(uint32_t frame);
    uint32_t (*getTicks)();
    void (*delay)(uint32_t ms);
    // Drains the window event queue; true when a close request was among them.
    bool (*pollQuitEvents)();
    // The key state array of SDL 1.2 (323 slots, 1 = down); count receives its length.
    const uint8_t* (*getKeyState)(int* count);
    uint8_t (*getMouseButtons)();
    int (*numJoysticks)();
    // Opens joystick 0; false when the platform refuses (the caller raises SDL's text).
    bool (*openJoystick)();
    int (*joystickButtonCount)();
    void (*joystickUpdate)();
    uint8_t (*joystickButton)(int button);
    int16_t (*joystickAxis)(int axis);
    void (*closeJoystick)();
};

// The table in force; starts as Vesk_sdlPlatform().
const VeskPlatform& Vesk_platform();
void Vesk_setPlatform(const VeskPlatform& platform);
VeskPlatform Vesk_sdlPlatform();

// The platform's last error text (SDL_GetError).
const char* Vesk_platformError();
