#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/binary/game_process.h"
#include "tests/replay/trace.h"

// The real binary racing a run (MOSSFALCON_RACE): the race's own game is a
// normal game's, and a run that cannot be raced stops it before it starts.

namespace {

constexpr const char* RACED_CLEAR = MOSSFALCON_REPLAY_DIR "/clear-seed-7.txt";
constexpr const char* LATE_RUN = MOSSFALCON_RACE_DIR "/late-second-wave.txt";
// 781 frames of the late run, unpaced.
constexpr int RACE_RUN_SECONDS = 60;

// The late run played, racing the clear or not, recorded and traced.
void playLateRun(GameProcess& game, bool racing) {
    if (racing) game.setEnvironment("MOSSFALCON_RACE", RACED_CLEAR);
    game.setEnvironment("MOSSFALCON_RECORD", "run.txt");
    startReplay(game, LATE_RUN);
}

TEST(RaceReplay, TheRacesTraceAndRecordingAreTheGamesOwn) {
    GameProcess plain, racing;
    playLateRun(plain, false);
    playLateRun(racing, true);
    ASSERT_EQ(plain.waitForExit(RACE_RUN_SECONDS), 0);
    ASSERT_EQ(racing.waitForExit(RACE_RUN_SECONDS), 0);
    EXPECT_EQ(readWholeFile(racing.file("run.log")), "dVesk system quit.\n");
    const Trace a = readTrace(plain.file("trace.jsonl"));
    const Trace b = readTrace(racing.file("trace.jsonl"));
    ASSERT_EQ(a.size(), 781u);
    EXPECT_EQ(firstDifference(a, b), -1);
    // The same recording, but for the line that names the raced run.
    std::string recorded = readWholeFile(racing.file("run.txt"));
    const std::string note = std::string("# race against ") + RACED_CLEAR + "\n";
    ASSERT_EQ(recorded.find("seed 7\n" + note), 0u) << recorded.substr(0, 200);
    recorded.erase(7, note.size());
    EXPECT_EQ(recorded, readWholeFile(plain.file("run.txt")));
}

struct RefusedRace {
    const char* name;
    std::string file;  // written into the game's folder as compared.txt
    std::string seed;  // MOSSFALCON_SEED, when not empty
    std::string message;
};

void PrintTo(const RefusedRace& c, std::ostream* os) { *os << c.name; }

class RaceRefusalTest : public ::testing::TestWithParam<RefusedRace> {};

// Refused before the window opens or any file of the run is written.
TEST_P(RaceRefusalTest, SaysWhyBeforeTheRunStarts) {
    GameProcess game;
    std::ofstream(game.file("compared.txt")) << GetParam().file;
    game.setEnvironment("MOSSFALCON_RACE", "compared.txt");
    game.setEnvironment("MOSSFALCON_TRACE", "trace.jsonl");
    game.setEnvironment("MOSSFALCON_RECORD", "run.txt");
    if (!GetParam().seed.empty()) game.setEnvironment("MOSSFALCON_SEED", GetParam().seed);
    game.drawUnseen();
    game.start();
    ASSERT_EQ(game.waitForExit(RACE_RUN_SECONDS), 0);
    EXPECT_EQ(readWholeFile(game.file("run.log")), GetParam().message + "\n");
    EXPECT_FALSE(std::filesystem::exists(game.file("trace.jsonl")));
    EXPECT_FALSE(std::filesystem::exists(game.file("run.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RaceRefusalTest,
    ::testing::Values(
        // The check at 60 cannot be the game's: the verifier's own words.
        RefusedRace{"NotTheGame", "seed 7\n30 key=32\n60\ncheck 60 0000000000000000\n", "",
                    "MOSSFALCON_RACE: compared.txt: the run does not match the game: the check at "
                    "frame 60 differs; no check came before it, so the two part in frames 0 to 60"},
        RefusedRace{"Malformed", "seed 7\n30 key=32\n20\n", "",
                    "MOSSFALCON_RACE: compared.txt:3: frame numbers must increase"},
        RefusedRace{"Practice", "seed 7\npractice 40\n30 key=32\n", "",
                    "MOSSFALCON_RACE: compared.txt: practice from frame 40, taken over from a "
                    "watched run: its times are not one run's"},
        RefusedRace{
            "AnotherSeed", "seed 7\n30 key=32\n", "8",
            "MOSSFALCON_RACE: compared.txt: a race is played on its run's seed, 7, not 8"}));

}  // namespace
