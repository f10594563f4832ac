#pragma once

#include <string>
#include <string_view>

// Sound effects by key on the mixer's channels, and one streamed music.

void Vesk_loadWAV(const std::string& key, const std::string& file);
void Vesk_playWAV(const std::string& key, int loops, int channel);
void Vesk_haltWAV(int channel);
void Vesk_disposeWAV(const std::string& key);

void Vesk_playBgm(const std::string& file, int loops, int fadeInMs);
void Vesk_stopBgm(int fadeOutMs);
// Halts and frees the current music, as shutdown does.
void Vesk_releaseBgm();

// Told of every call, in order, with its arguments: sounds as
// "play KEY loops L channel C" and "halt channel C", music as
// "play FILE loops L fadeIn MS" and "stop fadeOut MS". A trace of the run
// lists them per frame.
using SoundObserver = void (*)(bool music, std::string_view what);
void Vesk_setSoundObserver(SoundObserver observer);

// Keys are registered without reading their files, and every call is only
// told to the observer, whatever the platform: for runs that must not touch
// the audio device or the resources (the verifier, logic tests). An unknown
// key still raises, as it does with sound.
void Vesk_setSoundSilent(bool silent);
bool Vesk_isSoundSilent();

// For a viewer, which plays a run's frames faster than heard, backwards
// and by seeks: while muted, calls are only told to the observer, as when
// silent. Muting halts the music; unmuting starts again, from its
// beginning, the music the game last started and has not stopped since.
void Vesk_setSoundMuted(bool muted);

bool Vesk_hasWAV(const std::string& key);
bool Vesk_hasBgm();
