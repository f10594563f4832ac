#include "game/game_run.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/error.h"
#include "framework/frame.h"
#include "framework/input.h"
#include "framework/replay.h"
#include "game/game_run.h"
#include "game/scene_main.h"
#include "game/state_digest.h"
#include "game_fixture.h"

// The game's own frame loop with the fake clock: its pacing and its order.

namespace {

using namespace VeskKey;

class GameRunTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Vesk_resetPacing();
        fakePlatform().ticks = 1000;
        run.start();
    }
    void TearDown() override {
        Vesk_stopRecording();
        Vesk_resetPacing();
        GameTest::TearDown();
    }

    // The clock at the end of each of `frames` frames.
    std::vector<uint32_t> frameEnds(int frames, FrameEnd end) {
        std::vector<uint32_t> ends;
        for (int i = 0; i < frames; ++i) {
            run.step(false);
            run.endFrame(end);
            ends.push_back(fakePlatform().ticks);
        }
        return ends;
    }

    GameRun run;
};

// The clock moves only while the wait sleeps (1 ms a sleep), so a paced
// frame lasts exactly the frame time: 16 ms, the game's 60-odd frames a
// second.
TEST_F(GameRunTest, PacedFramesEndSixteenMillisecondsApart) {
    const std::vector<uint32_t> ends = frameEnds(10, FrameEnd::PACED);
    EXPECT_EQ(ends.front(), 1016u) << "the first wait waits a whole frame";
    for (size_t i = 1; i < ends.size(); ++i) EXPECT_EQ(ends[i] - ends[i - 1], 16u) << "frame " << i;
}

TEST_F(GameRunTest, UnpacedAndWindowlessFramesNeverSleep) {
    for (FrameEnd end : {FrameEnd::UNPACED, FrameEnd::NO_WINDOW}) {
        fakePlatform().delays.clear();
        frameEnds(10, end);
        EXPECT_TRUE(fakePlatform().delays.empty());
        EXPECT_EQ(run.frame(), 10u);
        run.start();
    }
}

// Frame 0 reads an empty snapshot; each frame's logic reads the snapshot
// the end of the frame before took. Fire held from power-on is a press
// only once it has been sampled.
TEST_F(GameRunTest, EachFrameReadsTheInputSampledAtTheEndOfTheFrameBefore) {
    fakePlatform().keys[SDLK_SPACE] = 1;
    run.step(false);
    EXPECT_EQ(scene->state, SceneMain::TITLE) << "frame 0 has read nothing";
    run.endFrame(FrameEnd::NO_WINDOW);
    EXPECT_EQ(scene->state, SceneMain::TITLE) << "the end of a frame runs no logic";
    run.step(false);
    EXPECT_EQ(scene->state, SceneMain::PLAY);
    EXPECT_EQ(run.frame(), 2u);
}

// Once a second, frames 60, 120 and so on, a recording gets the digest of
// the state right after that frame's logic, the point the verifier compares
// at. The title's counter moves every frame, so a check taken a frame early
// or late would carry another digest.
TEST_F(GameRunTest, ARecordingChecksTheStateAfterEverySixtiethFramesLogic) {
    Vesk_startRecording("record.txt", 7, "test");
    std::vector<uint64_t> after;
    for (int frame = 0; frame <= 121; ++frame) {
        run.step(false);
        after.push_back(StateDigest::of(*scene, frame));
        run.endFrame(FrameEnd::NO_WINDOW);
    }
    Vesk_stopRecording();
    ASSERT_EQ(scene->state, SceneMain::TITLE);
    EXPECT_NE(after[59], after[60]);
    EXPECT_NE(after[61], after[60]);
    const ReplayScript recorded = Vesk_loadReplay("record.txt", "test");
    EXPECT_EQ(recorded.checks, (std::vector<ReplayCheck>{{60, after[60]}, {120, after[120]}}));
}

TEST_F(GameRunTest, EscapeEndsTheRunAtTheEndOfItsFrame) {
    for (FrameEnd end : {FrameEnd::PACED, FrameEnd::NO_WINDOW}) {
        Vesk_resetPacing();
        fakePlatform().keys[SDLK_ESCAPE] = 1;
        run.step(false);
        try {
            run.endFrame(end);
            ADD_FAILURE() << "no quit request";
        } catch (const VeskError& error) {
            EXPECT_STREQ(error.what(), "dVesk system quit.");
        }
        fakePlatform().keys[SDLK_ESCAPE] = 0;
    }
    // The verifier's end of frame says the same without raising it.
    run.step(false);
    EXPECT_FALSE(run.endFrameWithoutWindow());
    fakePlatform().keys[SDLK_ESCAPE] = 1;
    run.step(false);
    EXPECT_TRUE(run.endFrameWithoutWindow());
}

}  // namespace
