#include "tests/verifier/verify_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// mossfalcon-verify as a player or a server runs it: what it prints for a
// run, and how it refuses what is not one.

namespace {

const std::string REPLAYS = MOSSFALCON_REPLAY_DIR;
// replays/game-over-and-again.txt as the game recorded it, with its checks.
const std::string CHECKED = std::string(MOSSFALCON_CHECKED_DIR) + "/game-over-and-again.txt";

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string writeScratchFile(const std::string& name, const std::string& content) {
    const std::string path = scratchDirectory() + "/" + name;
    std::ofstream(path) << content;
    return path;
}

// The committed clear as though it had been watched up to frame 600 and
// taken over there: the input is the same, so the games are too.
std::string practiceClear() {
    std::string text = readText(REPLAYS + "/clear-seed-7.txt");
    text.replace(text.find("seed 7\n"), 7, "seed 7\npractice 600\n");
    return writeScratchFile("practice.txt", text);
}
const std::string PRACTICE = practiceClear();

// The committed clear as the clear finder writes its runs now, naming itself.
std::string assistedClear() {
    std::string text = readText(REPLAYS + "/clear-seed-7.txt");
    text.replace(text.find("seed 7\n"), 7, "seed 7\nassisted clear_finder\n");
    return writeScratchFile("assisted.txt", text);
}
const std::string ASSISTED = assistedClear();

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
        // Practice is said before the games, which are the clear's own.
        OutcomeCase{"Practice", PRACTICE,
                    "PRACTICE from frame 600\nGAME CLEAR 00:53:516 frame 3271\n"},
        // The tool is said first, and the games are the clear's own.
        OutcomeCase{"Assisted", ASSISTED,
                    "ASSISTED clear_finder\nGAME CLEAR 00:53:516 frame 3271\n"},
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
        // The same run recorded by the game, a check every 60 frames: each
        // agrees, and the run is the same.
        OutcomeCase{"GameOverAndAgainChecked", CHECKED,
                    "GAME OVER 00:02:333 frame 200\nPLAY 00:03:150 frame 519\n"},
        // Without Escape the run ends at the frame of the last line, and a
        // game never started is on its title.
        OutcomeCase{"TitleOnly", writeScratchFile("title.txt", "seed 1\n0\n25\n"),
                    "TITLE 00:00:000 frame 25\n"},
        // Space held from frame 1: pushed once, so play starts in frame 1 and
        // frame 61 holds 60 play frames.
        OutcomeCase{"UnfinishedPlay", writeScratchFile("play.txt", "seed 1\n1 key=32\n61 key=32\n"),
                    "PLAY 00:01:000 frame 61\n"}));

// The same games for a program: one object a line, the time also as
// milliseconds and as play frames (worked out above: 3211, 140 and 189
// frames), and practice as an object of its own before them.
TEST(VerifyCommand, JsonGivesOneObjectPerGame) {
    struct JsonCase {
        std::string file;
        std::vector<nlohmann::json> objects;
    };
    const JsonCase cases[] = {
        {REPLAYS + "/clear-seed-7.txt",
         {{{"result", "GAME CLEAR"},
           {"time", "00:53:516"},
           {"ms", 53516},
           {"playTime", 3211},
           {"frame", 3271}}}},
        {CHECKED,
         {{{"result", "GAME OVER"},
           {"time", "00:02:333"},
           {"ms", 2333},
           {"playTime", 140},
           {"frame", 200}},
          {{"result", "PLAY"},
           {"time", "00:03:150"},
           {"ms", 3150},
           {"playTime", 189},
           {"frame", 519}}}},
        {ASSISTED,
         {{{"assisted", "clear_finder"}},
          {{"result", "GAME CLEAR"},
           {"time", "00:53:516"},
           {"ms", 53516},
           {"playTime", 3211},
           {"frame", 3271}}}},
        {PRACTICE,
         {{{"practice", {{"from", 600}}}},
          {{"result", "GAME CLEAR"},
           {"time", "00:53:516"},
           {"ms", 53516},
           {"playTime", 3211},
           {"frame", 3271}}}},
    };
    for (const JsonCase& c : cases) {
        const VerifyResult result = runVerifier({"--json", c.file}, true);
        EXPECT_EQ(result.status, 0) << result.err;
        std::istringstream lines(result.out);
        std::vector<nlohmann::json> objects;
        for (std::string line; std::getline(lines, line);)
            objects.push_back(nlohmann::json::parse(line));
        EXPECT_EQ(objects, c.objects) << c.file;
    }
}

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
        RefusalCase{"FramesGoingBack",
                    {BAD_FRAMES},
                    1,
                    "mossfalcon-verify: " + BAD_FRAMES + ":4: frame numbers must increase"},
        RefusalCase{"UnknownToken",
                    {BAD_TOKEN},
                    1,
                    "mossfalcon-verify: " + BAD_TOKEN + ":2: unknown token 'jump=1'"},
        RefusalCase{"MissingFile",
                    {"/nonexistent/run.txt"},
                    1,
                    "mossfalcon-verify: /nonexistent/run.txt: No such file or directory"},
        RefusalCase{"Directory", {"/tmp"}, 1, "mossfalcon-verify: /tmp: Is a directory"},
        RefusalCase{"NoFile", {}, 2, "usage: mossfalcon-verify"},
        RefusalCase{"TwoFiles", {BAD_FRAMES, BAD_TOKEN}, 2, "usage: mossfalcon-verify"},
        RefusalCase{"UnknownOption", {"--fast", BAD_FRAMES}, 2, "usage: mossfalcon-verify"},
        RefusalCase{"BadSeed",
                    {"--seed", "x", REPLAYS + "/game-over-and-again.txt"},
                    1,
                    "mossfalcon-verify: --seed: must be a number from 0 to 4294967295, not 'x'"},
        RefusalCase{"BadCheck",
                    {writeScratchFile("check.txt", "seed 1\n1\ncheck 60 ABC\n")},
                    1,
                    "check.txt:3: check digest must be 16 lowercase hex digits, not 'ABC'"},
        RefusalCase{"TraceUnwritable",
                    {"--trace", "/nonexistent/trace.jsonl", REPLAYS + "/clear-seed-7.txt"},
                    1,
                    "mossfalcon-verify: /nonexistent/trace.jsonl: No such file or directory"}));

TEST(VerifyCommand, HelpSaysHowToUseIt) {
    const VerifyResult result = runVerifier({"--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* part :
         {"usage: mossfalcon-verify [--json] [--splits] [--trace OUT] [--seed N] FILE", "--splits",
          "GAME CLEAR mm:ss:mmm frame N", "PRACTICE from frame N", "--json", "--trace OUT",
          "Exit status", "check FRAME DIGEST", "3 when a check differs"}) {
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

// ---- recordings that carry checks -----------------------------------------

struct MismatchCase {
    const char* name;
    std::string from, to;  // one edit of the checked recording
    // The first check that must differ, and the one before it, worked out
    // from the rules.
    std::string message;
    int check;
    std::optional<int> lastMatched;
};

void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.name; }

class VerifyMismatchTest : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(VerifyMismatchTest, NamesTheFirstCheckThatDiffersAndClaimsNothing) {
    std::string text = readText(CHECKED);
    const size_t at = text.find(GetParam().from);
    ASSERT_NE(at, std::string::npos) << GetParam().from;
    text.replace(at, GetParam().from.size(), GetParam().to);
    const std::string file = writeScratchFile("edited.txt", text);
    const VerifyResult result = runVerifier({file}, true);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "") << "no outcome for a run that is not the game's";
    EXPECT_EQ(result.err, "mossfalcon-verify: " + file +
                              ": the run does not match the game: the check at frame " +
                              GetParam().message + "\n");

    const VerifyResult json = runVerifier({"--json", file}, true);
    EXPECT_EQ(json.status, 3);
    const int from = GetParam().lastMatched ? *GetParam().lastMatched + 1 : 0;
    const nlohmann::json lastMatched =
        GetParam().lastMatched ? nlohmann::json(*GetParam().lastMatched) : nlohmann::json();
    EXPECT_EQ(nlohmann::json::parse(json.out), (nlohmann::json{{"mismatch",
                                                                {{"check", GetParam().check},
                                                                 {"lastMatched", lastMatched},
                                                                 {"from", from},
                                                                 {"to", GetParam().check}}}}));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, VerifyMismatchTest,
    ::testing::Values(
        // A digest changed by hand is wrong where it stands; the one before agrees.
        MismatchCase{"DigestEdited", "check 240 0dfc219022c1ffb7\n", "check 240 0dfc219022c1ffb6\n",
                     "240 differs; the last check that matched was at frame 180, so the two "
                     "part in frames 181 to 240",
                     240, 180},
        // Space three frames early starts play in frame 27, not 30: by frame
        // 60 the play timer has counted three frames more.
        MismatchCase{"PlayStartedEarly", "\n30 key=32\n", "\n27 key=32\n",
                     "60 differs; no check came before it, so the two part in frames 0 to 60", 60,
                     std::nullopt},
        // The second game starts in frame 327, not 330: everything up to
        // the check at 300 is as recorded, the timer at 360 is not.
        MismatchCase{"SecondGameStartedEarly", "\n330 key=32\n", "\n327 key=32\n",
                     "360 differs; the last check that matched was at frame 300, so the two "
                     "part in frames 301 to 360",
                     360, 300},
        // Fire in frame 397, not 400: the mirror is placed three frames
        // early, and at 420 its life (60, one less a frame, and nothing else
        // ends a mirror) is three frames shorter.
        MismatchCase{"MirrorPlacedEarly", "\n400 key=122\n", "\n397 key=122\n",
                     "420 differs; the last check that matched was at frame 360, so the two "
                     "part in frames 361 to 420",
                     420, 360}));

// The run ends at the Escape in frame 520; what comes after it was never
// played, so it is not compared, and the run is still the game's.
TEST(VerifyCommand, ChecksAfterTheRunsEndAreSaidAndLeftAlone) {
    const std::string file = writeScratchFile(
        "after.txt",
        readText(CHECKED) + "check 540 0000000000000000\ncheck 600 0000000000000000\n");
    const VerifyResult result = runVerifier({file}, true);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "GAME OVER 00:02:333 frame 200\nPLAY 00:03:150 frame 519\n");
    EXPECT_EQ(result.err, "mossfalcon-verify: " + file +
                              ": 2 checks after the run's end at frame 519 not compared\n");
}

// A run that was closed rather than ended by Escape stops at its last
// line, and a check is a line: the run is played up to it.
TEST(VerifyCommand, AFilesLastCheckIsPlayedTo) {
    std::string text = readText(CHECKED);
    text.erase(text.find("300 key=32\n"));
    const VerifyResult result = runVerifier({writeScratchFile("closed.txt", text)}, true);
    EXPECT_EQ(result.status, 0) << result.err;
    // Check 240 is the last line; the game over screen has shown since 200.
    EXPECT_EQ(result.out, "GAME OVER 00:02:333 frame 200\n");
    EXPECT_EQ(result.err, "");
}

}  // namespace
