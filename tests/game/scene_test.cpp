/*
 * Runs the whole scene frame by frame and checks its states, from the title through play to game
 * over or clear, along with the timer and the texts drawn. A test sets the state, the stage clock
 * and the shared object pools, then calls move() once per frame with chosen keys. Several tests
 * depend on the order within a frame, such as a shot turning a bullet before it can hit the ship.
 * The stage clock, its entries and the boss flag are static in Level.
 */
#include <memory>
#include <string>
#include <vector>

#include "framework/error.h"
#include "framework/input.h"
#include "game/play_time.h"
#include "game/scene_main.h"
#include "game_fixture.h"
#include "tests/game/draw_helpers.h"

namespace {

using namespace VeskKey;

struct TimerCase {
    int frames;
    const char* text;
    int ms;  // what the timer reads, as milliseconds to rank by
};

void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.frames << " frames"; }

class TimerTextTest : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerTextTest, SixtyFramesASecond) {
    EXPECT_STREQ(timerText(GetParam().frames).data(), GetParam().text);
    EXPECT_EQ(PlayTime::of(GetParam().frames).totalMs(), GetParam().ms);
}

// Milliseconds are cut, not rounded: one frame is 16.67 ms and reads 016, 59 frames are 983.3 ms
// and read 983. Minutes may grow past two digits, as 100 * 3600 + 61 frames show.
INSTANTIATE_TEST_SUITE_P(
    Frames, TimerTextTest,
    ::testing::Values(TimerCase{0, "TIME 00:00:000", 0}, TimerCase{1, "TIME 00:00:016", 16},
                      TimerCase{59, "TIME 00:00:983", 983}, TimerCase{60, "TIME 00:01:000", 1000},
                      TimerCase{3599, "TIME 00:59:983", 59983},
                      TimerCase{3600, "TIME 01:00:000", 60000},
                      TimerCase{100 * 3600 + 61, "TIME 100:01:016", 6001016}));

class SceneTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = std::make_unique<SceneMain>();
        scene->start();
    }

    // Play with a stage clock past its last entry: only the objects a test
    // places are on the field.
    void playOnEmptyStage() {
        scene->state = SceneMain::PLAY;
        Level::time = 2000;
        // Sampling no keys here makes a key given to the first frame count as a new press.
        input({});
    }

    void frame(std::initializer_list<int> keys = {}) {
        input(keys);
        scene->move();
    }

    std::unique_ptr<SceneMain> scene;
};

TEST_F(SceneTest, StartShowsTheTitleWithAClosedBandAndTheShipInLaneZero) {
    EXPECT_EQ(scene->state, SceneMain::TITLE);
    EXPECT_EQ(scene->counter, 0);
    EXPECT_EQ(scene->playTime, 0);
    EXPECT_EQ(scene->back.cover, 120);
    EXPECT_TRUE(scene->player.alive);
    EXPECT_EQ(scene->player.x, 13);
    EXPECT_EQ(scene->player.y, 201);
    EXPECT_EQ(Level::remaining.size(), 27u);
}

TEST_F(SceneTest, PushSpaceBlinksOnATwoSecondCycle) {
    std::vector<int> shown;
    for (int counter : {0, 89, 90, 119, 120, 209, 210}) {
        scene->counter = counter;
        Vesk_clear();
        scene->draw();
        const FrameGrab grab;
        // The text's row; the band and the grid stay clear of it.
        if (grab.countNot(224, 272, 416, 289, Rgb{128, 128, 128}) > 0) shown.push_back(counter);
    }
    // The text shows for the first 90 counts of each 120: 89 is the last shown, 90 to 119 are
    // hidden, 120 shows again.
    EXPECT_EQ(shown, (std::vector<int>{0, 89, 120, 209}));
}

int whitePixels(const FrameGrab& grab, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) count += grab.at(x, y) == Rgb{255, 255, 255};
    }
    return count;
}

TEST_F(SceneTest, EachStateShowsItsTextAndTheTimerShowsEverywhere) {
    scene->back.cover = 0;
    scene->playTime = 3661;
    struct Expectation {
        int state;
        bool title, gameOver, clear;
    };
    for (const Expectation& e : {Expectation{SceneMain::TITLE, true, false, false},
                                 Expectation{SceneMain::PLAY, false, false, false},
                                 Expectation{SceneMain::GAMEOVER_DELAY, false, false, false},
                                 Expectation{SceneMain::GAMEOVER, false, true, false},
                                 Expectation{SceneMain::CLEAR_DELAY, false, false, false},
                                 Expectation{SceneMain::CLEAR, false, false, true}}) {
        scene->state = e.state;
        Vesk_clear();
        scene->draw();
        const FrameGrab grab;
        EXPECT_EQ(whitePixels(grab, 168, 192, 472, 208) > 0, e.title) << "state " << e.state;
        // "GAME OVER" is one letter shorter than "GAME CLEAR": its last
        // column stays clear of the longer text's last letter.
        EXPECT_EQ(whitePixels(grab, 240, 232, 400, 248) > 0, e.gameOver || e.clear)
            << "state " << e.state;
        // Ten letters of 16 pixels centred on 320 span 240 to 400 and nine span 248 to 392, so
        // only the longer text reaches this strip.
        EXPECT_EQ(whitePixels(grab, 392, 232, 400, 248) > 0, e.clear) << "state " << e.state;

        std::vector<Rgb> timer;
        for (int y = 84; y < 116; y++) {
            for (int x = 180; x < 460; x++) timer.push_back(grab.at(x, y));
        }
        Vesk_clear();
        scene->back.draw();
        Vesk_drawString("TIME 01:01:016", 320, 100, 4, 255, 255, 255, 255);
        const FrameGrab reference;
        std::vector<Rgb> expected;
        for (int y = 84; y < 116; y++) {
            for (int x = 180; x < 460; x++) expected.push_back(reference.at(x, y));
        }
        EXPECT_TRUE(timer == expected) << "state " << e.state;
    }
}

TEST_F(SceneTest, FireOnTheTitleStartsPlayWithoutPlacingAShot) {
    frame();
    EXPECT_EQ(scene->back.cover, 108) << "the band opens on the title";
    frame({SDLK_SPACE});
    EXPECT_EQ(scene->state, SceneMain::PLAY);
    EXPECT_EQ(scene->counter, 0);
    // Fire is still held from the frame before, so it is no new press and places no shot. The
    // frame that started play ran no play logic, so this is the first one counted in playTime.
    frame({SDLK_SPACE});
    EXPECT_EQ(countAlive(*shots), 0);
    EXPECT_EQ(scene->playTime, 1);
    EXPECT_EQ(countEnemies(), 1) << "the first gunner";
}

class BulletOnShipTest : public SceneTest, public ::testing::WithParamInterface<bool> {};

// A bullet stepping to x = 26 lies in the shot's cell and in the ship's.
TEST_P(BulletOnShipTest, BulletTurnedByTheShotCannotHitTheShipInThatFrame) {
    const bool withShot = GetParam();
    playOnEmptyStage();
    if (withShot) addShot(39, 201);
    // The bullet moves 26 pixels in this frame, from 52 to 26, which is 13 from both the ship at
    // 13 and the shot at 39. Shots are checked first, so with a shot the bullet is already gone
    // when the ship is checked.
    addBullet(52, 201, 180, 1);
    frame();
    EXPECT_EQ(countAlive(*bullets), 0 + !withShot);
    EXPECT_EQ(countAlive(*reflections), 0 + withShot);
    EXPECT_EQ(scene->player.alive, withShot);
    EXPECT_EQ(scene->state, withShot ? SceneMain::PLAY : SceneMain::GAMEOVER_DELAY);
    if (withShot) {
        const Reflection& reflection = reflections->getArray()[0];
        // The reflection starts where the bullet was turned and does not move in the frame that
        // creates it.
        EXPECT_EQ(reflection.x, 26);
        EXPECT_EQ(reflection.y, 201);
    }
}

INSTANTIATE_TEST_SUITE_P(ShotOrNot, BulletOnShipTest, ::testing::Bool());

TEST_F(SceneTest, TwoBulletsKillTheShipTwiceAndTheDelayStillLastsThirty) {
    playOnEmptyStage();
    addBullet(39, 201, 180, 1);
    addBullet(39, 201, 180, 1);
    frame();
    EXPECT_EQ(scene->state, SceneMain::GAMEOVER_DELAY);
    EXPECT_EQ(countAlive(*particles), 16) << "two explosions";
    EXPECT_EQ(countAlive(*bullets), 2) << "the bullets stay";
    std::vector<int> states;
    for (int i = 0; i < 31; i++) {
        frame(i % 2 ? std::initializer_list<int>{SDLK_z} : std::initializer_list<int>{});
        states.push_back(scene->state);
    }
    // The thirtieth frame after the hit changes the state, so 29 delays come first; the second hit
    // adds none.
    std::vector<int> expected(29, SceneMain::GAMEOVER_DELAY);
    expected.push_back(SceneMain::GAMEOVER);
    expected.push_back(SceneMain::GAMEOVER);  // the presses in the delay are not kept
    EXPECT_EQ(states, expected);
    EXPECT_EQ(scene->playTime, 1);
}

TEST_F(SceneTest, BossKilledAndShipHitInOneFrameIsGameOver) {
    playOnEmptyStage();
    addEnemyOnGrid(Enemy::BOSS, 10, 2, 0, 0);
    addReflection(240, 253, 0, 20);
    addBullet(39, 279, 180, 1);
    scene->player.y = 279;
    frame();
    EXPECT_TRUE(Level::bossDestroyed);
    // The boss's death is acted on only by a later play frame, and the hit has already taken the
    // scene out of play, so the delay runs out to GAMEOVER, not CLEAR.
    EXPECT_EQ(scene->state, SceneMain::GAMEOVER_DELAY);
    for (int i = 0; i < 30; i++) frame();
    EXPECT_EQ(scene->state, SceneMain::GAMEOVER);
}

TEST_F(SceneTest, BossKillIsNoticedInTheNextPlayFrameWhichMovesNothing) {
    playOnEmptyStage();
    addEnemyOnGrid(Enemy::BOSS, 10, 2, 0, 0);
    addEnemyOnGrid(Enemy::GUNNER, 20, 0, 0, 0);
    addReflection(240, 253, 0, 20);
    frame();
    EXPECT_EQ(scene->state, SceneMain::PLAY);
    EXPECT_EQ(countEnemies(), 0);
    Reflection* late = addReflection(100, 227, 0, 20);
    frame();
    EXPECT_EQ(scene->state, SceneMain::CLEAR_DELAY);
    EXPECT_EQ(scene->counter, 30);
    EXPECT_EQ(scene->playTime, 2);
    EXPECT_EQ(late->x, 100) << "movePlay does not run in that frame";
    // The key held through the delay starts nothing. The empty frame after these is the thirtieth
    // and also releases the key, so the press after it is new and leads to the title.
    for (int i = 0; i < 29; i++) frame({SDLK_z});
    EXPECT_EQ(scene->state, SceneMain::CLEAR_DELAY);
    frame();
    EXPECT_EQ(scene->state, SceneMain::CLEAR);
    frame({SDLK_z});
    EXPECT_EQ(scene->state, SceneMain::TITLE);
}

TEST_F(SceneTest, EnemyTouchedByTwoReflectionsIsKilledTwice) {
    playOnEmptyStage();
    addEnemyOnGrid(Enemy::GUNNER, 10, 1, 0, 0);
    // In this frame the three move to 250, 260 and 120. The first two touch the gunner, and the
    // second still counts though the first has killed it, giving 2 * 8 stars.
    addReflection(230, 227, 0, 20);
    addReflection(240, 227, 0, 20);
    addReflection(100, 227, 0, 20);
    frame();
    EXPECT_EQ(countEnemies(), 0);
    EXPECT_EQ(countAlive(*particles), 16);
    EXPECT_EQ(countAlive(*reflections), 1) << "both touching reflections leave play";
}

TEST_F(SceneTest, FullReflectionPoolStillRemovesTheBullet) {
    playOnEmptyStage();
    // The fillers creep along lane 3, away from the shot and the bullet in lane 0. Checking their
    // y afterwards shows that none of them was replaced.
    for (int i = 0; i < REFLECTION_CAPACITY; i++) addReflection(0, 279, 0, 1);
    addShot(39, 201);
    addBullet(65, 201, 180, 1);
    frame();
    EXPECT_EQ(countAlive(*bullets), 0);
    EXPECT_EQ(countAlive(*reflections), REFLECTION_CAPACITY);
    for (const Reflection& reflection : reflections->getArray()) EXPECT_EQ(reflection.y, 279);
    EXPECT_EQ(scene->state, SceneMain::PLAY);
}

TEST_F(SceneTest, BulletInTheNeighbouringCellPassesTheShot) {
    playOnEmptyStage();
    addShot(39, 227);
    // The bullet goes from 91 to 65 in the first frame, one full cell from the shot at 39, and to
    // 39 in the second, where it is turned.
    addBullet(91, 227, 180, 1);
    frame();
    EXPECT_EQ(countAlive(*bullets), 1) << "26 pixels from the shot";
    frame();
    EXPECT_EQ(countAlive(*bullets), 0);
    EXPECT_EQ(countAlive(*reflections), 1);
}

TEST_F(SceneTest, FireOnGameOverPreparesANewGameWithoutMusic) {
    playOnEmptyStage();
    // Set away from 120 so that the check below proves a reset.
    scene->back.cover = 0;
    addBullet(39, 201, 180, 1);
    addEnemyOnGrid(Enemy::GUNNER, 10, 1, 0, 0);
    // One play frame in which the bullet hits, then the 30 frames of delay.
    for (int i = 0; i < 31; i++) frame();
    ASSERT_EQ(scene->state, SceneMain::GAMEOVER);
    frame({SDLK_z});
    EXPECT_EQ(scene->state, SceneMain::TITLE);
    EXPECT_EQ(scene->playTime, 0);
    EXPECT_EQ(scene->back.cover, 120);
    EXPECT_TRUE(scene->player.alive);
    EXPECT_EQ(scene->player.y, 201);
    EXPECT_EQ(countAlive(*bullets) + countEnemies() + countAlive(*particles), 0);
    EXPECT_EQ(Level::time, 0);
    EXPECT_EQ(Level::remaining.size(), 27u);
}

TEST_F(SceneTest, ParticlesMoveInEveryStateAndNothingElseOnEndScreens) {
    scene->state = SceneMain::GAMEOVER;
    Particle* particle = addParticle("*", 320, 240, 60, 0, 4);
    addBullet(300, 227, 180, 1);
    // The end screen updates the particle but not the bullet, which play would have moved on.
    frame();
    EXPECT_GT(particle->x, 320);
    EXPECT_EQ(bullets->getArray()[0].x, 300);
}

TEST_F(SceneTest, UnknownStateEndsTheProgram) {
    scene->state = 3;
    EXPECT_THROW(scene->move(), VeskError);
}

}  // namespace
