/*
 * Checks a reflection's path and its drawing: it moves 20 pixels an update until it leaves the
 * field, while its glyph moves only by whole 26-pixel cells.
 */
#include "game/reflection.h"

#include <vector>

#include "game_fixture.h"
#include "tests/game/draw_helpers.h"

namespace {

class ReflectionTest : public GameTest {};

TEST_F(ReflectionTest, CrossesTheFieldInItsLaneAndLeavesPastSixHundredSixtySix) {
    Reflection* reflection = addReflection(13, 253, 0, 20);
    ASSERT_NE(reflection, nullptr);
    EXPECT_EQ(reflection->halfW, 26);
    EXPECT_EQ(reflection->halfH, 13);
    std::vector<float> xs;
    int updates = 0;
    while (reflection->alive) {
        reflection->update();
        updates++;
        EXPECT_EQ(reflection->y, 253);
        xs.push_back(reflection->x);
    }
    // 13 + 32 * 20 = 653 is still inside; the 33rd update gives 673, past 666, and ends the loop.
    EXPECT_EQ(updates, 33);
    EXPECT_EQ(xs[31], 653);
    EXPECT_EQ(xs.back(), 673);
}

TEST_F(ReflectionTest, GlyphAdvancesTenCellsInThirteenFrames) {
    Reflection* reflection = addReflection(13, 201, 0, 20);
    std::vector<int> lefts;
    for (int frame = 0; frame <= 13; frame++) {
        const Ink ink = inkOf([&] { reflection->draw(); });
        lefts.push_back(ink.left);
        reflection->update();
    }
    EXPECT_EQ(lefts.back() - lefts.front(), 10 * 26);
    int stays = 0;
    for (size_t i = 1; i < lefts.size(); i++) {
        const int step = lefts[i] - lefts[i - 1];
        EXPECT_TRUE(step == 0 || step == 26) << "frame " << i << " moved " << step;
        stays += step == 0;
    }
    // Thirteen updates cover 260 pixels, which is ten cells, so three of the thirteen steps leave
    // the glyph where it was.
    EXPECT_EQ(stays, 3);
}

}  // namespace
