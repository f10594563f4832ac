#include "game/race_overlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/draw.h"
#include "framework/frame.h"
#include "framework/replay.h"
#include "game/game_run.h"
#include "game/grid.h"
#include "game/scene_main.h"
#include "game_fixture.h"
#include "tests/game/draw_helpers.h"

// One frame of a race read back from the window: the ghost and the split's
// gain where they are put, and everything else the game's own picture.

namespace {

struct Box {
    int left, top, right, bottom;  // right and bottom excluded
    bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct RaceFrameCase {
    const char* name;
    uint32_t frame;
    bool ghostApart;
    bool splitShown;
};

void PrintTo(const RaceFrameCase& c, std::ostream* os) { *os << c.name; }

// The clear raced against the late run (tests/replay/late-second-wave.txt),
// which is two seconds behind at wave 2: the clear reaches it in frame 654
// and shows "WAVE 2 -2:000" to frame 773. In frames 654 to 674 the clear's
// ship is in lane 1 and the late run's in lane 2; in frame 600 both are in
// lane 2 and wave 1's gain (frame 404) is long gone.
class RaceFrameTest : public GameTest, public ::testing::WithParamInterface<RaceFrameCase> {};

// Column 0, lane 2: the cell the late run's ship holds.
constexpr Box GHOST_CELL{0, LANE_TOP + 2 * CELL - CELL / 2, CELL, LANE_TOP + 2 * CELL + CELL / 2};
// "WAVE 2 -2:000", 13 glyphs of 16 pixels at scale 2, centred on (320, 150).
constexpr Box SPLIT_LINE{320 - 13 * 8, RACE_SPLIT_Y - 8, 320 + 13 * 8, RACE_SPLIT_Y + 8};

TEST_P(RaceFrameTest, OnlyTheGhostAndTheSplitLineChangeThePicture) {
    const ReplayScript compared =
        Vesk_loadReplay(MOSSFALCON_RACE_DIR "/late-second-wave.txt", "race frame test");
    RaceOverlay race(Race::survey(compared, "late-second-wave.txt", "race frame test"));
    const ReplayScript clear =
        Vesk_loadReplay(MOSSFALCON_REPLAY_DIR "/clear-seed-7.txt", "race frame test");
    GameRun run;
    run.setObserver(&race);
    run.startWithoutWindow(*clear.seed, &clear);
    for (uint32_t frame = 0; frame <= GetParam().frame; ++frame) {
        if (frame > 0) run.endFrameWithoutWindow();
        run.step(false);
    }
    ASSERT_EQ(race.ghost() != nullptr, true);

    Vesk_clear();
    scene->draw();
    const FrameGrab game;
    Vesk_clear();
    scene->draw();
    race.drawOver();
    const FrameGrab raced;

    int ghostPixels = 0, splitPixels = 0, elsewhere = 0;
    for (int y = 0; y < game.height(); ++y) {
        for (int x = 0; x < game.width(); ++x) {
            const Rgb before = game.at(x, y), after = raced.at(x, y);
            if (before == after) continue;
            if (GHOST_CELL.holds(x, y)) {
                // Dim: a grey well short of the game's white, on the band's
                // black (the glyph's shade darker still).
                EXPECT_EQ(before, BLACK) << x << "," << y;
                EXPECT_TRUE(after.r == after.g && after.g == after.b && after.r < 140)
                    << x << "," << y;
                ghostPixels += after.r >= 80;
            } else if (SPLIT_LINE.holds(x, y)) {
                // Ahead: green (the glyphs' edges and shade blend with the grey).
                splitPixels += after.g > after.r + 80;
            } else {
                ++elsewhere;
            }
        }
    }
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(ghostPixels > 20, GetParam().ghostApart);
    EXPECT_EQ(splitPixels > 100, GetParam().splitShown);
}

INSTANTIATE_TEST_SUITE_P(
    Clear, RaceFrameTest,
    ::testing::Values(RaceFrameCase{"GhostALaneBelowAndWaveTwosGain", 660, true, true},
                      RaceFrameCase{"GhostOnTheShipAndNoSplit", 600, false, false}));

}  // namespace
