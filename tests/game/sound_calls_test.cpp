#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/input.h"
#include "framework/sound.h"
#include "game/scene_main.h"
#include "game_fixture.h"

namespace {

using namespace VeskKey;

// Every sound and music call of the observed frame, in order. The prefix
// keeps a sound and a music call with the same text apart.
std::vector<std::string> calls;

void record(bool music, std::string_view what) {
    calls.push_back((music ? "music: " : "sound: ") + std::string(what));
}

// Listens for exactly the frame under test, and stops listening even when
// the frame throws.
struct ListeningToOneFrame {
    ListeningToOneFrame() {
        calls.clear();
        Vesk_setSoundObserver(record);
    }
    ~ListeningToOneFrame() { Vesk_setSoundObserver(nullptr); }
    ListeningToOneFrame(const ListeningToOneFrame&) = delete;
    ListeningToOneFrame& operator=(const ListeningToOneFrame&) = delete;
};

// Play with the stage clock past its last entry: only what a row places is
// on the field, and the previous snapshot has every key up.
void playOnEmptyStage(SceneMain& scene) {
    scene.state = SceneMain::PLAY;
    Level::time = 2000;
    sampleWithKeys({});
}

// Play with the stage clock at one timetable entry and an empty field.
void playAtStageTime(SceneMain& scene, int time) {
    scene.state = SceneMain::PLAY;
    Level::time = time;
    sampleWithKeys({});
}

struct SoundCase {
    const char* name;
    // Brings the scene to the frame before the event, previous snapshot included.
    void (*setup)(SceneMain& scene);
    bool fire;  // fire pushed in the event frame
    std::vector<std::string> expected;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

const std::string DESTROY_HALT = "sound: halt channel 7";
const std::string DESTROY_PLAY = "sound: play destroy1 loops 0 channel 7";
const std::string HIT_FADE = "music: stop fadeOut 2000";
const std::string HIT_SOUND = "sound: play damage loops 0 channel -1";

const std::vector<SoundCase> CASES = {
    // The press that starts play places no shot, so no "falcon" either.
    {"FireOnTheTitleStartsThePlayMusic",
     [](SceneMain&) { sampleWithKeys({}); },
     true,
     {"music: play resource/sound/bgm1.ogg loops 0 fadeIn 0"}},
    {"FireInPlayPlacesTheMirror",
     playOnEmptyStage,
     true,
     {"sound: play falcon loops 0 channel -1"}},
    // In its last frame the mirror still fills the pool when the ship fires:
    // the ship moves before the shots run out their life.
    {"FireRefusedInTheMirrorsLastFrame",
     [](SceneMain& scene) {
         playOnEmptyStage(scene);
         addShot(39, 201)->life = 1;
     },
     true,
     {}},
    {"BulletHitsTheShip",
     [](SceneMain& scene) {
         playOnEmptyStage(scene);
         addBullet(39, 201, 180, 1);
     },
     false,
     {HIT_FADE, HIT_SOUND}},
    // The scan goes on after the first hit, so the second bullet hits again.
    {"TwoBulletsHitTheShip",
     [](SceneMain& scene) {
         playOnEmptyStage(scene);
         addBullet(39, 201, 180, 1);
         addBullet(39, 201, 180, 1);
     },
     false,
     {HIT_FADE, HIT_SOUND, HIT_FADE, HIT_SOUND}},
    {"ReflectionDestroysAGunner",
     [](SceneMain& scene) {
         playOnEmptyStage(scene);
         addEnemyOnGrid(Enemy::GUNNER, 10, 1, 0, 0);
         addReflection(240, 227, 0, 20);
     },
     false,
     {DESTROY_HALT, DESTROY_PLAY}},
    {"TwoReflectionsDestroyOneGunnerTwice",
     [](SceneMain& scene) {
         playOnEmptyStage(scene);
         addEnemyOnGrid(Enemy::GUNNER, 10, 1, 0, 0);
         addReflection(230, 227, 0, 20);
         addReflection(240, 227, 0, 20);
     },
     false,
     {DESTROY_HALT, DESTROY_PLAY, DESTROY_HALT, DESTROY_PLAY}},
    // Reflections meet enemies before bullets meet the ship.
    {"GunnerDestroyedAndShipHitInOneFrame",
     [](SceneMain& scene) {
         playOnEmptyStage(scene);
         addBullet(39, 201, 180, 1);
         addEnemyOnGrid(Enemy::GUNNER, 10, 1, 0, 0);
         addReflection(240, 227, 0, 20);
     },
     false,
     {DESTROY_HALT, DESTROY_PLAY, HIT_FADE, HIT_SOUND}},
    // The boss's first update places an escort in this same frame; the
    // boss's kill sweeps that escort and the gunner, each with its own
    // sound, before its own.
    {"BossDestroyedTakesEveryEnemyWithIt",
     [](SceneMain& scene) {
         playOnEmptyStage(scene);
         addEnemyOnGrid(Enemy::BOSS, 10, 2, 0, 0);
         addEnemyOnGrid(Enemy::GUNNER, 20, 0, 0, 0);
         addReflection(240, 253, 0, 20);
     },
     false,
     {DESTROY_HALT, DESTROY_PLAY, DESTROY_HALT, DESTROY_PLAY, DESTROY_HALT, DESTROY_PLAY}},
    // The frame after the boss's death ends play without moving anything:
    // the bullet at the ship would otherwise hit it.
    {"ClearFadesThePlayMusicAndMovesNothing",
     [](SceneMain& scene) {
         playOnEmptyStage(scene);
         Level::bossDestroyed = true;
         addBullet(39, 201, 180, 1);
     },
     false,
     {"music: stop fadeOut 2000"}},
    {"StageTime420FadesTheFirstMusic",
     [](SceneMain& scene) { playAtStageTime(scene, 420); },
     false,
     {"music: stop fadeOut 5000"}},
    {"StageTime560PlaysTheSecondMusic",
     [](SceneMain& scene) { playAtStageTime(scene, 560); },
     false,
     {"music: play resource/sound/bgm2.ogg loops 0 fadeIn 0"}},
    {"StageTime1140FadesTheSecondMusic",
     [](SceneMain& scene) { playAtStageTime(scene, 1140); },
     false,
     {"music: stop fadeOut 2000"}},
    {"StageTime1170PlaysTheThirdMusic",
     [](SceneMain& scene) { playAtStageTime(scene, 1170); },
     false,
     {"music: play resource/sound/bgm3.ogg loops 0 fadeIn 0"}},
    // The entry at 420 waits on its two diagonal gunners; while the clock
    // stands the fade must not start again.
    {"FadeIsNotRepeatedWhileTheStageWaits",
     [](SceneMain& scene) {
         playAtStageTime(scene, 420);
         scene.move();
         sampleWithKeys({});
     },
     false,
     {}},
    // A new game is prepared in silence; the title has no music of its own.
    {"FireOnGameOverStartsNoMusic",
     [](SceneMain& scene) {
         scene.state = SceneMain::GAMEOVER;
         sampleWithKeys({});
     },
     true,
     {}},
};

class SoundCallsTest : public GameTest, public ::testing::WithParamInterface<SoundCase> {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = std::make_unique<SceneMain>();
        scene->start();
    }
    void TearDown() override {
        Vesk_releaseBgm();
        GameTest::TearDown();
    }

    std::unique_ptr<SceneMain> scene;
};

TEST_P(SoundCallsTest, FrameMakesExactlyTheseCalls) {
    const SoundCase& c = GetParam();
    c.setup(*scene);
    if (c.fire) {
        input({SDLK_SPACE});
    } else {
        input({});
    }
    {
        const ListeningToOneFrame listening;
        scene->move();
    }
    EXPECT_EQ(calls, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Events, SoundCallsTest, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<SoundCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
