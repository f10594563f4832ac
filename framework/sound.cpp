#include "framework/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <map>
#include <string>

#include "framework/error.h"

namespace {

std::map<std::string, Mix_Chunk*> soundTable;
Mix_Music* currentMusic = nullptr;
SoundObserver observer = nullptr;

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
    if (observer) observer(false, key);
    // No free channel just means the sound is not heard.
    Mix_PlayChannelTimed(channel, entry->second, loops, -1);
}

void Vesk_haltWAV(int channel) { Mix_HaltChannel(channel); }

void Vesk_disposeWAV(const std::string& key) {
    if (key.empty()) {
        for (auto& [name, chunk] : soundTable) Mix_FreeChunk(chunk);
        soundTable.clear();
        return;
    }
    auto entry = soundTable.find(key);
    if (entry == soundTable.end()) throw VeskError("Vesk_disposeWAV: Has not exist key: " + key);
    Mix_FreeChunk(entry->second);
    soundTable.erase(entry);
}

void Vesk_playBgm(const std::string& file, int loops, int fadeInMs) {
    if (observer) observer(true, "play " + file);
    if (currentMusic) freeCurrentMusic();
    currentMusic = Mix_LoadMUS(file.c_str());
    if (!currentMusic) throw VeskError(std::string("Vesk_playBgm: ") + SDL_GetError());
    int result = fadeInMs > 0 ? Mix_FadeInMusic(currentMusic, loops, fadeInMs)
                              : Mix_PlayMusic(currentMusic, loops);
    // The music stays loaded (and silent): it is freed by the next play or at shutdown.
    if (result != 0) throw VeskError(std::string("Vesk_playBgm: ") + SDL_GetError());
}

void Vesk_stopBgm(int fadeOutMs) {
    if (observer) observer(true, "stop " + std::to_string(fadeOutMs));
    if (!currentMusic) return;
    if (fadeOutMs > 0) {
        // The faded music stays the current music until it is replaced.
        Mix_FadeOutMusic(fadeOutMs);
    } else {
        freeCurrentMusic();
    }
}

void Vesk_releaseBgm() {
    Mix_HaltMusic();
    if (currentMusic) freeCurrentMusic();
}

bool Vesk_hasWAV(const std::string& key) { return soundTable.count(key) != 0; }
bool Vesk_hasBgm() { return currentMusic != nullptr; }

void Vesk_setSoundObserver(SoundObserver newObserver) { observer = newObserver; }
