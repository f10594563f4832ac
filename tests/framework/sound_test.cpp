/*
 * Drives the sound and music functions with sound files and reads the outcome back from their own
 * queries, from VeskError texts and from SDL_mixer's playing and fading state. Sounds live under
 * keys while there is one current music, and both outlast a test, so the fixture clears up after
 * each case. Steps within a case build on each other, so their order matters.
 */
#include "framework/window/window.h"
#include "framework/sound.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "framework/error.h"

namespace {

// Takes a plain function pointer, so only lambdas without captures fit. The fallback text differs
// from the expected messages, so a call that throws nothing fails the comparison.
std::string messageOf(void (*call)()) {
    try {
        call();
    } catch (const VeskError& error) {
        return error.what();
    }
    return "(nothing raised)";
}

class SoundTest : public ::testing::Test {
protected:
    void TearDown() override {
        Vesk_disposeWAV("");
        Vesk_stopBgm(0);
    }
};

TEST_F(SoundTest, ErrorTextsNameTheKeyOrFile) {
    EXPECT_EQ(messageOf([] { Vesk_playWAV("nothing", 0, -1); }),
              "Vesk_playWAV: Has not exist key: nothing");
    EXPECT_EQ(messageOf([] { Vesk_disposeWAV("nothing"); }),
              "Vesk_disposeWAV: Has not exist key: nothing");
    std::string load = messageOf([] { Vesk_loadWAV("k", "resource/sound/none.wav"); });
    EXPECT_EQ(load.rfind("Vesk_loadWAV: ", 0), 0u) << load;
    EXPECT_TRUE(load.ends_with("(resource/sound/none.wav)")) << load;
    // Prefix and file are already matched at both ends, so a greater length proves that at least
    // one character stands between them.
    EXPECT_GT(load.size(), std::string("Vesk_loadWAV: (resource/sound/none.wav)").size())
        << "the platform's text stands between prefix and file";
    EXPECT_FALSE(Vesk_hasWAV("k"));
    EXPECT_NO_THROW(Vesk_disposeWAV(""));
}

TEST_F(SoundTest, LoadingUnderAnExistingKeyReplacesTheSound) {
    Vesk_loadWAV("k", "resource/sound/falcon.wav");
    Vesk_loadWAV("k", "resource/sound/damage.wav");
    EXPECT_TRUE(Vesk_hasWAV("k"));
    EXPECT_NO_THROW(Vesk_playWAV("k", 0, -1));
    // A failed reload leaves no sound under the key: the old one went first.
    EXPECT_THROW(Vesk_loadWAV("k", "resource/sound/none.wav"), VeskError);
    EXPECT_FALSE(Vesk_hasWAV("k"));
}

TEST_F(SoundTest, HaltThenPlayRestartsChannelSeven) {
    Vesk_loadWAV("destroy1", "resource/sound/destroy1.wav");
    Vesk_playWAV("destroy1", 0, 7);
    EXPECT_EQ(Mix_Playing(7), 1);
    Vesk_haltWAV(7);
    EXPECT_EQ(Mix_Playing(7), 0);
    Vesk_playWAV("destroy1", 0, 7);
    EXPECT_EQ(Mix_Playing(7), 1);
    Vesk_haltWAV(-1);
    // With -1 SDL_mixer counts the playing channels, so 0 means the halt reached all of them.
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SoundTest, MusicReplaceFadeAndStop) {
    EXPECT_NO_THROW(Vesk_stopBgm(0));
    EXPECT_NO_THROW(Vesk_stopBgm(2000));

    std::string missing = messageOf([] { Vesk_playBgm("resource/sound/none.ogg", 0, 0); });
    EXPECT_EQ(missing.rfind("Vesk_playBgm: ", 0), 0u) << missing;
    // The prefix is 14 characters long, so some reason must follow it.
    EXPECT_GT(missing.size(), 14u);
    EXPECT_FALSE(Vesk_hasBgm());

    Vesk_playBgm("resource/sound/bgm1.ogg", 0, 0);
    EXPECT_TRUE(Vesk_hasBgm());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    Vesk_stopBgm(2000);
    EXPECT_TRUE(Vesk_hasBgm()) << "a fading music stays the current music";
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_OUT);

    // Starts while bgm1 is still fading out; the fading state must switch to the new music's
    // fade-in.
    Vesk_playBgm("resource/sound/bgm2.ogg", 0, 500);
    EXPECT_EQ(Mix_FadingMusic(), MIX_FADING_IN);
    Vesk_stopBgm(0);
    EXPECT_FALSE(Vesk_hasBgm());
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    // A failed load after a playing music leaves none at all.
    Vesk_playBgm("resource/sound/bgm3.ogg", 0, 0);
    EXPECT_THROW(Vesk_playBgm("resource/sound/none.ogg", 0, 0), VeskError);
    EXPECT_FALSE(Vesk_hasBgm());
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

}  // namespace
