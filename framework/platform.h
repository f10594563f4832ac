#pragma once

#include <cstdint>

// The one seam between the framework's logic and the platform beneath it.
// Everything the framework reads from the platform (the clock, the
// keyboard, the mouse, the joystick) and everything it asks of it (drawing,
// the window's keys, sounds and music) goes through this table. The core
// starts with a table of no window, no input and no sound, so a headless
// program links no SDL, OpenGL or mixer at all; the windowed game installs
// the SDL table (framework/window/sdl_platform.h) before anything else, and
// tests or a replay stand in for parts of it.
struct VeskPlatform {
    // ---- the clock and input, read once a frame ----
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
    // Opens joystick 0; false when the platform refuses (the caller raises errorText).
    bool (*openJoystick)();
    int (*joystickButtonCount)();
    void (*joystickUpdate)();
    uint8_t (*joystickButton)(int button);
    int16_t (*joystickAxis)(int axis);
    void (*closeJoystick)();
    // The platform's last error text.
    const char* (*errorText)();

    // ---- the window ----
    void (*clear)();
    void (*flip)();
    void (*iconify)();
    void (*toggleCursor)();
    void (*screenShot)();

    // ---- drawing, with the arguments of the framework's own calls ----
    void (*setBlendMode)(int mode);
    void (*drawBox)(int x, int y, int w, int h, int lineWidth, float angle, uint8_t r, uint8_t g,
                    uint8_t b, uint8_t a);
    void (*drawLine)(float x1, float y1, float x2, float y2, int width, uint8_t r, uint8_t g,
                     uint8_t b, uint8_t a);
    void (*drawString)(const char* text, unsigned length, float x, float y, float scale,
                       uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // ---- sounds and music ----
    // A loaded sound effect, or null when the file cannot be loaded (the
    // caller raises errorText).
    void* (*loadSound)(const char* file);
    void (*playSound)(void* sound, int loops, int channel);
    void (*haltChannel)(int channel);
    void (*freeSound)(void* sound);
    // False when the music cannot be loaded or started (the caller raises errorText).
    bool (*playMusic)(const char* file, int loops, int fadeInMs);
    void (*stopMusic)(int fadeOutMs);
    // Halts and frees the current music, as shutdown does.
    void (*releaseMusic)();
    bool (*hasMusic)();
};

// The table in force; starts as Vesk_headlessPlatform().
const VeskPlatform& Vesk_platform();
void Vesk_setPlatform(const VeskPlatform& platform);
// No window, no input device, no sound: the clock is the process's own,
// nothing is ever held, drawing and sounds go nowhere, and a sound or music
// file is never opened.
VeskPlatform Vesk_headlessPlatform();

// The platform's last error text.
const char* Vesk_platformError();
