#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/binary/game_process.h"
#include "tests/replay/trace.h"
#include "tests/verifier/trace_compare.h"
#include "tests/verifier/verify_command.h"

// The verifier is only worth its word if it plays exactly what the game
// plays: every committed replay, run by the real binary in its window and by
// the verifier, must give the same trace in every field but the clock, and
// the game's outcome file (which the browser page reads) the same objects
// as the verifier's JSON for every game that ended.

namespace {

namespace fs = std::filesystem;

std::vector<std::string> committedReplays() {
    std::vector<std::string> files;
    for (const char* directory : {MOSSFALCON_REPLAY_DIR, MOSSFALCON_TEST_REPLAY_DIR}) {
        for (const auto& entry : fs::directory_iterator(directory)) {
            if (entry.path().extension() == ".txt") files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

class BinaryAgreementTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BinaryAgreementTest, VerifierTraceEqualsTheGamesTrace) {
    GameProcess game;
    game.setEnvironment("MOSSFALCON_UNPACED", "1");
    game.setEnvironment("MOSSFALCON_OUTCOMES", "outcomes.jsonl");
    startReplay(game, GetParam());
    const std::string trace = scratchDirectory() + "/trace.jsonl";
    const VerifyResult verified = runVerifier({"--json", "--trace", trace, GetParam()});
    ASSERT_EQ(verified.status, 0) << verified.err;
    std::string ended;
    std::istringstream games(verified.out);
    for (std::string line; std::getline(games, line);) {
        if (line.starts_with("{\"result\":\"GAME ")) ended += line + "\n";
    }
    ASSERT_EQ(game.waitForExit(300), 0);
    ASSERT_EQ(readWholeFile(game.file("run.log")), "dVesk system quit.\n")
        << "the game must end by the replay's own Escape";
    const Trace played = readTrace(game.file("trace.jsonl"));
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(firstTraceMismatch(played, readTrace(trace)), "");
    EXPECT_EQ(readWholeFile(game.file("outcomes.jsonl")), ended);
}

// Lines that are not comments, in order.
std::vector<std::string> contentLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// The game records its checks while it plays; it ignores those of the file
// it plays. So the checked copy of a replay plays as the replay (its golden
// trace), and recording it again gives the same file: a check every 60
// frames of the run (frames 0 to 519, Escape in 520), which the verifier
// accepts.
TEST(VerifierBinaryTest, RecordingMadeByTheGameCarriesChecksAndVerifies) {
    const std::string checked = std::string(MOSSFALCON_CHECKED_DIR) + "/game-over-and-again.txt";
    GameProcess game;
    game.setEnvironment("MOSSFALCON_RECORD", "record.txt");
    startReplay(game, checked);
    ASSERT_EQ(game.waitForExit(300), 0);
    const Trace golden =
        readTrace(std::string(MOSSFALCON_GOLDEN_DIR) + "/game-over-and-again.jsonl");
    EXPECT_EQ(firstTraceMismatch(golden, readTrace(game.file("trace.jsonl"))), "");

    const std::string recorded = readWholeFile(game.file("record.txt"));
    std::vector<std::string> checkFrames;
    for (const std::string& line : contentLines(recorded)) {
        if (line.starts_with("check "))
            checkFrames.push_back(line.substr(6, line.find(' ', 6) - 6));
    }
    EXPECT_EQ(checkFrames,
              (std::vector<std::string>{"60", "120", "180", "240", "300", "360", "420", "480"}));
    EXPECT_EQ(contentLines(recorded), contentLines(readWholeFile(checked)))
        << "the committed copy no longer matches the game: record it again as its comment says";

    const VerifyResult verified = runVerifier({game.file("record.txt")});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out, "GAME OVER 00:02:333 frame 200\nPLAY 00:03:150 frame 519\n");
}

INSTANTIATE_TEST_SUITE_P(Replays, BinaryAgreementTest, ::testing::ValuesIn(committedReplays()),
                         [](const auto& info) {
                             std::string name = fs::path(info.param).stem();
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
