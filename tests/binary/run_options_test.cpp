#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/binary/game_process.h"
#include "tests/reliability/close_request.h"
#include "tests/replay/trace.h"

namespace {

struct BadValue {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    const char* inputText;  // written to input.txt when not null
    const char* message;
};

void PrintTo(const BadValue& bad, std::ostream* os) { *os << bad.name; }

class RunOptionsTest : public ::testing::TestWithParam<BadValue> {
protected:
    void TearDown() override {
        for (const char* name : {"MOSSFALCON_SEED", "MOSSFALCON_INPUT", "MOSSFALCON_RECORD",
                                 "MOSSFALCON_TRACE", "MOSSFALCON_OUTCOMES", "MOSSFALCON_UNPACED",
                                 "MOSSFALCON_WATCH", "MOSSFALCON_PRACTICE", "MOSSFALCON_RACE"}) {
            unsetenv(name);
        }
    }
};

TEST_P(RunOptionsTest, BadValueEndsTheRunWithAMessageAndWritesNothingElse) {
    const BadValue& bad = GetParam();
    GameProcess game;
    // The run before left its message; this run's replaces it.
    std::ofstream(game.file("run.log")) << "dVesk system quit.\n";
    if (bad.inputText) std::ofstream(game.file("input.txt")) << bad.inputText;
    for (const auto& [name, value] : bad.variables) setenv(name, value, 1);
    game.start();
    EXPECT_EQ(game.waitForExit(20), 0);
    const std::string expected = std::string(bad.message) + "\n";
    EXPECT_EQ(readWholeFile(game.file("run.log")), expected);
    EXPECT_EQ(game.output(), expected);
    EXPECT_FALSE(std::filesystem::exists(game.file("trace.jsonl")));
    EXPECT_FALSE(std::filesystem::exists(game.file("record.txt")));
    EXPECT_FALSE(std::filesystem::exists(game.file("outcomes.jsonl")));
}

INSTANTIATE_TEST_SUITE_P(
    Variables, RunOptionsTest,
    ::testing::Values(
        BadValue{"SeedNotANumber",
                 {{"MOSSFALCON_SEED", "12ab"}},
                 nullptr,
                 "MOSSFALCON_SEED: must be a number from 0 to 4294967295, not '12ab'"},
        BadValue{"SeedTooLarge",
                 {{"MOSSFALCON_SEED", "4294967296"}},
                 nullptr,
                 "MOSSFALCON_SEED: must be a number from 0 to 4294967295, not '4294967296'"},
        BadValue{"InputMissing",
                 {{"MOSSFALCON_INPUT", "none.txt"}},
                 nullptr,
                 "MOSSFALCON_INPUT: none.txt: No such file or directory"},
        BadValue{"InputFramesNotIncreasing",
                 {{"MOSSFALCON_INPUT", "input.txt"}, {"MOSSFALCON_TRACE", "trace.jsonl"}},
                 "# two lines\n30 key=32\n30\n",
                 "MOSSFALCON_INPUT: input.txt:3: frame numbers must increase"},
        BadValue{"InputUnknownToken",
                 {{"MOSSFALCON_INPUT", "input.txt"}},
                 "30 key=32 jump\n",
                 "MOSSFALCON_INPUT: input.txt:1: unknown token 'jump'"},
        BadValue{"RecordUnwritable",
                 {{"MOSSFALCON_RECORD", "no/record.txt"}, {"MOSSFALCON_TRACE", "trace.jsonl"}},
                 nullptr,
                 "MOSSFALCON_RECORD: no/record.txt: No such file or directory"},
        BadValue{"TraceUnwritable",
                 {{"MOSSFALCON_TRACE", "no/trace.jsonl"}, {"MOSSFALCON_RECORD", "record.txt"}},
                 nullptr,
                 "MOSSFALCON_TRACE: no/trace.jsonl: No such file or directory"},
        BadValue{"OutcomesUnwritable",
                 {{"MOSSFALCON_OUTCOMES", "no/outcomes.jsonl"}, {"MOSSFALCON_TRACE", "trace.jsonl"}},
                 nullptr,
                 "MOSSFALCON_OUTCOMES: no/outcomes.jsonl: No such file or directory"},
        BadValue{"RecordUnwritableAfterOutcomes",
                 {{"MOSSFALCON_OUTCOMES", "outcomes.jsonl"}, {"MOSSFALCON_RECORD", "no/record.txt"}},
                 nullptr,
                 "MOSSFALCON_RECORD: no/record.txt: No such file or directory"},
        BadValue{"TraceEmptyName",
                 {{"MOSSFALCON_TRACE", ""}},
                 nullptr,
                 "MOSSFALCON_TRACE: empty file name"},
        BadValue{"UnpacedNotZeroOrOne",
                 {{"MOSSFALCON_INPUT", "input.txt"},
                  {"MOSSFALCON_TRACE", "trace.jsonl"},
                  {"MOSSFALCON_RECORD", "record.txt"},
                  {"MOSSFALCON_UNPACED", "yes"}},
                 "30 key=32\n",
                 "MOSSFALCON_UNPACED: must be 0 or 1, not 'yes'"},
        BadValue{"UnpacedEmpty",
                 {{"MOSSFALCON_UNPACED", ""}},
                 nullptr,
                 "MOSSFALCON_UNPACED: must be 0 or 1, not ''"},
        BadValue{"WatchNotZeroOrOne",
                 {{"MOSSFALCON_INPUT", "input.txt"}, {"MOSSFALCON_WATCH", "yes"}},
                 "30 key=32\n",
                 "MOSSFALCON_WATCH: must be 0 or 1, not 'yes'"},
        BadValue{"WatchWithoutARun",
                 {{"MOSSFALCON_WATCH", "1"}, {"MOSSFALCON_TRACE", "trace.jsonl"}},
                 nullptr,
                 "MOSSFALCON_WATCH: there is no run to watch: MOSSFALCON_INPUT names none"},
        // A viewer plays frames again and out of order: no recording of it
        // could be a run.
        BadValue{"WatchedAndRecorded",
                 {{"MOSSFALCON_INPUT", "input.txt"},
                  {"MOSSFALCON_WATCH", "1"},
                  {"MOSSFALCON_RECORD", "record.txt"}},
                 "30 key=32\n",
                 "MOSSFALCON_RECORD: a watched run is not recorded; MOSSFALCON_PRACTICE records a "
                 "take-over"},
        BadValue{"PracticeEmptyName",
                 {{"MOSSFALCON_INPUT", "input.txt"},
                  {"MOSSFALCON_WATCH", "1"},
                  {"MOSSFALCON_PRACTICE", ""}},
                 "30 key=32\n",
                 "MOSSFALCON_PRACTICE: empty file name"},
        BadValue{"RaceEmptyName",
                 {{"MOSSFALCON_RACE", ""}, {"MOSSFALCON_TRACE", "trace.jsonl"}},
                 nullptr,
                 "MOSSFALCON_RACE: empty file name"}),
    [](const ::testing::TestParamInfo<BadValue>& info) { return std::string(info.param.name); });

// The game's pace, one frame each 16 ms; a replay asked to run unpaced
// does not wait at all. Read from the trace's "ticks", SDL's milliseconds as
// each frame's line is written: a paced frame's wait ends no sooner than
// 16 ms after the one before's, and each line follows a wait, so N paced
// frames span at least 16 * (N - 1) ms however busy the machine is.
constexpr long FRAME_MS = 16;
constexpr const char* PACING_REPLAY = MOSSFALCON_REPLAY_DIR "/stick-button-mouse.txt";
constexpr size_t PACING_REPLAY_FRAMES = 140;  // its Escape is read in frame 140
constexpr size_t BY_HAND_FRAMES = 60;

// Waits until the run's trace holds the given number of frames; false when
// it does not within the time.
bool waitForFrames(const GameProcess& game, size_t frames, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string trace = readWholeFile(game.file("trace.jsonl"));
        if (static_cast<size_t>(std::count(trace.begin(), trace.end(), '\n')) >= frames) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct PacingCase {
    const char* name;
    bool replay;          // PACING_REPLAY as input, or none: play by hand
    const char* unpaced;  // MOSSFALCON_UNPACED, or nullptr to leave it unset
    bool paced;
};

void PrintTo(const PacingCase& pacing, std::ostream* os) { *os << pacing.name; }

class PacingTest : public ::testing::TestWithParam<PacingCase> {};

TEST_P(PacingTest, OnlyAnUnpacedReplaySkipsTheFrameWait) {
    const PacingCase& pacing = GetParam();
    // Unset must mean unset, whatever this test was started with.
    unsetenv("MOSSFALCON_UNPACED");
    GameProcess game;
    if (pacing.replay) game.setEnvironment("MOSSFALCON_INPUT", PACING_REPLAY);
    if (pacing.unpaced) game.setEnvironment("MOSSFALCON_UNPACED", pacing.unpaced);
    game.setEnvironment("MOSSFALCON_TRACE", "trace.jsonl");
    game.start();
    if (!pacing.replay) {
        // Nothing but the player ends play by hand: here a close request,
        // after a second of play and once there are frames enough to tell
        // their pace. Unpaced, that second would hold hundreds of frames,
        // the first one's slow start a small part of it.
        ASSERT_TRUE(game.waitForWindow(30))
            << std::ranges::count(readWholeFile(game.file("trace.jsonl")), '\n')
            << " frames traced without a window found";
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(waitForFrames(game, BY_HAND_FRAMES, 60));
        ASSERT_EQ(sendCloseRequest(game.window(), false), "");
    }
    ASSERT_EQ(game.waitForExit(30), 0);
    EXPECT_EQ(game.output(), "dVesk system quit.\n");

    const Trace trace = readTrace(game.file("trace.jsonl"));
    if (pacing.replay) {
        ASSERT_EQ(trace.size(), PACING_REPLAY_FRAMES);
    } else {
        ASSERT_GE(trace.size(), BY_HAND_FRAMES);
    }
    std::vector<long> ticks;
    for (const nlohmann::json& frame : trace) ticks.push_back(frame["ticks"]);
    const long span = ticks.back() - ticks.front();
    if (pacing.paced) {
        EXPECT_GE(span, FRAME_MS * static_cast<long>(ticks.size() - 1))
            << ticks.size() << " frames";
    } else {
        // A busy machine stretches unpaced frames, some past 16 ms, but not
        // all: the quickest tenth came 2 to 6 ms apart here with four busy
        // processes on the two cores, and 9 ms apart under the sanitizers
        // on a slow day, while the whole run's span could pass 16 ms a
        // frame. A paced frame waits out its 16 ms between two samples of
        // the clock taken at the same step of the loop, so not one in ten
        // comes within three quarters of that.
        std::vector<long> gaps;
        for (size_t i = 1; i < ticks.size(); ++i) gaps.push_back(ticks[i] - ticks[i - 1]);
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 10, gaps.end());
        EXPECT_LT(gaps[gaps.size() / 10], FRAME_MS * 3 / 4) << span << " ms in all";
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, PacingTest,
                         ::testing::Values(PacingCase{"ReplayUnpaced", true, "1", false},
                                           PacingCase{"ReplayPacedByDefault", true, nullptr, true},
                                           PacingCase{"ReplayUnpacedZero", true, "0", true},
                                           PacingCase{"ByHandIgnoresUnpaced", false, "1", true}),
                         [](const ::testing::TestParamInfo<PacingCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
