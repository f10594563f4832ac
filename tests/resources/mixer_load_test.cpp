// The mixer the game uses must take every sound as committed.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "resource_readers.h"

namespace {

const std::filesystem::path SOUNDS = std::filesystem::path(RESOURCE_DIR) / "sound";

class Mixer : public testing::Test {
protected:
    // Opens the audio device once for the whole suite, so both tests share it. SDL's audio must be
    // up before the mixer opens.
    static void SetUpTestSuite() {
        // The final 0 leaves a driver already set in the environment alone; otherwise the dummy
        // one needs no sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        SDL_Quit();
    }
};

TEST_F(Mixer, LoadsEachEffectWholeAtTheOutputFormat) {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Asks what was really opened, since the device may differ from the request and the mixer
    // converts chunks to it.
    ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
    for (const char* name : {"falcon.wav", "damage.wav", "destroy1.wav"}) {
        const auto wav = resources::parseWav(resources::readFile(SOUNDS / name));
        Mix_Chunk* chunk = Mix_LoadWAV((SOUNDS / name).c_str());
        ASSERT_NE(chunk, nullptr) << name << ": " << Mix_GetError();
        // Converted to the device's rate and channels, the length must survive.
        const double expected = wav.seconds() * rate * channels * (format & 0xff) / 8;
        // The format's low byte is its bits per sample: one second at 44100 Hz, 2 channels and 16
        // bits makes 176400 bytes. One percent allows for rounding in the conversion.
        EXPECT_NEAR(double(chunk->alen), expected, expected * 0.01) << name;
        Mix_FreeChunk(chunk);
    }
}

TEST_F(Mixer, OpensAndStartsEachTrackAsOggMusic) {
    for (const char* name : {"bgm1.ogg", "bgm2.ogg", "bgm3.ogg"}) {
        Mix_Music* music = Mix_LoadMUS((SOUNDS / name).c_str());
        ASSERT_NE(music, nullptr) << name << ": " << Mix_GetError();
        EXPECT_EQ(Mix_GetMusicType(music), MUS_OGG) << name;
        EXPECT_EQ(Mix_PlayMusic(music, 0), 0) << name << ": " << Mix_GetError();
        EXPECT_EQ(Mix_PlayingMusic(), 1) << name;
        // Stopped before it is freed, so the next track starts with nothing playing.
        Mix_HaltMusic();
        Mix_FreeMusic(music);
    }
}

}  // namespace
