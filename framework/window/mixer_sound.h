#pragma once

#include "framework/platform.h"

// Sounds and music through SDL_mixer, for the windowed platform.

// Opens and closes the audio device (Vesk_init and Vesk_quit do).
void Vesk_openAudio();
void Vesk_closeAudio();

// Puts the mixer's entries into a platform table.
void Vesk_useMixer(VeskPlatform& platform);
