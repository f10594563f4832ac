#include "game/viewer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/input.h"
#include "framework/replay.h"
#include "game/controls.h"
#include "game/scene_main.h"
#include "game/state_digest.h"
#include "game/trace_writer.h"
#include "game/verifier.h"
#include "game_fixture.h"

// The viewer over the committed clear: every frame it shows is the frame the
// golden trace holds, however it got there.

namespace {

constexpr const char* VIEWER_TRACE = "viewer-trace.jsonl";

std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ViewerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        golden = linesOf(MOSSFALCON_GOLDEN_DIR "/clear-seed-7.jsonl");
        ASSERT_GT(golden.size(), 3000u);
        script = Vesk_loadReplay(MOSSFALCON_REPLAY_DIR "/clear-seed-7.txt", "viewer test");
        trace = std::make_unique<TraceWriter>(VIEWER_TRACE, "viewer test", false);
        viewer = std::make_unique<Viewer>(script, *script.seed, trace.get());
    }
    void TearDown() override {
        viewer.reset();
        trace.reset();
        Vesk_stopRecording();
        GameTest::TearDown();
    }

    std::vector<std::string> traced() const { return linesOf(VIEWER_TRACE); }
    // The frame of the first golden line whose state is `state`.
    uint32_t firstFrameIn(int state) const {
        const std::string field = "\"state\":" + std::to_string(state) + ",";
        for (size_t frame = 0; frame < golden.size(); ++frame) {
            if (golden[frame].find(field) != std::string::npos) return static_cast<uint32_t>(frame);
        }
        ADD_FAILURE() << "no state " << state;
        return 0;
    }

    std::vector<std::string> golden;
    ReplayScript script;
    std::unique_ptr<TraceWriter> trace;
    std::unique_ptr<Viewer> viewer;
};

// Forward, back, and from far behind: the line of the frame landed on is
// the golden one, sounds and music of that frame included.
TEST_F(ViewerTest, ASeekShowsTheGoldenTracesLineOfThatFrame) {
    const uint32_t last = static_cast<uint32_t>(golden.size() - 1);
    EXPECT_EQ(viewer->lastFrame(), last);
    const uint32_t clear = firstFrameIn(SceneMain::CLEAR);
    const uint32_t play = firstFrameIn(SceneMain::PLAY);
    for (uint32_t frame : {2000u, 374u, play, play + 1, 0u, clear, last, 1u, last}) {
        viewer->seek(frame);
        EXPECT_EQ(viewer->frameShown(), frame);
        EXPECT_EQ(traced().back(), golden[frame]) << "seek to " << frame;
    }
    viewer->seek(last + 1000);
    EXPECT_EQ(viewer->frameShown(), last) << "a seek past the end rests on the last frame";
    EXPECT_EQ(traced().back(), golden[last]);
}

TEST_F(ViewerTest, AStepBackThenForwardReturnsTheSameState) {
    viewer->seek(1500);
    const uint64_t digest = StateDigest::of(*scene, 1500);
    viewer->command(ViewerCommand::FRAME_BACK);
    EXPECT_EQ(viewer->frameShown(), 1499u);
    EXPECT_TRUE(viewer->isPaused());
    EXPECT_EQ(traced().back(), golden[1499]);
    viewer->command(ViewerCommand::FRAME_FORWARD);
    EXPECT_EQ(viewer->frameShown(), 1500u);
    EXPECT_EQ(StateDigest::of(*scene, 1500), digest);
    EXPECT_EQ(traced().back(), golden[1500]);
}

// Each drawn frame plays the speed's share of the run's frames, every one
// of them traced in order.
TEST_F(ViewerTest, EachSpeedPlaysItsFramesPerDrawnFrame) {
    struct Case {
        int slower;  // steps slower than 1x (negative: faster), from 8x down
        int drawn;
        size_t played;
    };
    const Case cases[] = {{2, 8, 2},   {1, 8, 4},   {0, 8, 8},  {-1, 8, 16},
                          {-2, 8, 32}, {-3, 8, 64}, {-4, 8, 64}};
    for (const Case& c : cases) {
        viewer->seek(100);
        for (int i = 0; i < 6; ++i) viewer->command(ViewerCommand::FASTER);
        for (int i = 0; i < 3 + c.slower; ++i) viewer->command(ViewerCommand::SLOWER);
        const size_t before = traced().size();
        for (int i = 0; i < c.drawn; ++i) viewer->advance();
        const std::vector<std::string> lines = traced();
        ASSERT_EQ(lines.size() - before, c.played) << "speed " << viewer->speed() << "/4";
        for (size_t i = 0; i < c.played; ++i) EXPECT_EQ(lines[before + i], golden[101 + i]);
    }
    viewer->command(ViewerCommand::PAUSE);
    const size_t before = traced().size();
    viewer->advance();
    EXPECT_EQ(traced().size(), before) << "paused";
}

// The whole run at 8x from its start: every frame played once, in order, as
// the golden trace has it, and the viewer rests on the last.
TEST_F(ViewerTest, TheWholeRunAtEightTimesIsEveryFrameOfIt) {
    for (int i = 0; i < 3; ++i) viewer->command(ViewerCommand::FASTER);
    ASSERT_EQ(viewer->speed(), 32);
    const size_t start = traced().size();
    ASSERT_EQ(traced().back(), golden[0]);
    while (viewer->frameShown() < viewer->lastFrame()) viewer->advance();
    viewer->advance();
    const std::vector<std::string> lines = traced();
    ASSERT_EQ(lines.size() - start, golden.size() - 1);
    for (size_t frame = 1; frame < golden.size(); ++frame) {
        ASSERT_EQ(lines[start + frame - 1], golden[frame]) << "frame " << frame;
    }
}

TEST_F(ViewerTest, SeeksBySecondsAndToEachEnd) {
    const uint32_t last = viewer->lastFrame();
    const uint32_t clear = firstFrameIn(SceneMain::CLEAR);
    struct Case {
        ViewerCommand command;
        uint32_t from, to;
    };
    const Case cases[] = {
        {ViewerCommand::SECOND_FORWARD, 100, 160},
        {ViewerCommand::SECOND_BACK, 100, 40},
        {ViewerCommand::SECOND_BACK, 30, 0},
        {ViewerCommand::TEN_SECONDS_FORWARD, 100, 700},
        {ViewerCommand::TEN_SECONDS_BACK, 700, 100},
        {ViewerCommand::TEN_SECONDS_FORWARD, last - 5, last},
        {ViewerCommand::TO_START, 900, 0},
        {ViewerCommand::TO_GAME_END, 900, clear},
        {ViewerCommand::TO_GAME_END, clear, last},
    };
    for (const Case& c : cases) {
        viewer->seek(c.from);
        viewer->command(c.command);
        EXPECT_EQ(viewer->frameShown(), c.to) << "from " << c.from;
        EXPECT_EQ(traced().back(), golden[c.to]) << "from " << c.from;
    }
}

// A game's end is told once, when a frame played forward shows it; landing
// on it by a seek is not playing it.
TEST_F(ViewerTest, AGamesEndIsToldOnceWhenPlayedForward) {
    const uint32_t clear = firstFrameIn(SceneMain::CLEAR);
    viewer->seek(clear);
    EXPECT_TRUE(viewer->takeOutcomesPlayed().empty());
    viewer->seek(clear - 3);
    for (int i = 0; i < 5; ++i) viewer->advance();
    const std::vector<GameOutcome> told = viewer->takeOutcomesPlayed();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].line(), "GAME CLEAR 00:53:516 frame " + std::to_string(clear));
    viewer->advance();
    EXPECT_TRUE(viewer->takeOutcomesPlayed().empty());
}

// What the input display shows is the line of the run in force at the
// frame: frame N reads the last line at or before N.
TEST_F(ViewerTest, TheInputShownIsTheRunsLineInForce) {
    const ReplayFrame& line = script.frames.at(3);
    viewer->seek(line.frame);
    EXPECT_EQ(viewer->inputShown(), line.input);
    viewer->seek(script.frames.at(4).frame - 1);
    EXPECT_EQ(viewer->inputShown(), line.input);
    viewer->seek(0);
    EXPECT_EQ(viewer->inputShown(), InputSnapshot{});
}

// Taken over at a frame, the run so far and the player's input from there
// make a recording that the verifier plays without a mismatch and marks as
// practice from that frame.
TEST_F(ViewerTest, ATakeOverIsRecordedAsPracticeThatVerifies) {
    constexpr uint32_t FROM = 1234;
    viewer->seek(FROM);
    viewer->command(ViewerCommand::TAKE_OVER);
    ASSERT_TRUE(viewer->takeOverAsked());
    viewer->takeOver("practice.txt", "viewer test");
    EXPECT_EQ(traced().back(), golden[FROM]);
    GameRun& run = viewer->gameRun();
    // The player holds Down for a while; checks are taken as they fall due.
    fakePlatform().keys[VeskKey::SDLK_DOWN] = 1;
    while (run.frame() < FROM + 200) {
        run.endFrame(FrameEnd::NO_WINDOW);
        run.step(false);
    }
    Vesk_stopRecording();
    const ReplayScript practice = Vesk_loadReplay("practice.txt", "viewer test");
    EXPECT_EQ(practice.practiceFrom, std::optional<uint32_t>(FROM));
    EXPECT_EQ(practice.seed, script.seed);
    ASSERT_FALSE(practice.frames.empty());
    EXPECT_TRUE(practice.frames.back().input.keys[VeskKey::SDLK_DOWN]);
    EXPECT_EQ(practice.frames.back().frame, FROM + 1) << "the player's input from the next frame";
    EXPECT_GE(practice.checks.size(), (FROM + 199) / 60);
    const RunReport report = Verifier().play(practice);
    EXPECT_FALSE(report.mismatch.has_value());
}

TEST(ControlsTest, TheViewersKeysAreNoneTheGameReads) {
    const int gameKeys[] = {VeskKey::SDLK_ESCAPE, VeskKey::SDLK_SPACE, VeskKey::SDLK_z,
                            VeskKey::SDLK_UP,     VeskKey::SDLK_DOWN,  VeskKey::SDLK_F5,
                            VeskKey::SDLK_F10,    VeskKey::SDLK_F12};
    int index = 0;
    for (const ViewerControl& control : VIEWER_CONTROLS) {
        for (int key : gameKeys) EXPECT_NE(control.key, key) << control.input;
        // The page hands back a control by its place in the list.
        EXPECT_EQ(static_cast<int>(control.command), index++) << control.input;
    }
}

}  // namespace
