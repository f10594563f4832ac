#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/verifier/verify_command.h"

// mossfalcon-verify as a player or a server runs it: what it prints for a
// run, and how it refuses what is not one.

namespace {

const std::string REPLAYS = MOSSFALCON_REPLAY_DIR;

std::string writeScratchFile(const std::string& name, const std::string& content) {
    const std::string path = scratchDirectory() + "/" + name;
    std::ofstream(path) << content;
    return path;
}

struct OutcomeCase {
    const char* name;
    std::string file;
    // Worked out from the rules, not from the verifier.
    std::string lines;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class VerifyOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

// On a bare server: no display, no audio driver, no resource/ in reach.
TEST_P(VerifyOutcomeTest, PrintsOneLineForEachGame) {
    const VerifyResult result = runVerifier({GetParam().file}, true);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, GetParam().lines);
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Replays, VerifyOutcomeTest,
    ::testing::Values(
        // The file's own comment says where the clear screen shows; the time
        // is 3271 - 30 delay frames - 30 title frames = 3211 play frames,
        // 53 s and 31 frames = 516 ms.
        OutcomeCase{"Clear", REPLAYS + "/clear-seed-7.txt", "GAME CLEAR 00:53:516 frame 3271\n"},
        // Play starts in frame 30 (Space); the ship steps into lane 1 in frame
        // 40. The gunner placed in play frame 1 fires in frame 2 from x = 611
        // and its bullet steps 26 px every 6 frames: 23 steps reach x = 13 in
        // play frame 2 + 138 = 140, frame 170, 2 s 20 frames = 00:02:333.
        // The game over screen shows 30 frames later, in frame 200. Fire in
        // frame 300 goes to the title, fire in frame 330 starts the second
        // game, which Escape in frame 520 leaves after frame 519 with 189
        // play frames: 3 s 9 frames = 00:03:150.
        OutcomeCase{"GameOverAndAgain", REPLAYS + "/game-over-and-again.txt",
                    "GAME OVER 00:02:333 frame 200\nPLAY 00:03:150 frame 519\n"},
        // Without Escape the run ends at the frame of the last line, and a
        // game never started is on its title.
        OutcomeCase{"TitleOnly", writeScratchFile("title.txt", "seed 1\n0\n25\n"),
                    "TITLE 00:00:000 frame 25\n"},
        // Space held from frame 1: pushed once, so play starts in frame 1 and
        // frame 61 holds 60 play frames.
        OutcomeCase{"UnfinishedPlay", writeScratchFile("play.txt", "seed 1\n1 key=32\n61 key=32\n"),
                    "PLAY 00:01:000 frame 61\n"}));

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string message;  // found in standard error
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class VerifyRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(VerifyRefusalTest, SaysWhyAndFails) {
    const VerifyResult result = runVerifier(GetParam().arguments);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << "nothing is claimed about a run that was not played";
}

const std::string BAD_FRAMES = writeScratchFile("bad.txt", "seed 1\n30 key=32\n\n12 key=32\n");
const std::string BAD_TOKEN = writeScratchFile("token.txt", "# a run\n1 jump=1\n");

INSTANTIATE_TEST_SUITE_P(
    Inputs, VerifyRefusalTest,
    ::testing::Values(
        RefusalCase{"FramesGoingBack", {BAD_FRAMES}, 1,
                    "mossfalcon-verify: " + BAD_FRAMES + ":4: frame numbers must increase"},
        RefusalCase{"UnknownToken", {BAD_TOKEN}, 1,
                    "mossfalcon-verify: " + BAD_TOKEN + ":2: unknown token 'jump=1'"},
        RefusalCase{"MissingFile", {"/nonexistent/run.txt"}, 1,
                    "mossfalcon-verify: /nonexistent/run.txt: No such file or directory"},
        RefusalCase{"Directory", {"/tmp"}, 1, "mossfalcon-verify: /tmp: Is a directory"},
        RefusalCase{"NoFile", {}, 2, "usage: mossfalcon-verify"},
        RefusalCase{"TwoFiles", {BAD_FRAMES, BAD_TOKEN}, 2, "usage: mossfalcon-verify"},
        RefusalCase{"UnknownOption", {"--fast", BAD_FRAMES}, 2, "usage: mossfalcon-verify"},
        RefusalCase{"TraceUnwritable",
                    {"--trace", "/nonexistent/trace.jsonl", REPLAYS + "/clear-seed-7.txt"}, 1,
                    "mossfalcon-verify: /nonexistent/trace.jsonl: No such file or directory"}));

TEST(VerifyCommand, HelpSaysHowToUseIt) {
    const VerifyResult result = runVerifier({"--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* part : {"usage: mossfalcon-verify [--trace OUT] [--seed N] FILE",
                             "GAME CLEAR mm:ss:mmm frame N", "--trace OUT", "Exit status"}) {
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }
}

TEST(VerifyCommand, AFileWithoutSeedSaysWhichSeedItTook) {
    const std::string file = writeScratchFile("noseed.txt", "1 key=32\n10\n");
    const VerifyResult taken = runVerifier({file});
    EXPECT_EQ(taken.status, 0);
    EXPECT_EQ(taken.err, "mossfalcon-verify: " + file + ": no seed line; seed 0 taken\n");
    EXPECT_EQ(taken.out, "PLAY 00:00:150 frame 10\n");
    const VerifyResult given = runVerifier({"--seed", "9", file});
    EXPECT_EQ(given.err, "");
    EXPECT_EQ(given.out, taken.out);
}

}  // namespace
