/*
 * Plays the stage script without the rest of the game and checks its clock, its placements and the
 * row of letters. One Level::update is a frame: it performs the entry of the current time,
 * shortens the row and moves the clock on, unless a waiting entry holds it until the field is
 * empty. Enemies move only where a test updates their pool, so a wait ends by clearing the field
 * or by letting walkers leave. Level::draw advances the row's bump, so for the letters one drawing
 * is one frame.
 */
#include "game/level.h"

#include <algorithm>
#include <string>
#include <vector>

#include "game/enemy.h"
#include "game_fixture.h"
#include "tests/game/draw_helpers.h"

namespace {

class LevelTest : public GameTest {
protected:
    // Runs the script frame by frame until the clock shows `time`.
    void runUntil(int time) {
        // The limit ends the loop when a waiting entry holds the clock, since nothing here removes
        // enemies. A failed ASSERT leaves only this helper; the calling test goes on.
        for (int guard = 0; Level::time < time; guard++) {
            ASSERT_LT(guard, 5000);
            Level::update();
        }
    }
};

TEST_F(LevelTest, FirstFramePlacesTheFirstGunnerAndDropsOneLetter) {
    Level::update();
    ASSERT_EQ(countEnemies(), 1);
    const Enemy& enemy = enemies->getArray()[0];
    EXPECT_EQ(enemy.kind, Enemy::GUNNER);
    EXPECT_EQ(enemy.x, 611);
    EXPECT_EQ(enemy.y, 227);
    EXPECT_EQ(enemy.vx, 0);
    EXPECT_EQ(Level::remaining.size(), 26u);
    EXPECT_EQ(Level::time, 1);
}

TEST_F(LevelTest, ClockStandsAtTwoHundredElevenUntilTheFieldIsEmpty) {
    // At 210 the entry of that time is still to come; the next update performs it and leaves the
    // clock at 211.
    runUntil(210);
    Level::update();
    EXPECT_EQ(Level::time, 211);
    EXPECT_TRUE(Level::waiting);
    EXPECT_EQ(countEnemies(), 4);
    for (int i = 0; i < 100; i++) Level::update();
    EXPECT_EQ(Level::time, 211);

    enemies->clearAll();
    Level::update();  // the frame that finds the field empty
    EXPECT_FALSE(Level::waiting);
    EXPECT_EQ(Level::time, 212);
    int frames = 0;
    while (countEnemies() == 0) {
        Level::update();
        frames++;
        ASSERT_LT(frames, 100);
    }
    // The clock goes on from 212, so the entry of time 240 is performed in frame 240 - 212 + 1 =
    // 29.
    EXPECT_EQ(frames, 29);
    EXPECT_EQ(countEnemies(), 2);
}

TEST_F(LevelTest, WalkingGunnersEndTheirWaitByWalkingOut) {
    Level::time = 600;
    int frames = 0;
    // Frame n performs time 600 + n - 1, which puts 810 in frame 211. After the wait the clock
    // shows 812, leaving 840 - 812 + 1 = 29 frames.
    while (Level::time <= 840) {
        // Enemies move before the script runs, so the last walker's exit and the end of the wait
        // fall in the same frame. From x = 637 its 651st move reaches -14.
        enemies->updateAll();
        bullets->clearAll();
        Level::update();
        ASSERT_LT(++frames, 2000);
    }
    // The last walker, placed at 810 in column 24, needs 651 frames to pass
    // x = -13; then the 840 entry places its hopping gunner.
    EXPECT_EQ(frames, 211 + 651 + 29);
    EXPECT_EQ(countEnemies(), 1);
    EXPECT_EQ(enemies->getArray()[0].kind, Enemy::HOPPER);
}

TEST_F(LevelTest, LettersFollowThePlacementsAndMarkedEntriesWait) {
    // The field is emptied after every frame, so each wait ends in the next.
    std::string placedGlyphs;
    std::vector<int> waits;
    int placements = 0;
    for (int frame = 0; frame < 1600; frame++) {
        // Taken before the update moves the clock, so that it names the entry being performed.
        const int time = Level::time;
        const size_t lettersBefore = Level::remaining.size();
        Level::update();
        for (const Enemy& enemy : enemies->getArray()) {
            if (!enemy.alive) continue;
            placements++;
            // The kind indexes five letters and must lie in 0 to 4; the first and the last kind
            // share W.
            placedGlyphs += "WXYZW"[enemy.kind];
        }
        EXPECT_LE(lettersBefore - Level::remaining.size(), 2u) << "at time " << time;
        if (Level::waiting) waits.push_back(time);
        enemies->clearAll();
    }
    EXPECT_EQ(placements, 31);
    EXPECT_EQ(placedGlyphs.substr(0, 27), STAGE_LETTERS);
    EXPECT_TRUE(Level::remaining.empty());
    EXPECT_EQ(waits, (std::vector<int>{210, 300, 390, 420, 560, 810, 840, 1140, 1170, 1510}));
}

TEST_F(LevelTest, PlacementLostToAFullPoolStillUsesItsLetter) {
    for (int i = 0; i < ENEMY_CAPACITY; i++) addEnemyOnGrid(Enemy::ESCORT, 5, 0, 0, 0);
    Level::update();
    EXPECT_EQ(Level::remaining.size(), 26u);
    Level::popLetter();
    Level::remaining = {};
    // Taking a letter from an empty row must leave it empty: the script places 31 enemies for 27
    // letters.
    Level::popLetter();
    EXPECT_TRUE(Level::remaining.empty());
}

// The top row of each letter's ink, from the left, read from the window.
std::vector<int> letterTops() {
    Vesk_clear();
    Vesk_setBlendMode(BLEND_ALPHA);
    // This also moves the bump on, so calling the helper twice for one frame would skip a step.
    Level::draw();
    const FrameGrab grab;
    std::vector<int> tops;
    for (size_t i = 0; i < Level::remaining.size(); i++) {
        const int centre = 100 + 15 * static_cast<int>(i);
        int top = -1;
        for (int y = 330; y < 380 && top < 0; y++) {
            // The strip is 7 pixels wide and the centres are 15 apart, so the strips of
            // neighbouring letters do not overlap.
            if (grab.countNot(centre - 3, y, centre + 4, y + 1, BLACK) > 0) top = y;
        }
        tops.push_back(top);
    }
    return tops;
}

// Lift of each letter relative to the row's resting line.
std::vector<int> lifts(const std::vector<int>& tops, int resting) {
    std::vector<int> out;
    // y grows downwards, so a raised letter has the smaller top and gets a positive lift.
    for (int top : tops) out.push_back(resting - top);
    return out;
}

TEST_F(LevelTest, BumpRunsAlongTheRowFourFramesPerLetter) {
    Level::remaining = "WWWW";
    std::vector<std::vector<int>> seen;
    int resting = 0;
    for (int frame = 1; frame <= 18; frame++) {
        const std::vector<int> tops = letterTops();
        if (frame == 1) resting = tops[3];  // k = 0: the last letter rests
        seen.push_back(lifts(tops, resting));
    }
    const std::vector<int> a{5, 2, 0, 0}, b{2, 5, 2, 0}, c{0, 2, 5, 2}, d{0, 0, 2, 5},
        e{0, 0, 0, 2};
    // The counter is raised before it is used, so the first group has three frames, not four. Four
    // letters make a cycle of 16: in frame 16 the bump has run past the end, only the last letter
    // is still lifted by 2, and the counter returns to 0. Frames 17 and 18 leave it at 2.
    const std::vector<std::vector<int>> expected = {a, a, a, b, b, b, b, c, c,
                                                    c, c, d, d, d, d, e, a, a};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Level::waveCount, 2);
}

TEST_F(LevelTest, OneLetterIsRaisedThreeFramesThenTwoPixelsForOne) {
    Level::remaining = "Z";
    std::vector<int> tops;
    for (int frame = 0; frame < 8; frame++) tops.push_back(letterTops()[0]);
    const int highest = *std::min_element(tops.begin(), tops.end());
    // A single letter never comes to rest, so its tops are measured from the highest one; the low
    // frame lies 5 - 2 = 3 pixels below it.
    for (int& top : tops) top -= highest;
    EXPECT_EQ(tops, (std::vector<int>{0, 0, 0, 3, 0, 0, 0, 3}));
}

TEST_F(LevelTest, EmptyRowDrawsNothingAndKeepsItsCounter) {
    Level::remaining = {};
    Level::waveCount = 7;
    EXPECT_FALSE(inkOf([] { Level::draw(); }).any);
    EXPECT_EQ(Level::waveCount, 7);
}

// The letters are white: every pixel of their ink is a grey (the font's
// blended rows) and the strokes are pure white.
TEST_F(LevelTest, RowOfLettersIsDrawnInWhite) {
    Level::remaining = "WXYZ";
    Vesk_clear();
    Vesk_setBlendMode(BLEND_ALPHA);
    Level::draw();
    const FrameGrab grab;
    int white = 0, coloured = 0;
    for (int y = 330; y < 380; y++) {
        for (int x = 85; x < 160; x++) {
            const Rgb c = grab.at(x, y);
            white += c == Rgb{255, 255, 255};
            // The black background has equal channels too, so the whole area can be tested without
            // masking the letters.
            coloured += c.r != c.g || c.g != c.b;
        }
    }
    EXPECT_GT(white, 40);
    EXPECT_EQ(coloured, 0);
}

}  // namespace
