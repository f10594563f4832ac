#include "framework/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "framework/error.h"

namespace {

std::map<std::string, Mix_Chunk*> soundTable;
Mix_Music* currentMusic = nullptr;
SoundObserver observer = nullptr;
bool silent = false;

// Formatted on the stack: telling the observer allocates nothing, so a
// counted frame stays free of allocations with a trace or a counter listening.
void tell(bool music, const char* format, auto... values) {
    char text[512];
    const int length = snprintf(text, sizeof text, format, values...);
    if (length < 0) return;
    observer(music, std::string_view(text, std::min<size_t>(length, sizeof text - 1)));
}

void freeCurrentMusic() {
    Mix_HaltMusic();
    Mix_FreeMusic(currentMusic);
    currentMusic = nullptr;
}

}  // namespace

void Vesk_openAudio() {
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 8192) < 0) {
        throw VeskError(std::string("Vesk_init: ") + SDL_GetError());
    }
}

void Vesk_closeAudio() { Mix_CloseAudio(); }

void Vesk_loadWAV(const std::string& key, const std::string& file) {
    if (soundTable.count(key)) Vesk_disposeWAV(key);
    if (silent) {
        soundTable[key] = nullptr;
        return;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(file.c_str(), "rb"), 1);
    if (!chunk) {
        char message[1024];
        snprintf(message, sizeof message, "Vesk_loadWAV: %s(%.*s)", SDL_GetError(),
                 static_cast<int>(file.size()), file.c_str());
        throw VeskError(message);
    }
    soundTable[key] = chunk;
}

void Vesk_playWAV(const std::string& key, int loops, int channel) {
    auto entry = soundTable.find(key);
    if (entry == soundTable.end()) throw VeskError("Vesk_playWAV: Has not exist key: " + key);
    if (observer) tell(false, "play %s loops %d channel %d", key.c_str(), loops, channel);
    if (silent) return;
    // No free channel just means the sound is not heard.
    Mix_PlayChannelTimed(channel, entry->second, loops, -1);
}

void Vesk_haltWAV(int channel) {
    if (observer) tell(false, "halt channel %d", channel);
    if (!silent) Mix_HaltChannel(channel);
}

void Vesk_disposeWAV(const std::string& key) {
    if (key.empty()) {
        for (auto& [name, chunk] : soundTable) {
            if (chunk) Mix_FreeChunk(chunk);
        }
        soundTable.clear();
        return;
    }
    auto entry = soundTable.find(key);
    if (entry == soundTable.end()) throw VeskError("Vesk_disposeWAV: Has not exist key: " + key);
    if (entry->second) Mix_FreeChunk(entry->second);
    soundTable.erase(entry);
}

void Vesk_playBgm(const std::string& file, int loops, int fadeInMs) {
    if (observer) tell(true, "play %s loops %d fadeIn %d", file.c_str(), loops, fadeInMs);
    if (silent) return;
    if (currentMusic) freeCurrentMusic();
    currentMusic = Mix_LoadMUS(file.c_str());
    if (!currentMusic) throw VeskError(std::string("Vesk_playBgm: ") + SDL_GetError());
    int result = fadeInMs > 0 ? Mix_FadeInMusic(currentMusic, loops, fadeInMs)
                              : Mix_PlayMusic(currentMusic, loops);
    // The music stays loaded (and silent): it is freed by the next play or at shutdown.
    if (result != 0) throw VeskError(std::string("Vesk_playBgm: ") + SDL_GetError());
}

void Vesk_stopBgm(int fadeOutMs) {
    if (observer) tell(true, "stop fadeOut %d", fadeOutMs);
    if (!currentMusic) return;
    if (fadeOutMs > 0) {
        // The faded music stays the current music until it is replaced.
        Mix_FadeOutMusic(fadeOutMs);
    } else {
        freeCurrentMusic();
    }
}

void Vesk_releaseBgm() {
    if (silent) return;
    Mix_HaltMusic();
    if (currentMusic) freeCurrentMusic();
}

bool Vesk_hasWAV(const std::string& key) { return soundTable.count(key) != 0; }
bool Vesk_hasBgm() { return currentMusic != nullptr; }

void Vesk_setSoundObserver(SoundObserver newObserver) { observer = newObserver; }
void Vesk_setSoundSilent(bool isSilent) { silent = isSilent; }
