#include <gtest/gtest.h>

#include <fstream>

#include "tests/binary/game_process.h"
#include "tests/replay/trace.h"

namespace {

// The longest run here is the paced recording, 230 frames of 16 ms: under
// four seconds.
constexpr int RUN_SECONDS = 30;
constexpr float MIRROR_X = 39.0f;

struct Step {
    const char* input;
    size_t frame;      // the frame whose logic first reads the input
    float shipBefore;  // player.y in the frame before
    float shipAfter;   // player.y in that frame
    bool placesMirror;
};

// What each line of replays/stick-button-mouse.txt does, in the trace.
const Step STEPS[] = {
    {"stick down, axis1=32767", 40, 201, 227, false},
    {"joystick button 0", 50, 227, 227, true},
    {"stick up, axis1=-32768", 60, 227, 201, false},
    {"stick at the threshold, axis1=26214", 70, 201, 201, false},
    {"stick one past it, axis1=26215", 80, 201, 227, false},
    {"left mouse button, mouse=1", 120, 227, 227, true},
};

TEST(ReplayFile, StickButtonAndMouseSteerAndPlaceTheMirror) {
    GameProcess game;
    startReplay(game, MOSSFALCON_REPLAY_DIR "/stick-button-mouse.txt");
    ASSERT_EQ(game.waitForExit(RUN_SECONDS), 0);
    const Trace trace = readTrace(game.file("trace.jsonl"));
    ASSERT_GT(trace.size(), 120u);
    EXPECT_EQ(trace[29]["state"], 0);
    EXPECT_EQ(trace[30]["state"], 1) << "Space at frame 30 starts the game";
    for (const Step& step : STEPS) {
        SCOPED_TRACE(step.input);
        const nlohmann::json& before = trace[step.frame - 1];
        const nlohmann::json& after = trace[step.frame];
        EXPECT_EQ(before["player"]["y"], step.shipBefore);
        EXPECT_EQ(after["player"]["y"], step.shipAfter);
        if (step.placesMirror) {
            EXPECT_TRUE(before["shots"].empty());
            EXPECT_EQ(after["shots"].size(), 1u);
            for (const nlohmann::json& shot : after["shots"]) {
                EXPECT_EQ(shot["x"], MIRROR_X);
                EXPECT_EQ(shot["y"], step.shipAfter);
            }
        } else {
            EXPECT_EQ(after["shots"].size(), before["shots"].size());
        }
    }
}

// Sticks, buttons and keys together; the mirror at frame 120 turns the
// first gunner's bullet back, and the gunner's explosion draws on the seed.
constexpr const char* SMALL_RUN =
    "30 key=32\n31\n40 axis1=32767\n41\n120 button=0\n121\n150 key=274\n151\n"
    "200 mouse=1 key=122\n201\n230 key=27\n";

// Recorded at the game's pace, as a player records, and replayed unpaced, as
// the tests replay: the same run either way, since the rules count frames
// and never read the clock.
TEST(ReplayFile, ARecordingReplaysTheRunItRecorded) {
    GameProcess recorded;
    std::ofstream(recorded.file("input.txt")) << SMALL_RUN;
    recorded.setEnvironment("MOSSFALCON_SEED", "77");
    recorded.setEnvironment("MOSSFALCON_RECORD", "record.txt");
    startReplay(recorded, "input.txt", Pace::PACED);
    ASSERT_EQ(recorded.waitForExit(RUN_SECONDS), 0);
    const std::string recording = readWholeFile(recorded.file("record.txt"));
    EXPECT_EQ(recording.substr(0, 8), "seed 77\n");

    // No MOSSFALCON_SEED this time: the seed comes from the recording.
    GameProcess replayed;
    startReplay(replayed, recorded.file("record.txt"));
    ASSERT_EQ(replayed.waitForExit(RUN_SECONDS), 0);

    const Trace original = readTrace(recorded.file("trace.jsonl"));
    const Trace replay = readTrace(replayed.file("trace.jsonl"));
    ASSERT_EQ(original.size(), 230u) << "Escape at frame 230 ends the run after frame 229";
    bool exploded = false;
    for (const nlohmann::json& frame : original) exploded |= !frame["particles"].empty();
    EXPECT_TRUE(exploded) << "the run should destroy the gunner";
    const long difference = firstDifference(original, replay);
    EXPECT_EQ(difference, -1) << "recorded:\n"
                              << recording << "first different frame:\n"
                              << (difference >= 0 ? original[difference].dump() : "") << "\n"
                              << (difference >= 0 && difference < long(replay.size())
                                      ? replay[difference].dump()
                                      : "");
}

}  // namespace
