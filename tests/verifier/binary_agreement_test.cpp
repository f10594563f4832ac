#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/binary/game_process.h"
#include "tests/replay/trace.h"
#include "tests/verifier/trace_compare.h"
#include "tests/verifier/verify_command.h"

// The verifier is only worth its word if it plays exactly what the game
// plays: every committed replay, run by the real binary in its window and by
// the verifier, must give the same trace in every field but the clock.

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
    startReplay(game, GetParam());
    const std::string trace = scratchDirectory() + "/trace.jsonl";
    const VerifyResult verified = runVerifier({"--trace", trace, GetParam()});
    ASSERT_EQ(verified.status, 0) << verified.err;
    ASSERT_EQ(game.waitForExit(300), 0);
    ASSERT_EQ(readWholeFile(game.file("run.log")), "dVesk system quit.\n")
        << "the game must end by the replay's own Escape";
    const Trace played = readTrace(game.file("trace.jsonl"));
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(firstTraceMismatch(played, readTrace(trace)), "");
}

INSTANTIATE_TEST_SUITE_P(Replays, BinaryAgreementTest, ::testing::ValuesIn(committedReplays()),
                         [](const auto& info) {
                             std::string name = fs::path(info.param).stem();
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
