#pragma once

#include <cstdint>
#include <exception>

// The frame: clearing and showing it, pacing, the framework's keys, the log.
// The window itself opens in framework/window/window.h.

void Vesk_clear();
void Vesk_flip();
// Sleeps out the frame, takes the next input snapshot, drains the window's
// events and handles the framework's keys; raises the quit request.
void Vesk_wait(int frameMs);
// The wait of a drawn frame whose input is not the player's (a viewer
// showing a run): sleeps out the frame, drains the window's events (the
// platform's key state follows them), handles the framework's keys as the
// player presses them and counts the frame rate; a close request is
// raised. No snapshot is taken.
void Vesk_waitWithoutSample(int frameMs);
// The end of a frame in a run with no window (the verifier, logic tests):
// the input snapshot and the quit key only; no pacing, no window events, no
// framework keys, no frame count. True when the quit key is held: the
// caller ends the run (GameRun raises the quit request from it).
bool Vesk_waitWithoutWindow();

// Empties run.log, or raises why it cannot.
void Vesk_createLog();
void Vesk_logError(const std::exception& error);

// Told by the window when it opens.
void Vesk_setScreenSize(int width, int height);
int Vesk_getScreenWidth();
int Vesk_getScreenHeight();
int Vesk_getFps();
// The platform's tick count in milliseconds.
uint32_t Vesk_getTicks();

// Puts the pacing and frame counting back to their state at load, so that a
// test can run several paced sequences in one process.
void Vesk_resetPacing();
