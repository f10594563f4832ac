#pragma once

#include <string>

// Sound effects by key on the mixer's channels, and one streamed music.

void Vesk_openAudio();
void Vesk_closeAudio();

void Vesk_loadWAV(const std::string& key, const std::string& file);
void Vesk_playWAV(const std::string& key, int loops, int channel);
void Vesk_haltWAV(int channel);
void Vesk_disposeWAV(const std::string& key);

void Vesk_playBgm(const std::string& file, int loops, int fadeInMs);
void Vesk_stopBgm(int fadeOutMs);
// Halts and frees the current music, as shutdown does.
void Vesk_releaseBgm();

// Told of every sound played (the key) and every music call ("play FILE",
// "stop MS"), in order; a trace of the run lists them per frame.
using SoundObserver = void (*)(bool music, const std::string& what);
void Vesk_setSoundObserver(SoundObserver observer);

bool Vesk_hasWAV(const std::string& key);
bool Vesk_hasBgm();
