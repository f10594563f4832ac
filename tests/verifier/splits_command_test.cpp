#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/verifier/verify_command.h"

// mossfalcon-verify --splits: the moments of the stage each game reached.

namespace {

const std::string SPLIT_REPLAYS = MOSSFALCON_REPLAY_DIR;

struct HandSplit {
    const char* name;
    int frame;
    int playTime;
    const char* time;
};

// The committed clear, read off its golden trace (tests/golden/
// clear-seed-7.jsonl): play starts in frame 30, so a frame's play frames are
// 30 fewer. Each wait's split is the frame its "waiting" turns false and the
// stage clock steps from the entry's time + 1 to + 2 (the entries at 210,
// 300, 390, 420, 560, 810, 840, 1140 and 1170); the boss is placed when the
// clock reads 1200, in frame 2875, the first with an enemy of kind 3. The
// wait at 1510 is still standing when the boss falls (frame 3241 leaves
// play), so the clear has no "wave 10". The clear screen shows in frame
// 3271 after 3211 play frames. Times: play frames / 60, the milliseconds
// truncated (374 frames: 6 s and 14 frames, 233 ms).
const HandSplit CLEAR_SPLITS[] = {
    {"wave 1", 404, 374, "00:06:233"},   {"wave 2", 654, 624, "00:10:400"},
    {"wave 3", 904, 874, "00:14:566"},   {"wave 4", 1184, 1154, "00:19:233"},
    {"wave 5", 1788, 1758, "00:29:300"}, {"wave 6", 2199, 2169, "00:36:150"},
    {"wave 7", 2294, 2264, "00:37:733"}, {"wave 8", 2755, 2725, "00:45:416"},
    {"wave 9", 2846, 2816, "00:46:933"}, {"boss", 2875, 2845, "00:47:416"},
    {"clear", 3271, 3211, "00:53:516"},
};

std::string splitLines(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        const HandSplit& s = CLEAR_SPLITS[i];
        text += std::string("  ") + s.name + "  " + s.time + "  frame " + std::to_string(s.frame) +
                "\n";
    }
    return text;
}

// The clear's input up to frame 939 (its last line before 1000), resting
// from then to frame 1000, where the file ends: frame 1000 is play frame
// 970, 16 s and 10 frames, and the clock stands at the wait of 420.
std::string clearCutAt1000() {
    std::ifstream in(SPLIT_REPLAYS + "/clear-seed-7.txt");
    std::string text;
    for (std::string line; std::getline(in, line);) {
        const bool frameLine = !line.empty() && line[0] >= '0' && line[0] <= '9';
        if (!frameLine || std::stoi(line) <= 939) text += line + "\n";
    }
    const std::string path = scratchDirectory() + "/clear-cut.txt";
    std::ofstream(path) << text << "1000\n";
    return path;
}

// The clear's input to frame 437, then nothing: the ship, left in lane 0
// while the stage waits at its entry of 300, is hit in frame 572 and the
// game over screen shows in 602 (wave 1 reached, 542 play frames: 9 s and
// 2 frames, 033 ms); fire in frame 620 goes back to the title, where the
// file ends in frame 640. The stage clock stands at 301 on the game over
// screen: the next game has reached nothing.
std::string clearLostAfterWaveOne() {
    std::ifstream in(SPLIT_REPLAYS + "/clear-seed-7.txt");
    std::string text;
    for (std::string line; std::getline(in, line);) {
        const bool frameLine = !line.empty() && line[0] >= '0' && line[0] <= '9';
        if (!frameLine || std::stoi(line) <= 437) text += line + "\n";
    }
    const std::string path = scratchDirectory() + "/clear-lost.txt";
    std::ofstream(path) << text << "620 key=32\n621\n640\n";
    return path;
}

TEST(VerifySplits, EachGameGetsTheSplitsItReachedAfterItsLine) {
    struct Case {
        std::string file;
        std::string out;
    };
    const Case cases[] = {
        {SPLIT_REPLAYS + "/clear-seed-7.txt",
         "GAME CLEAR 00:53:516 frame 3271\n" + splitLines(std::size(CLEAR_SPLITS))},
        {clearCutAt1000(), "PLAY 00:16:166 frame 1000\n" + splitLines(3)},
        {clearLostAfterWaveOne(),
         "GAME OVER 00:09:033 frame 602\n" + splitLines(1) + "TITLE 00:00:000 frame 640\n"},
        // Both games end before the clock reaches the first wait.
        {SPLIT_REPLAYS + "/game-over-and-again.txt",
         "GAME OVER 00:02:333 frame 200\nPLAY 00:03:150 frame 519\n"},
    };
    for (const Case& c : cases) {
        const VerifyResult result = runVerifier({"--splits", c.file}, true);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out) << c.file;
    }
}

TEST(VerifySplits, JsonGivesEachGameItsSplits) {
    const VerifyResult result =
        runVerifier({"--splits", "--json", SPLIT_REPLAYS + "/clear-seed-7.txt"}, true);
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json game = nlohmann::json::parse(result.out);
    EXPECT_EQ(game["result"], "GAME CLEAR");
    EXPECT_EQ(game["frame"], 3271);
    nlohmann::json expected = nlohmann::json::array();
    for (const HandSplit& s : CLEAR_SPLITS) {
        const int ms = s.playTime * 1000 / 60;
        expected.push_back({{"split", s.name},
                            {"time", s.time},
                            {"ms", ms},
                            {"playTime", s.playTime},
                            {"frame", s.frame}});
    }
    EXPECT_EQ(game["splits"], expected);
    // One object, one line.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
}

}  // namespace
