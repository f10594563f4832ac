#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/draw.h"
#include "framework/frame.h"
#include "framework/replay.h"
#include "game/controls.h"
#include "game/scene_main.h"
#include "game/viewer.h"
#include "game_fixture.h"
#include "tests/game/draw_helpers.h"

// The viewer's status line and input display, read back from the window.

namespace {

constexpr Rgb WHITE{255, 255, 255};

// The committed clear holds Up from frame 253 (its line "253 key=273") and
// lets go at 254; it ends at frame 3330, the frame before its Escape
// (its last line, "3331 key=27").
constexpr uint32_t UP_HELD = 253;
constexpr uint32_t LAST = 3330;

class ViewerOverlayTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const ReplayScript script =
            Vesk_loadReplay(MOSSFALCON_REPLAY_DIR "/clear-seed-7.txt", "viewer overlay test");
        viewer = std::make_unique<Viewer>(script, *script.seed, nullptr);
    }
    void TearDown() override {
        viewer.reset();
        GameTest::TearDown();
    }

    // The scene and the overlay over it, as the viewer's frame draws them.
    FrameGrab shown() {
        Vesk_clear();
        scene->draw();
        viewer->drawOverlay();
        return FrameGrab();
    }

    // The text alone, white, where the overlay puts a line at `y`.
    static FrameGrab textAlone(const std::string& text, float y) {
        Vesk_clear();
        Vesk_setBlendMode(BLEND_ALPHA);
        Vesk_drawString(text, 320.0f, y, 2.0f, 255, 255, 255, 255);
        return FrameGrab();
    }

    // The white pixels of the band of rows [top, bottom) are where `expected`
    // has them.
    static void expectSameWhite(const FrameGrab& actual, const FrameGrab& expected, int top,
                                int bottom, const char* what) {
        int differing = 0, white = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                const bool want = expected.at(x, y) == WHITE;
                white += want;
                differing += want != (actual.at(x, y) == WHITE);
            }
        }
        EXPECT_GT(white, 50) << what;
        EXPECT_EQ(differing, 0) << what;
    }

    std::unique_ptr<Viewer> viewer;
};

TEST_F(ViewerOverlayTest, StatusLineAndInputDisplayAtAFrameWithUpHeld) {
    viewer->seek(UP_HELD);
    viewer->command(ViewerCommand::PAUSE);
    viewer->command(ViewerCommand::FASTER);
    viewer->command(ViewerCommand::INPUT_DISPLAY);
    ASSERT_EQ(viewer->lastFrame(), LAST);
    const FrameGrab frame = shown();

    // 253 frames: 4 s and 13 frames, 216 ms truncated.
    expectSameWhite(frame, textAlone("FRAME 253/3330 RUN 00:04:216", 24.0f), 16, 32,
                    "status line");
    expectSameWhite(frame, textAlone("SPEED 2x PAUSED", 44.0f), 36, 52, "speed line");
    // Only the word UP of the input line is lit.
    expectSameWhite(frame, textAlone("UP                             ", 440.0f), 432, 448,
                    "input display");

    viewer->command(ViewerCommand::FRAME_FORWARD);
    viewer->command(ViewerCommand::INPUT_DISPLAY);
    const FrameGrab next = shown();
    EXPECT_EQ(next.countNot(0, 424, 640, 456, next.at(0, 424)), 0) << "input display hidden";
}

}  // namespace
