#include "framework/frame.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <system_error>

#include "framework/draw.h"
#include "framework/error.h"
#include "framework/input.h"
#include "framework/platform.h"
#include "framework/replay.h"
#include "framework/sound.h"
#include "framework/texture.h"

namespace {

constexpr const char* LOG_FILE = "run.log";
constexpr const char* SCREENSHOT_FILE = "veskshot.bmp";

int screenWidth = 0;
int screenHeight = 0;
int colourDepth = 0;
uint32_t videoFlags = 0;
SDL_Surface* videoSurface = nullptr;
bool initialised = false;
bool quitRequested = false;
uint32_t lastTicks = 0;
int frameCount = 0;
int frameRate = 0;
int frameRateTicks = 0;

void loadIcon() {
    SDL_Surface* icon = SDL_LoadBMP_RW(SDL_RWFromFile("resource/vesk.bmp", "rb"), 1);
    if (!icon) return;  // the icon is optional
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
}

void createLog() {
    std::ofstream log(LOG_FILE, std::ios::out | std::ios::trunc);
    if (!log) {
        throw std::system_error(errno, std::generic_category(),
                                std::string("cannot create ") + LOG_FILE);
    }
}

}  // namespace

void Vesk_init(const char* caption, int width, int height, bool fullScreen) {
    if (initialised) return;
    screenWidth = width;
    screenHeight = height;
    colourDepth = 0;
    videoFlags = SDL_OPENGL | (fullScreen ? SDL_FULLSCREEN : 0);

    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        throw VeskError("Vesk_init: Couldn't initialize SDL");
    }
    videoSurface = SDL_SetVideoMode(screenWidth, screenHeight, colourDepth, videoFlags);
    if (!videoSurface) throw VeskError("Vesk_init: Couldn't set video mode");
    if (fullScreen) Vesk_toggleCursor();

    glOrtho(0, screenWidth, screenHeight, 0, -1, 1);
    glViewport(0, 0, screenWidth, screenHeight);
    glClearColor(0, 0, 0, 0);

    // The caption is itself the format text, so a "%" in it is a directive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    Vesk_setCaption(caption);
#pragma GCC diagnostic pop
    loadIcon();
    Vesk_openAudio();
    createLog();
    Vesk_openJoystick();
    Vesk_loadFont();
    glEnable(GL_BLEND);
    initialised = true;
}

void Vesk_quit() {
    Vesk_stopRecording();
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

void Vesk_clear() { glClear(GL_COLOR_BUFFER_BIT); }

void Vesk_flip() { SDL_GL_SwapBuffers(); }

void Vesk_wait(int frameMs) {
    const VeskPlatform& platform = Vesk_platform();
    if (lastTicks == 0) lastTicks = platform.getTicks();
    uint32_t now;
    for (;;) {
        now = platform.getTicks();
        // A late frame wraps this around to a huge value: no sleep at all.
        uint32_t remaining = lastTicks + static_cast<uint32_t>(frameMs) - now;
        if (remaining == 0 || remaining > 9999) break;
        platform.delay(1);
    }
    lastTicks = now;

    Vesk_sampleInput();
    if (platform.pollQuitEvents()) quitRequested = true;

    if (Vesk_isKeyPushed(VeskKey::SDLK_F5)) SDL_WM_IconifyWindow();
    if (Vesk_isKeyPushed(VeskKey::SDLK_F10)) Vesk_toggleCursor();
    if (Vesk_isKeyPushed(VeskKey::SDLK_F12)) Vesk_screenShot();
    if (Vesk_isKeyHeld(VeskKey::SDLK_ESCAPE)) quitRequested = true;
    if (quitRequested) throw VeskError(VESK_QUIT_MESSAGE);

    frameCount += 1;
    if (static_cast<uint32_t>(frameRateTicks) / 1000 != now / 1000) {
        frameRate = frameCount;
        frameCount = 0;
        frameRateTicks = static_cast<int>(now);
    }
}

void Vesk_waitWithoutWindow() {
    Vesk_sampleInput();
    if (Vesk_isKeyHeld(VeskKey::SDLK_ESCAPE)) throw VeskError(VESK_QUIT_MESSAGE);
}

std::vector<uint8_t> Vesk_readFrame() {
    const size_t rowSize = static_cast<size_t>(screenWidth) * 3;
    std::vector<uint8_t> pixels(rowSize * screenHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, screenWidth, screenHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL delivers the bottom row first.
    for (int i = 0; i < screenHeight / 2; ++i) {
        std::swap_ranges(pixels.begin() + i * rowSize, pixels.begin() + (i + 1) * rowSize,
                         pixels.begin() + (screenHeight - 1 - i) * rowSize);
    }
    return pixels;
}

void Vesk_screenShot() {
    std::vector<uint8_t> pixels = Vesk_readFrame();
    SDL_Surface* shot =
        SDL_CreateRGBSurfaceFrom(pixels.data(), screenWidth, screenHeight, 24, screenWidth * 3,
                                 0x000000FF, 0x0000FF00, 0x00FF0000, 0);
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

void Vesk_logError(const std::exception& error) {
    std::cout << error.what() << "\n" << std::flush;
    std::ofstream log(LOG_FILE, std::ios::out | std::ios::app);
    log << error.what() << "\n";
}

int Vesk_getScreenWidth() { return screenWidth; }
int Vesk_getScreenHeight() { return screenHeight; }
int Vesk_getFps() { return frameRate; }
uint32_t Vesk_getTicks() { return Vesk_platform().getTicks(); }

void Vesk_resetPacing() {
    lastTicks = 0;
    frameCount = 0;
    frameRate = 0;
    frameRateTicks = 0;
    quitRequested = false;
}
