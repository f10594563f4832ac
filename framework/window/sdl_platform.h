#pragma once

#include "framework/platform.h"

// The windowed platform: SDL 1.2's clock, keyboard, mouse, joystick and
// window, OpenGL's drawing and SDL_mixer's sound, as one table.
VeskPlatform Vesk_sdlPlatform();

// Puts the SDL table in force. The windowed game does this first, before a
// replay builds its input on the table (Vesk_startReplay) and before
// Vesk_init.
void Vesk_useSdlPlatform();
