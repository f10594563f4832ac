#pragma once

#include <cstdint>

#include "framework/platform.h"

// The browser build's side of the platform seam (framework/web/web_platform.cpp).
// Emscripten's SDL 1.2 keeps its key state under the browser's key codes,
// miscounts gamepads and sleeps in steps the browser stretches, so those
// entries of the table are replaced, and the event entry also counts frames
// for the page. Not compiled natively.

// Puts the browser's key state, gamepad count, delay and frame count into a
// table made from SDL's entries.
void Vesk_webAdaptPlatform(VeskPlatform& platform);

// The SDL 1.2 key slot (0 to 322) of one of emscripten's key codes, or -1.
int Vesk_webKeySlot(int browserCode);

// Emscripten's SDL defines this but leaves it out of its headers; its
// array is indexed by emscripten's key codes, not by SDL 1.2's.
extern "C" unsigned char* SDL_GetKeyState(int* numkeys);
