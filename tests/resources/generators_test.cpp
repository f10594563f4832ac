// The generators in tools/ must still produce what is committed, so an edit
// to a table or a synth that isn't followed by a regeneration is caught.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "resource_readers.h"

namespace {

using namespace resources;

const std::filesystem::path RESOURCES = RESOURCE_DIR;

// Gives each test its own output folder under the system's temporary directory, removed before and
// after, and a way to run a tool that writes into it.
class Generators : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process id keep tests apart when they run at the same time.
        out = std::filesystem::temp_directory_path() /
              ("mossfalcon-" + std::string(test->name()) + "-" + std::to_string(getpid()));
        // A folder left by an earlier process with the same id would let old files pass for new
        // ones.
        std::filesystem::remove_all(out);
    }
    void TearDown() override { std::filesystem::remove_all(out); }

    // The shell command quotes the tool and the folder, but extra goes in as it stands. The result
    // is 0 when the tool ran and succeeded.
    int run(const char* tool, const std::string& extra = {}) {
        const std::string command =
            std::string("\"") + tool + "\" \"" + out.string() + "\"" + extra + " >/dev/null";
        return std::system(command.c_str());
    }

    std::filesystem::path out;
};

TEST_F(Generators, RemakeTheFontIconAndEffectsByteForByte) {
    ASSERT_EQ(run(FONT_MAKER), 0);
    ASSERT_EQ(run(ICON_MAKER), 0);
    ASSERT_EQ(run(SOUND_MAKER), 0);
    for (const char* file : {"font/font.bmp", "vesk.bmp", "sound/falcon.wav", "sound/damage.wav",
                             "sound/destroy1.wav"}) {
        ASSERT_TRUE(std::filesystem::exists(out / file)) << file;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
        EXPECT_TRUE(readFile(out / file) == readFile(RESOURCES / file))
            << file << " differs from the committed copy: run tools/make_resources.sh";
    }
}

// Rendering all three tracks takes a few seconds; encoding is left to
// make_resources.sh, so this compares the render with the committed Ogg.
TEST_F(Generators, RenderEachTrackAsLongAsItsCommittedOgg) {
    ASSERT_EQ(run(MUSIC_MAKER), 0);
    for (const char* track : {"bgm1", "bgm2", "bgm3"}) {
        const Wav wav = parseWav(readFile(out / (std::string(track) + ".wav")));
        const OggVorbis ogg =
            parseOggVorbis(readFile(RESOURCES / "sound" / (std::string(track) + ".ogg")));
        EXPECT_EQ(wav.sampleRate, 44100) << track;
        EXPECT_EQ(wav.bitsPerSample, 16) << track;
        EXPECT_GE(wav.seconds(), 180.0) << track;
        // A twentieth of a second is 2205 samples at 44100 Hz.
        EXPECT_NEAR(wav.seconds(), ogg.seconds(), 0.05)
            << track << ": the score changed, re-encode";
        // The limit is 29490.3, so the highest peak that passes is 29490.
        EXPECT_LT(wav.peak(), 32767 * 0.9) << track;
    }
}

TEST_F(Generators, MusicKeepsOnlyTheFirstSecondsWhenAsked) {
    // The leading space matters: run() appends this straight after the folder's closing quote.
    ASSERT_EQ(run(MUSIC_MAKER, " --seconds 2.5"), 0);
    for (const char* track : {"bgm1", "bgm2", "bgm3"})
        EXPECT_NEAR(parseWav(readFile(out / (std::string(track) + ".wav"))).seconds(), 2.5, 0.001)
            << track;
}

TEST_F(Generators, FailWithoutAnOutputDirectory) {
    for (const char* tool : {FONT_MAKER, ICON_MAKER, SOUND_MAKER, MUSIC_MAKER}) {
        // No folder is passed, and the tool's complaint is dropped because a failure is what the
        // test wants.
        const std::string command = std::string("\"") + tool + "\" 2>/dev/null";
        EXPECT_NE(std::system(command.c_str()), 0) << tool;
    }
}

}  // namespace
