#pragma once

#include <cstdint>
#include <exception>
#include <vector>

// Application frame: window, OpenGL state, pacing, framework keys, log.

void Vesk_init(const char* caption, int width, int height, bool fullScreen);
void Vesk_quit();
void Vesk_setCaption(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Vesk_clear();
void Vesk_flip();
void Vesk_wait(int frameMs);
// The end of a frame in a run with no window (the verifier, logic tests):
// the input snapshot and the quit key only; no pacing, no window events, no
// framework keys, no frame count.
void Vesk_waitWithoutWindow();
void Vesk_screenShot();
void Vesk_toggleCursor();
void Vesk_loadFont();
void Vesk_logError(const std::exception& error);

int Vesk_getScreenWidth();
int Vesk_getScreenHeight();
int Vesk_getFps();
// The platform's tick count in milliseconds.
uint32_t Vesk_getTicks();

// The whole window as packed RGB rows, top row first; the screenshot is made
// from this, and tests read drawn pixels with it.
std::vector<uint8_t> Vesk_readFrame();

// Puts the pacing and frame counting back to their state at load, so that a
// test can run several paced sequences in one process.
void Vesk_resetPacing();
