#pragma once

#include <cstdint>
#include <vector>

// The window: SDL's video mode with OpenGL, the audio device, the joystick
// and the font, opened and closed in a fixed order.

// Opens everything; the SDL platform must be in force (Vesk_useSdlPlatform).
void Vesk_init(const char* caption, int width, int height, bool fullScreen);
void Vesk_quit();
void Vesk_setCaption(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Vesk_screenShot();
void Vesk_toggleCursor();
void Vesk_loadFont();

// The whole window as packed RGB rows, top row first; the screenshot is made
// from this, and tests read drawn pixels with it.
std::vector<uint8_t> Vesk_readFrame();
