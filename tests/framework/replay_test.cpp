/*
 * Checks the text format of recorded input in both directions, then runs it. The parsing tests
 * give Vesk_parseReplay short texts and look at the script it returns or at the exact error, which
 * starts with the name of whoever asked. The run tests start a replay or a recording and then
 * sample frame by frame, because both number their frames by the calls of Vesk_sampleInput. A
 * recording made on the fake platform is loaded again and has to give the same keys in each frame.
 */
#include "framework/replay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "framework/error.h"
#include "framework/input.h"
#include "tests/support/fake_platform.h"
#include "tests/support/window_environment.h"

namespace {

// Turns the outcome into text that a table can compare. "(accepted)" equals none of the expected
// messages, so a bad line that is let through fails and shows as such.
std::string parseError(const std::string& text) {
    try {
        Vesk_parseReplay(text, "replay.txt", "MOSSFALCON_INPUT");
    } catch (const VeskError& error) {
        return error.what();
    }
    return "(accepted)";
}

TEST(ReplayParseTest, ReadsSeedCommentsAndFrameLines) {
    // One text mixes what the format allows: a comment, an empty line, a line ending in \r\n,
    // blanks before and between tokens, and a frame line without tokens, which means that nothing
    // is held.
    ReplayScript script = Vesk_parseReplay(
        "# a run\n\nseed 4294967295\n30 key=32\r\n33\n  40   key=273 key=32 mouse=1 axis0=-32768 "
        "axis1=32767 button=15 button=0\n",
        "replay.txt", "MOSSFALCON_INPUT");
    ASSERT_TRUE(script.seed.has_value());
    EXPECT_EQ(*script.seed, 4294967295u);
    ASSERT_EQ(script.frames.size(), 3u);
    EXPECT_EQ(script.frames[0].frame, 30u);
    EXPECT_TRUE(script.frames[0].input.keys[32]);
    EXPECT_EQ(script.frames[0].input.keys.count(), 1u);
    EXPECT_EQ(script.frames[1].input, InputSnapshot{});
    const InputSnapshot& last = script.frames[2].input;
    EXPECT_TRUE(last.keys[273] && last.keys[32]);
    EXPECT_EQ(last.mouseButtons, 1);
    EXPECT_EQ(last.axis0, -32768);
    EXPECT_EQ(last.axis1, 32767);
    // Each button has its own bit: 15 gives 0x8000 and 0 gives 0x0001.
    EXPECT_EQ(last.buttons, 0x8001);
    // What the recorder writes reads back the same.
    EXPECT_EQ(Vesk_parseReplay(Vesk_formatReplayLine(40, last), "x", "o").frames[0].input, last);
    EXPECT_TRUE(script.checks.empty());
}

// A run taken over from a watched one says from which frame it is the
// player's own; the line is the recorder's own too.
TEST(ReplayParseTest, APracticeLineGivesTheFrameTakenOverFrom) {
    const ReplayScript script =
        Vesk_parseReplay("seed 3\npractice 1200\n1 key=273\n", "replay.txt", "o");
    EXPECT_EQ(script.practiceFrom, std::optional<uint32_t>(1200));
    EXPECT_EQ(script.seed, std::optional<uint32_t>(3));
    // Without the line the value is empty rather than 0, which is itself a valid frame number.
    EXPECT_EQ(Vesk_parseReplay("seed 3\n1 key=273\n", "replay.txt", "o").practiceFrom,
              std::nullopt);
}

// A run made by a tool names it, spaces inside kept; without the line a file
// reads as before.
TEST(ReplayParseTest, AnAssistedLineNamesTheToolThatMadeTheRun) {
    struct Case {
        const char* text;
        std::optional<std::string> assisted;
    };
    // The second row has blanks around the name, which are cut off, and two spaces inside it,
    // which stay. It also puts the line before the seed, as either order is accepted.
    for (const Case& c : std::vector<Case>{
             {"seed 3\nassisted clear_finder\n1 key=273\n", "clear_finder"},
             {"assisted \t my bot  v2 \t\nseed 3\n1 key=273\n", "my bot  v2"},
             {"seed 3\n1 key=273\n", std::nullopt},
         }) {
        const ReplayScript script = Vesk_parseReplay(c.text, "replay.txt", "o");
        EXPECT_EQ(script.assisted, c.assisted) << c.text;
        EXPECT_EQ(script.seed, std::optional<uint32_t>(3)) << c.text;
        EXPECT_EQ(script.frames.size(), 1u) << c.text;
    }
}

// A check stands after the frame lines up to its frame: the input of frame
// F is read before F's check is taken, so both may name the same frame.
TEST(ReplayParseTest, ReadsChecksInFrameOrderBesideTheInput) {
    const ReplayScript script = Vesk_parseReplay(
        "seed 3\n30 key=32\ncheck 30 0000000000000000\n31\ncheck 60 0123456789abcdef\n"
        "check 120 ffffffffffffffff\r\n121 key=27\n",
        "replay.txt", "MOSSFALCON_INPUT");
    EXPECT_EQ(script.checks, (std::vector<ReplayCheck>{
                                 {30, 0}, {60, 0x0123456789abcdefu}, {120, 0xffffffffffffffffu}}));
    // Checks are kept apart from the input, so the frames listed here are 30, 31 and 121.
    ASSERT_EQ(script.frames.size(), 3u);
    EXPECT_EQ(script.frames[2].frame, 121u);
    // What the recorder writes reads back the same.
    for (const ReplayCheck& check : script.checks) {
        EXPECT_EQ(Vesk_parseReplay(Vesk_formatCheckLine(check), "x", "o").checks,
                  std::vector<ReplayCheck>{check});
    }
    // The digest is padded with zeros to 16 digits, the one length the parser accepts.
    EXPECT_EQ(Vesk_formatCheckLine({60, 0xabc}), "check 60 0000000000000abc");
}

TEST(ReplayParseTest, BadLinesNameTheVariableFileAndLine) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"10\n\n5\n", "MOSSFALCON_INPUT: replay.txt:3: frame numbers must increase"},
        {"10\n10\n", "MOSSFALCON_INPUT: replay.txt:2: frame numbers must increase"},
        {"1 key=323\n",
         "MOSSFALCON_INPUT: replay.txt:1: key must be a number from 0 to 322, not '323'"},
        {"1 key=-1\n",
         "MOSSFALCON_INPUT: replay.txt:1: key must be a number from 0 to 322, not '-1'"},
        {"1 axis0=32768\n",
         "MOSSFALCON_INPUT: replay.txt:1: axis0 must be a number from -32768 to 32767, not "
         "'32768'"},
        {"1 mouse=256\n",
         "MOSSFALCON_INPUT: replay.txt:1: mouse must be a number from 0 to 255, not '256'"},
        {"1 mouse=1 mouse=2\n", "MOSSFALCON_INPUT: replay.txt:1: mouse given twice"},
        {"1 button=16\n",
         "MOSSFALCON_INPUT: replay.txt:1: button must be a number from 0 to 15, not '16'"},
        {"1 jump=1\n", "MOSSFALCON_INPUT: replay.txt:1: unknown token 'jump=1'"},
        {"1 key\n", "MOSSFALCON_INPUT: replay.txt:1: unknown token 'key'"},
        {"1 key=\n", "MOSSFALCON_INPUT: replay.txt:1: key must be a number from 0 to 322, not ''"},
        {"x key=1\n",
         "MOSSFALCON_INPUT: replay.txt:1: frame must be a number from 0 to 4294967295, not 'x'"},
        {"4294967296\n",
         "MOSSFALCON_INPUT: replay.txt:1: frame must be a number from 0 to 4294967295, not "
         "'4294967296'"},
        {"seed 1\nseed 2\n", "MOSSFALCON_INPUT: replay.txt:2: seed given twice"},
        {"1\nseed 2\n", "MOSSFALCON_INPUT: replay.txt:2: seed after the first frame line"},
        {"seed\n", "MOSSFALCON_INPUT: replay.txt:1: seed takes one number"},
        {"seed +5\n",
         "MOSSFALCON_INPUT: replay.txt:1: seed must be a number from 0 to 4294967295, not '+5'"},
        {"check 60\n", "MOSSFALCON_INPUT: replay.txt:1: check takes a frame and a digest"},
        {"check 60 0123456789abcdef 1\n",
         "MOSSFALCON_INPUT: replay.txt:1: check takes a frame and a digest"},
        {"check 0123456789abcdef\n",
         "MOSSFALCON_INPUT: replay.txt:1: check takes a frame and a digest"},
        {"check x 0123456789abcdef\n",
         "MOSSFALCON_INPUT: replay.txt:1: check frame must be a number from 0 to 4294967295, not "
         "'x'"},
        {"check 60 0123456789ABCDEF\n",
         "MOSSFALCON_INPUT: replay.txt:1: check digest must be 16 lowercase hex digits, not "
         "'0123456789ABCDEF'"},
        {"check 60 0123456789abcde\n",
         "MOSSFALCON_INPUT: replay.txt:1: check digest must be 16 lowercase hex digits, not "
         "'0123456789abcde'"},
        {"check 60 0123456789abcdef0\n",
         "MOSSFALCON_INPUT: replay.txt:1: check digest must be 16 lowercase hex digits, not "
         "'0123456789abcdef0'"},
        {"check 60 0123456789abcdeg\n",
         "MOSSFALCON_INPUT: replay.txt:1: check digest must be 16 lowercase hex digits, not "
         "'0123456789abcdeg'"},
        {"check 60 0x23456789abcdef\n",
         "MOSSFALCON_INPUT: replay.txt:1: check digest must be 16 lowercase hex digits, not "
         "'0x23456789abcdef'"},
        {"check 120 0000000000000000\ncheck 60 0000000000000000\n",
         "MOSSFALCON_INPUT: replay.txt:2: check frames must increase"},
        {"check 60 0000000000000000\ncheck 60 0000000000000000\n",
         "MOSSFALCON_INPUT: replay.txt:2: check frames must increase"},
        {"61\ncheck 60 0000000000000000\n",
         "MOSSFALCON_INPUT: replay.txt:2: check of frame 60 after the line of frame 61"},
        {"check 60 0000000000000000\n60\n",
         "MOSSFALCON_INPUT: replay.txt:2: line of frame 60 after the check of frame 60"},
        {"check 60 0000000000000000\nseed 1\n",
         "MOSSFALCON_INPUT: replay.txt:2: seed after the first frame line"},
        {"practice 5\npractice 6\n", "MOSSFALCON_INPUT: replay.txt:2: practice given twice"},
        {"1\npractice 6\n", "MOSSFALCON_INPUT: replay.txt:2: practice after the first frame line"},
        {"practice\n", "MOSSFALCON_INPUT: replay.txt:1: practice takes one frame"},
        {"assisted a\nassisted b\n", "MOSSFALCON_INPUT: replay.txt:2: assisted given twice"},
        {"1\nassisted a\n", "MOSSFALCON_INPUT: replay.txt:2: assisted after the first frame line"},
        {"assisted  \n", "MOSSFALCON_INPUT: replay.txt:1: assisted takes the name of the tool"},
        {"assisted x\x1b[2J\n",
         "MOSSFALCON_INPUT: replay.txt:1: assisted takes printable ASCII characters only"},
        {"assisted " + std::string(65, 'x') + "\n",
         "MOSSFALCON_INPUT: replay.txt:1: assisted takes at most 64 characters"},
        {"practice -1\n",
         "MOSSFALCON_INPUT: replay.txt:1: practice frame must be a number from 0 to 4294967295, "
         "not '-1'"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseError(c.text), c.message) << c.text;
}

TEST(ReplayParseTest, SeedAcceptsTheFullUnsignedRangeOnly) {
    EXPECT_EQ(Vesk_parseSeed("0", "seed"), 0u);
    EXPECT_EQ(Vesk_parseSeed("4294967295", "seed"), 4294967295u);
    // 4294967296 is one above the range, and the twenty nines do not fit 64 bits either, so a
    // number must not wrap into a valid one. An empty text, a minus, a leading space and a
    // trailing letter are refused as well.
    for (const char* bad : {"", "-1", "4294967296", "12a", " 1", "99999999999999999999"}) {
        EXPECT_THROW(Vesk_parseSeed(bad, "seed"), VeskError) << bad;
    }
    try {
        Vesk_parseSeed("x", "who asked");
        FAIL();
    } catch (const VeskError& error) {
        EXPECT_STREQ(error.what(), "who asked: must be a number from 0 to 4294967295, not 'x'");
    }
}

TEST(ReplayParseTest, UnreadableFileNamesWhoAskedAndTheFile) {
    try {
        Vesk_loadReplay("/nonexistent/replay.txt", "who asked");
        FAIL();
    } catch (const VeskError& error) {
        EXPECT_STREQ(error.what(), "who asked: /nonexistent/replay.txt: No such file or directory");
    }
    // On Linux a directory can be opened for reading but not read, so this failure comes at a
    // later step than that of an absent file.
    EXPECT_THROW(Vesk_loadReplay("/tmp", "who asked"), VeskError);
}

class ReplayRunTest : public ::testing::Test {
protected:
    // Runs even when an assertion ended the test early, so that no recording goes on into the next
    // one. It also follows tests that stopped their recording themselves or never started one,
    // which Vesk_stopRecording has to accept.
    void TearDown() override {
        Vesk_stopRecording();
        restorePlatform();
    }
};

TEST_F(ReplayRunTest, EachLineHoldsFromItsFrameUntilTheNext) {
    // Drops what earlier tests left held, so that the pushes at frame 7 are judged by this replay
    // alone.
    Vesk_resetInput();
    Vesk_startReplay(Vesk_parseReplay("3 key=32\n5\n7 key=27 button=0 axis1=-30000\n", "r", "o"));
    // No fake platform is installed in this test: the joystick opened here is the replay's own, so
    // the replay has to be started first.
    Vesk_openJoystick();
    // The sample taken at the end of frame f - 1 is what frame f reads.
    std::string held;
    for (int frame = 1; frame <= 9; ++frame) {
        Vesk_sampleInput();
        held += Vesk_isKeyHeld(32) ? 'S' : Vesk_isKeyHeld(27) ? 'E' : '.';
        if (frame == 7) {
            EXPECT_TRUE(Vesk_isJoyButtonPushed(0));
            // Axis 1 at -30000 lies beyond the stick's threshold on the negative side, which is
            // up.
            EXPECT_TRUE(Vesk_isJoyDirPushed(JOY_UP));
            EXPECT_FALSE(Vesk_isJoyButtonPushed(16)) << "the replayed joystick has 16 buttons";
        }
    }
    EXPECT_EQ(held, "..SS..EEE");
}

TEST_F(ReplayRunTest, RecordingWritesChangesOnlyAndReplaysTheSame) {
    installFakePlatform();
    const std::string file = testDirectoryFile("record.txt");
    Vesk_recordCheck(1, 1);  // not recording: nothing to write to
    EXPECT_FALSE(Vesk_isRecording());
    Vesk_startRecording(file, 1234, "MOSSFALCON_RECORD");
    EXPECT_TRUE(Vesk_isRecording());
    fakePlatform().joystickPresent = true;
    fakePlatform().buttonCount = 4;
    Vesk_openJoystick();
    std::vector<InputSnapshot> sampled;
    // Reads the keys back through the public query. The button and the axis are covered by the
    // text of the recording, compared below.
    auto observe = [&] {
        InputSnapshot s;
        for (int k = 0; k < INPUT_KEY_COUNT; ++k) s.keys[k] = Vesk_isKeyHeld(k);
        return s;
    };
    for (int frame = 1; frame <= 8; ++frame) {
        // Frame 4 repeats frame 3 and frame 8 repeats frame 7, so neither gets a line. Frame 5
        // releases the key and is written as a bare number, and frame 1 is written although
        // nothing is held.
        fakePlatform().keys[32] = frame == 3 || frame == 4;
        fakePlatform().buttons[2] = frame == 6;
        fakePlatform().axes[0] = frame >= 7 ? -30000 : 0;
        Vesk_sampleInput();
        sampled.push_back(observe());
        // The game checks its state after the logic of the frame this sample feeds.
        if (frame == 3 || frame == 5) Vesk_recordCheck(frame, 0xfedcba9876543210u + frame);
    }
    // Stopped before the file is read back, so that the whole recording is in it.
    Vesk_stopRecording();
    EXPECT_FALSE(Vesk_isRecording());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // Each check follows the line of its own frame, the order the parser demands. The digests end
    // in 3213 and 3215 because the frame number was added to a value ending in 3210.
    EXPECT_EQ(text.str(),
              "seed 1234\n1\n3 key=32\ncheck 3 fedcba9876543213\n5\ncheck 5 fedcba9876543215\n"
              "6 button=2\n7 axis0=-30000\n");

    // The checks do not touch what is replayed.
    restorePlatform();
    ReplayScript script = Vesk_loadReplay(file, "MOSSFALCON_INPUT");
    EXPECT_EQ(script.seed, 1234u);
    EXPECT_EQ(script.checks.size(), 2u);
    // The fake was taken away above, so the keys seen from here on come from the replay.
    Vesk_startReplay(script);
    for (int frame = 1; frame <= 8; ++frame) {
        Vesk_sampleInput();
        EXPECT_EQ(observe(), sampled[frame - 1]) << "frame " << frame;
    }
}

TEST_F(ReplayRunTest, UnwritableRecordingNamesWhoAsked) {
    try {
        // The directory does not exist, so the file cannot be created. The error has to come from
        // the start itself, not from the first line written.
        Vesk_startRecording("/nonexistent/record.txt", 1, "MOSSFALCON_RECORD");
        FAIL();
    } catch (const VeskError& error) {
        EXPECT_STREQ(error.what(),
                     "MOSSFALCON_RECORD: /nonexistent/record.txt: No such file or directory");
    }
}

}  // namespace
