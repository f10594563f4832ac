#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/binary/game_process.h"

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
        for (const char* name :
             {"MOSSFALCON_SEED", "MOSSFALCON_INPUT", "MOSSFALCON_RECORD", "MOSSFALCON_TRACE"}) {
            unsetenv(name);
        }
    }
};

TEST_P(RunOptionsTest, BadValueEndsTheRunWithAMessageAndWritesNothingElse) {
    const BadValue& bad = GetParam();
    GameProcess game;
    if (bad.inputText) std::ofstream(game.file("input.txt")) << bad.inputText;
    for (const auto& [name, value] : bad.variables) setenv(name, value, 1);
    game.start();
    EXPECT_EQ(game.waitForExit(20), 0);
    const std::string expected = std::string(bad.message) + "\n";
    EXPECT_EQ(readWholeFile(game.file("run.log")), expected);
    EXPECT_EQ(game.output(), expected);
    EXPECT_FALSE(std::filesystem::exists(game.file("trace.jsonl")));
    EXPECT_FALSE(std::filesystem::exists(game.file("record.txt")));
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
        BadValue{"TraceEmptyName",
                 {{"MOSSFALCON_TRACE", ""}},
                 nullptr,
                 "MOSSFALCON_TRACE: empty file name"}),
    [](const ::testing::TestParamInfo<BadValue>& info) { return std::string(info.param.name); });

}  // namespace
