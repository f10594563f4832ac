#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/replay/trace.h"
#include "tests/verifier/trace_compare.h"
#include "tests/verifier/verify_command.h"

// The verifier's trace of each committed run against its golden trace in
// tests/golden/, field by field. After an intended change of the rules,
// scripts/update-golden.sh writes them again; read the diff before
// committing it.

namespace {

namespace fs = std::filesystem;

const std::string GOLDEN = MOSSFALCON_GOLDEN_DIR;

// Each golden trace is the trace of replays/NAME.txt.
const char* const GOLDEN_RUNS[] = {
    "clear-seed-7",         // the whole stage to the clear screen
    "game-over-and-again",  // a game lost, the title, a second game
    "stick-button-mouse",   // steering and fire from the stick, a button and the mouse
    "many-mirrors",         // the mirror placed, and refused, again and again
};

class GoldenTraceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenTraceTest, VerifierTraceEqualsTheGoldenOne) {
    const std::string trace = scratchDirectory() + "/trace.jsonl";
    const std::string replay = std::string(MOSSFALCON_REPLAY_DIR) + "/" + GetParam() + ".txt";
    const VerifyResult result = runVerifier({"--trace", trace, replay});
    ASSERT_EQ(result.status, 0) << result.err;
    const Trace expected = readTrace(GOLDEN + "/" + GetParam() + ".jsonl");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(firstTraceMismatch(expected, readTrace(trace)), "")
        << "if the rules were changed on purpose, run scripts/update-golden.sh and read the diff";
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenTraceTest, ::testing::ValuesIn(GOLDEN_RUNS),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

// A golden trace nobody compares guards nothing.
TEST(GoldenTraces, EveryFileIsCompared) {
    std::set<std::string> listed(std::begin(GOLDEN_RUNS), std::end(GOLDEN_RUNS));
    for (const auto& entry : fs::directory_iterator(GOLDEN)) {
        if (entry.path().extension() != ".jsonl") continue;
        EXPECT_TRUE(listed.count(entry.path().stem().string())) << entry.path();
    }
}

// The comparison itself names the first frame and field that differ.
TEST(GoldenTraces, MismatchNamesTheFrameAndTheField) {
    const Trace expected = {nlohmann::json::parse(R"({"frame":0,"ticks":1,"enemies":[{"x":1}]})"),
                            nlohmann::json::parse(R"({"frame":1,"enemies":[{"x":5},{"x":7}]})")};
    Trace actual = expected;
    actual[0]["ticks"] = 99;
    EXPECT_EQ(firstTraceMismatch(expected, actual), "");
    actual[1]["enemies"][1]["x"] = 8;
    EXPECT_EQ(firstTraceMismatch(expected, actual),
              "frame 1, field enemies[1].x: expected 7, got 8");
    actual = expected;
    actual[1]["enemies"].erase(1);
    EXPECT_EQ(firstTraceMismatch(expected, actual),
              "frame 1, field enemies: expected 2 members, got 1");
    actual = expected;
    actual.pop_back();
    EXPECT_EQ(firstTraceMismatch(expected, actual), "expected 2 frames, got 1");
}

}  // namespace
