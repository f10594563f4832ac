#include "framework/window/mixer_sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "framework/error.h"

namespace {

Mix_Music* currentMusic = nullptr;

void freeCurrentMusic() {
    Mix_HaltMusic();
    Mix_FreeMusic(currentMusic);
    currentMusic = nullptr;
}

void* loadSound(const char* file) { return Mix_LoadWAV_RW(SDL_RWFromFile(file, "rb"), 1); }

void playSound(void* sound, int loops, int channel) {
    // No free channel just means the sound is not heard.
    Mix_PlayChannelTimed(channel, static_cast<Mix_Chunk*>(sound), loops, -1);
}

void haltChannel(int channel) { Mix_HaltChannel(channel); }

void freeSound(void* sound) { Mix_FreeChunk(static_cast<Mix_Chunk*>(sound)); }

bool playMusic(const char* file, int loops, int fadeInMs) {
    if (currentMusic) freeCurrentMusic();
    currentMusic = Mix_LoadMUS(file);
    if (!currentMusic) return false;
    // A music that fails to start stays loaded (and silent): it is freed by
    // the next play or at shutdown.
    return (fadeInMs > 0 ? Mix_FadeInMusic(currentMusic, loops, fadeInMs)
                         : Mix_PlayMusic(currentMusic, loops)) == 0;
}

void stopMusic(int fadeOutMs) {
    if (!currentMusic) return;
    if (fadeOutMs > 0) {
        // The faded music stays the current music until it is replaced.
        Mix_FadeOutMusic(fadeOutMs);
    } else {
        freeCurrentMusic();
    }
}

void releaseMusic() {
    Mix_HaltMusic();
    if (currentMusic) freeCurrentMusic();
}

bool hasMusic() { return currentMusic != nullptr; }

}  // namespace

void Vesk_openAudio() {
    if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 8192) < 0) {
        throw VeskError(std::string("Vesk_init: ") + SDL_GetError());
    }
}

void Vesk_closeAudio() { Mix_CloseAudio(); }

void Vesk_useMixer(VeskPlatform& platform) {
    platform.loadSound = loadSound;
    platform.playSound = playSound;
    platform.haltChannel = haltChannel;
    platform.freeSound = freeSound;
    platform.playMusic = playMusic;
    platform.stopMusic = stopMusic;
    platform.releaseMusic = releaseMusic;
    platform.hasMusic = hasMusic;
}
