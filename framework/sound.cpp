/*
 * Keeps loaded sounds by key and passes sound and music calls to the platform. Playing, halting
 * and stopping share one order: the observer is told first, then silent or muted ends the call,
 * and only then is the platform reached, so a trace reads the same with or without audio. The
 * music last started is remembered even when unheard, so that unmuting can play it.
 */
#include "framework/sound.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "framework/error.h"
#include "framework/platform.h"

namespace {

// A null handle marks a key registered while silent; there is nothing to free for it.
std::map<std::string, void*> soundTable;
SoundObserver soundObserver = nullptr;
bool silent = false;
bool muted = false;
// The music the game last started, while not stopped: what unmuting plays.
std::string startedMusic;
int startedLoops = 0;

// Formatted on the stack: telling the observer allocates nothing, so a
// counted frame stays free of allocations with a trace or a counter listening.
void tell(bool music, const char* format, auto... values) {
    // Callers test soundObserver first, as it is called here unchecked. snprintf returns the
    // length the full text needs, so a text of 600 is cut to the 511 characters that fit. The view
    // points at this stack buffer and is valid only during the call.
    char text[512];
    const int length = snprintf(text, sizeof text, format, values...);
    if (length < 0) return;
    soundObserver(music, std::string_view(text, std::min<size_t>(length, sizeof text - 1)));
}

}  // namespace

void Vesk_loadWAV(const std::string& key, const std::string& file) {
    // The old sound goes first, so if loading then fails the key is no longer registered.
    if (soundTable.count(key)) Vesk_disposeWAV(key);
    if (silent) {
        soundTable[key] = nullptr;
        return;
    }
    void* sound = Vesk_platform().loadSound(file.c_str());
    if (!sound) {
        char message[1024];
        snprintf(message, sizeof message, "Vesk_loadWAV: %s(%.*s)", Vesk_platformError(),
                 static_cast<int>(file.size()), file.c_str());
        throw VeskError(message);
    }
    soundTable[key] = sound;
}

void Vesk_playWAV(const std::string& key, int loops, int channel) {
    // Looked up before the observer and the silent test, so an unknown key raises in every mode
    // and is never traced.
    auto entry = soundTable.find(key);
    if (entry == soundTable.end()) throw VeskError("Vesk_playWAV: Has not exist key: " + key);
    if (soundObserver) tell(false, "play %s loops %d channel %d", key.c_str(), loops, channel);
    if (silent || muted) return;
    // No free channel just means the sound is not heard.
    Vesk_platform().playSound(entry->second, loops, channel);
}

void Vesk_haltWAV(int channel) {
    if (soundObserver) tell(false, "halt channel %d", channel);
    if (!silent && !muted) Vesk_platform().haltChannel(channel);
}

void Vesk_disposeWAV(const std::string& key) {
    // An empty key disposes of every sound.
    if (key.empty()) {
        for (auto& [name, sound] : soundTable) {
            if (sound) Vesk_platform().freeSound(sound);
        }
        soundTable.clear();
        return;
    }
    auto entry = soundTable.find(key);
    if (entry == soundTable.end()) throw VeskError("Vesk_disposeWAV: Has not exist key: " + key);
    if (entry->second) Vesk_platform().freeSound(entry->second);
    soundTable.erase(entry);
}

void Vesk_playBgm(const std::string& file, int loops, int fadeInMs) {
    if (soundObserver) tell(true, "play %s loops %d fadeIn %d", file.c_str(), loops, fadeInMs);
    // Kept only when it changes: the game starts its music between frames.
    if (startedMusic != file) startedMusic = file;
    // Stored ahead of the return below, so music started while muted is what unmuting plays.
    startedLoops = loops;
    if (silent || muted) return;
    if (!Vesk_platform().playMusic(file.c_str(), loops, fadeInMs)) {
        throw VeskError(std::string("Vesk_playBgm: ") + Vesk_platformError());
    }
}

void Vesk_stopBgm(int fadeOutMs) {
    if (soundObserver) tell(true, "stop fadeOut %d", fadeOutMs);
    startedMusic.clear();
    if (!silent && !muted) Vesk_platform().stopMusic(fadeOutMs);
}

// Unlike Vesk_stopBgm, this tells the observer nothing and leaves startedMusic as it is.
void Vesk_releaseBgm() {
    if (!silent) Vesk_platform().releaseMusic();
}

bool Vesk_hasWAV(const std::string& key) { return soundTable.count(key) != 0; }
bool Vesk_hasBgm() { return Vesk_platform().hasMusic(); }

void Vesk_setSoundObserver(SoundObserver newObserver) { soundObserver = newObserver; }
void Vesk_setSoundSilent(bool isSilent) { silent = isSilent; }
bool Vesk_isSoundSilent() { return silent; }

void Vesk_setSoundMuted(bool isMuted) {
    // Without this, unmuting twice would start the music over.
    if (isMuted == muted) return;
    muted = isMuted;
    if (silent) return;
    if (muted) {
        // Goes straight to the platform: Vesk_stopBgm would clear startedMusic, leaving nothing to
        // resume, and would tell the observer of a stop the game never asked for.
        Vesk_platform().stopMusic(0);
    } else if (!startedMusic.empty() &&
               !Vesk_platform().playMusic(startedMusic.c_str(), startedLoops, 0)) {
        throw VeskError(std::string("Vesk_setSoundMuted: ") + Vesk_platformError());
    }
}
