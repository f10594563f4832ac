/*
 * Checks the ship's lane steps, its firing and its death, and the life of its shot. The ship tests
 * run a Player without a scene: a frame sets the keys, updates the ship and then the shots, so a
 * new shot already ages in the frame that places it. The pool holds one shot, so that shot's life
 * sets how often the ship can fire.
 */
#include "game/player.h"

#include <vector>

#include "framework/input.h"
#include "game_fixture.h"
#include "tests/game/draw_helpers.h"

namespace {

using namespace VeskKey;

class PlayerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        player.spawn(13, 201);
    }
    // One frame of the ship and its shot, in the scene's order.
    void frame(const std::vector<int>& keys) {
        sampleWithKeys(keys);
        player.update();
        shots->updateAll();
    }
    Player player;
};

// The lanes lie 26 pixels apart, at y 201, 227, 253 and 279. A key still held from the frame
// before moves nothing, hence the empty frames between presses of one key.
TEST_F(PlayerTest, StepsOneLanePerPressAndStopsAtTheOuterLanes) {
    // Vectors, not initializer lists: a list's array would not outlive this
    // table's initialisation.
    const std::vector<std::pair<std::vector<int>, float>> frames = {
        {{SDLK_UP}, 201}, {{}, 201},          {{SDLK_DOWN}, 227}, {{SDLK_DOWN}, 227},
        {{}, 227},        {{SDLK_DOWN}, 253}, {{}, 253},          {{SDLK_DOWN}, 279},
        {{}, 279},        {{SDLK_DOWN}, 279}, {{}, 279},          {{SDLK_UP, SDLK_DOWN}, 253},
        {{}, 253},        {{SDLK_UP}, 227},
    };
    std::vector<float> ys, expected;
    for (const auto& [keys, y] : frames) {
        frame(keys);
        ys.push_back(player.y);
        expected.push_back(y);
    }
    EXPECT_EQ(ys, expected);
    EXPECT_EQ(player.x, 13);
}

TEST_F(PlayerTest, ShotGoesInFrontOfTheLaneTheShipLeaves) {
    frame({SDLK_z, SDLK_DOWN});
    Shot& shot = shots->getArray()[0];
    EXPECT_TRUE(shot.alive);
    EXPECT_EQ(shot.x, 39);
    EXPECT_EQ(shot.y, 201);
    EXPECT_EQ(player.y, 227);
    // The first DOWN is still held from the firing frame and moves nothing; after it the ship
    // changes lane every frame, well within the shot's 60 frames.
    for (int i = 0; i < 10; i++)
        frame(i % 2 ? std::vector<int>{SDLK_UP} : std::vector<int>{SDLK_DOWN});
    EXPECT_EQ(shot.x, 39) << "the shot never moves";
    EXPECT_EQ(shot.y, 201);
}

TEST_F(PlayerTest, FiresAtMostOnceEverySixtyFrames) {
    // Z and Space in turn: fire reads as pressed in every frame.
    std::vector<int> placed, lives;
    for (int f = 0; f < 130; f++) {
        frame(f % 2 ? std::vector<int>{SDLK_SPACE} : std::vector<int>{SDLK_z});
        const Shot& shot = shots->getArray()[0];
        // A shot starts with life 60 and loses one in the frame that places it, so 59 marks that
        // frame. In frame 59 the pool is still full when the ship fires and is freed only
        // afterwards, so the next shot comes in frame 60.
        if (shot.alive && shot.life == 59) placed.push_back(f);
        if (f < 61) lives.push_back(shot.alive ? shot.life : 0);
    }
    EXPECT_EQ(placed, (std::vector<int>{0, 60, 120}));
    EXPECT_EQ(lives[58], 1);
    EXPECT_EQ(lives[59], 0) << "freed by its update in the 60th frame";
}

TEST_F(PlayerTest, KillBurstsEightStarsAndHidesTheShip) {
    player.y = 253;
    const Ink alive = inkOf([&] { player.draw(); });
    const Ink expected = inkOf([] { Vesk_drawString(">", 13, 253, 3, 255, 255, 255, 255); });
    EXPECT_EQ(alive, expected);
    player.kill();
    EXPECT_FALSE(player.alive);
    EXPECT_EQ(countAlive(*particles), 8);
    for (const Particle& particle : particles->getArray()) {
        if (!particle.alive) continue;
        EXPECT_EQ(particle.x, 13);
        EXPECT_EQ(particle.y, 253);
    }
    EXPECT_FALSE(inkOf([&] { player.draw(); }).any);
}

class ShotTest : public GameTest {};

TEST_F(ShotTest, PoolOfOneRefusesASecondShotWhileTheFirstLives) {
    ASSERT_NE(addShot(39, 227), nullptr);
    EXPECT_EQ(addShot(39, 253), nullptr);
    EXPECT_EQ(shots->getArray()[0].y, 227);
}

TEST_F(ShotTest, DrawnSteadilyThenBlinking) {
    Shot* shot = addShot(39, 227);
    const Ink reference = inkOf([] { Vesk_drawString("#", 39, 227, 3, 255, 255, 255, 255); });
    std::vector<int> hidden;
    while (shot->alive) {
        shot->update();  // first drawn with life 59, as in the frame it was placed
        if (!shot->alive) break;
        const Ink ink = inkOf([&] { shot->draw(); });
        if (!ink.any) {
            hidden.push_back(shot->life);
        } else {
            EXPECT_EQ(ink, reference) << "life " << shot->life;
        }
    }
    // From life 27 down, four hidden frames alternate with four shown: 27 to 24 hidden, 23 to 20
    // shown. The last group has three, as the shot is freed at 0 before it is drawn.
    EXPECT_EQ(hidden, (std::vector<int>{27, 26, 25, 24, 19, 18, 17, 16, 11, 10, 9, 8, 3, 2, 1}));
}

}  // namespace
