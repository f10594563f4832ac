/*
 * Brings up SDL, an OpenGL window, sound, joystick and font, and takes them down again, with
 * helpers for the caption, the cursor and frame capture. Vesk_init has to come first, since
 * textures and pixel reads need the OpenGL context that its video mode creates. A screenshot goes
 * through Vesk_readFrame, which takes its dimensions from the stored screen size.
 */
#include "framework/window/window.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "framework/error.h"
#include "framework/frame.h"
#include "framework/input.h"
#include "framework/platform.h"
#include "framework/replay.h"
#include "framework/sound.h"
#include "framework/window/mixer_sound.h"
#include "framework/window/texture.h"

namespace {

constexpr const char* SCREENSHOT_FILE = "veskshot.bmp";

int colourDepth = 0;
uint32_t videoFlags = 0;
SDL_Surface* videoSurface = nullptr;
bool initialised = false;

void loadIcon() {
    SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromFile("resource/vesk.bmp", "rb"), 1);
    if (!icon) return;  // the icon is optional
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
}

}  // namespace

void Vesk_init(const char* caption, int width, int height, bool fullScreen) {
    // A second call changes nothing. The flag is set only at the very end, so an init that threw
    // can be tried again.
    if (initialised) return;
    Vesk_setScreenSize(width, height);
    colourDepth = 0;
    videoFlags = SDL_OPENGL | (fullScreen ? SDL_FULLSCREEN : 0);

    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        throw VeskError("Vesk_init: Couldn't initialize SDL");
    }
    videoSurface = SDL_SetVideoMode(width, height, colourDepth, videoFlags);
    if (!videoSurface) throw VeskError("Vesk_init: Couldn't set video mode");
    if (fullScreen) Vesk_toggleCursor();

#ifndef __EMSCRIPTEN__
    // One unit is one pixel, with (0, 0) at the top left and y growing downward.
    glOrtho(0, width, height, 0, -1, 1);  // WebGL's drawing sets its own (web_drawing.cpp)
#endif
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);

    // The caption is itself the format text, so a "%" in it is a directive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    Vesk_setCaption(caption);
#pragma GCC diagnostic pop
    loadIcon();
    Vesk_openAudio();
    Vesk_createLog();
    Vesk_openJoystick();
    Vesk_loadFont();
    glEnable(GL_BLEND);
    initialised = true;
}

void Vesk_quit() {
    Vesk_stopRecording();
    // The font goes while its OpenGL context still exists; SDL_Quit below ends the video mode.
    fontTexture.reset();
    Vesk_disposeTexture("");
    Vesk_closeJoystick();
    Vesk_haltWAV(-1);
    Vesk_releaseBgm();
    Vesk_disposeWAV("");
    Vesk_closeAudio();
    SDL_Quit();
}

void Vesk_setCaption(const char* format, ...) {
    char caption[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(caption, sizeof caption, format, arguments);
    va_end(arguments);
    SDL_WM_SetCaption(caption, nullptr);
}

std::vector<uint8_t> Vesk_readFrame() {
    const int screenWidth = Vesk_getScreenWidth();
    const int screenHeight = Vesk_getScreenHeight();
    const size_t rowSize = static_cast<size_t>(screenWidth) * 3;
    std::vector<uint8_t> pixels(rowSize * screenHeight);
    // By default OpenGL pads each row to a multiple of 4 bytes: a 641-pixel row of 1923 bytes
    // would take 1924 and overrun the buffer sized here.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, screenWidth, screenHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL delivers the bottom row first.
    for (int i = 0; i < screenHeight / 2; ++i) {
        // Row i trades places with its mirror row, 0 with 479 in a 480-row frame; with an odd
        // height the middle row stays put.
        std::swap_ranges(pixels.begin() + i * rowSize, pixels.begin() + (i + 1) * rowSize,
                         pixels.begin() + (screenHeight - 1 - i) * rowSize);
    }
    return pixels;
}

void Vesk_screenShot() {
    const int screenWidth = Vesk_getScreenWidth();
    std::vector<uint8_t> pixels = Vesk_readFrame();
    // The surface borrows the memory of pixels instead of copying it, so the vector has to outlive
    // it.
    SDL_Surface* shot =
        SDL_CreateRGBSurfaceFrom(pixels.data(), screenWidth, Vesk_getScreenHeight(), 24,
                                 screenWidth * 3, 0x000000FF, 0x0000FF00, 0x00FF0000, 0);
    if (!shot) return;  // nothing saved, nothing reported
    SDL_SaveBMP_RW(shot, SDL_RWFromFile(SCREENSHOT_FILE, "wb"), 1);
    SDL_FreeSurface(shot);
}

void Vesk_toggleCursor() {
    SDL_ShowCursor(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? SDL_DISABLE : SDL_ENABLE);
}

void Vesk_loadFont() {
    fontTexture = std::make_unique<Texture>("resource/font/font.bmp", 0, 255, 0);
}
