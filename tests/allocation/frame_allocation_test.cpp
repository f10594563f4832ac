#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "framework/draw.h"
#include "framework/frame.h"
#include "framework/input.h"
#include "framework/platform.h"
#include "framework/window/sdl_platform.h"
#include "framework/random.h"
#include "framework/replay.h"
#include "framework/sound.h"
#include "game/enemy.h"
#include "game/game_run.h"
#include "game/game_run.h"
#include "game/grid.h"
#include "game/level.h"
#include "game/pools.h"
#include "game/scene_main.h"
#include "tests/allocation/allocation_counter.h"
#include "tests/support/window_environment.h"

namespace {

// ---- the counter itself tells the owners apart ---------------------------

struct OwnerCase {
    const char* what;
    void (*action)();
    int64_t AllocationTally::*owner;
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.what; }

class AllocationOwnerTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(AllocationOwnerTest, IsCountedForTheCodeThatAsked) {
    GetParam().action();  // whatever happens only once is done before counting
    startCountingAllocations();
    GetParam().action();
    const AllocationTally tally = stopCountingAllocations();
    const int64_t total = tally.byProgram + tally.byRenderer + tally.byLibraries;
    EXPECT_GT(tally.*GetParam().owner, 0);
    EXPECT_EQ(tally.*GetParam().owner, total);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllocationOwnerTest,
    ::testing::Values(OwnerCase{"a long string", [] { volatile std::string s(100, 'x'); },
                                &AllocationTally::byProgram},
                      OwnerCase{"strdup, through the C runtime",
                                [] { free(strdup("through libc")); }, &AllocationTally::byProgram},
                      OwnerCase{"a file opened by SDL",
                                [] { SDL_RWclose(SDL_RWFromFile("resource/vesk.bmp", "rb")); },
                                &AllocationTally::byLibraries},
                      // Mesa's software renderer allocates for every polygon it is given.
                      OwnerCase{"a polygon drawn and finished",
                                [] {
                                    Vesk_drawBox(10, 10, 20, 20, 0, 0.0f, 255, 0, 0, 255);
                                    glFinish();
                                },
                                &AllocationTally::byRenderer}));

// ---- the game's frames ---------------------------------------------------

// The clock moves only when the frame wait sleeps, so frames run as fast as
// the renderer allows; the keys are the test's.
uint32_t clockTicks = 1;
uint8_t keys[INPUT_KEY_COUNT];

uint32_t testTicks() { return clockTicks; }
void testDelay(uint32_t ms) { clockTicks += ms; }
const uint8_t* testKeyState(int* count) {
    *count = INPUT_KEY_COUNT;
    return keys;
}

int destroySounds = 0;
int shotSounds = 0;
void countSounds(bool music, std::string_view call) {
    if (music) return;
    destroySounds += call.starts_with("play destroy1 ");
    shotSounds += call.starts_with("play falcon ");
}

// A generator of its own, so that the field's layout leaves the game's
// random sequence alone.
uint32_t fieldSeed = 12345;
int fieldRandom(int low, int high) {
    fieldSeed = fieldSeed * 1664525u + 1013904223u;
    return low + static_cast<int>((fieldSeed >> 8) % static_cast<uint32_t>(high - low));
}

// Fills every pool up again the way play fills them: gunners and escorts
// standing or walking, straight bullets in every lane, reflections flying
// into the enemies, explosions. The ship stays in lane 0 behind its mirror,
// which turns every bullet of that lane, so play goes on while objects keep
// dying and being spawned.
void fillField() {
    while (enemies->getInstance()) {
        const bool walking = fieldRandom(0, 2) == 0;
        addEnemyOnGrid(fieldRandom(0, 2) ? Enemy::GUNNER : Enemy::ESCORT, fieldRandom(8, 24),
                       fieldRandom(0, 4), walking ? 180.0f : 0.0f, walking ? 1.0f : 0.0f);
    }
    while (bullets->getInstance()) {
        addBullet(columnCentre(fieldRandom(6, 24)), laneCentre(fieldRandom(0, 4)), 180.0f,
                  static_cast<float>(fieldRandom(4, 13)));
    }
    while (reflections->getInstance()) {
        addReflection(columnCentre(fieldRandom(2, 20)), laneCentre(fieldRandom(0, 4)), 0.0f, 20.0f);
    }
    while (particles->getInstance()) {
        addExplosion(static_cast<float>(fieldRandom(0, 640)), laneCentre(fieldRandom(0, 4)));
    }
}

class FrameAllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Vesk_hasWAV("destroy1")) {
            Vesk_loadWAV("falcon", "resource/sound/falcon.wav");
            Vesk_loadWAV("damage", "resource/sound/damage.wav");
            Vesk_loadWAV("destroy1", "resource/sound/destroy1.wav");
        }
        VeskPlatform platform = Vesk_sdlPlatform();
        platform.getTicks = testTicks;
        platform.delay = testDelay;
        platform.getKeyState = testKeyState;
        Vesk_setPlatform(platform);
        Vesk_resetInput();
        Vesk_resetPacing();
        Vesk_seedRandom(3);
        Vesk_setSoundObserver(countSounds);
        run.start();
    }

    void TearDown() override {
        Vesk_stopRecording();
        Vesk_setSoundObserver(nullptr);
        Vesk_setPlatform(Vesk_sdlPlatform());
        Vesk_resetInput();
        Vesk_releaseBgm();
    }

    // One pass of the game's loop, with fire down in every other frame: a
    // new mirror as soon as the old one is gone.
    void frame(int number, bool busy) {
        if (busy) fillField();
        run.step(true);
        keys[VeskKey::SDLK_z] = number % 2 == 0;
        run.endFrame(FrameEnd::PACED);
    }

    GameRun run;
};

TEST_F(FrameAllocationTest, TenThousandBusyFramesAllocateNothingOutsideTheRenderer) {
    // Which pixels the renderer fills is none of this test's business, and
    // filling them was most of its time: a one-pixel scissor box keeps Mesa
    // from rasterising, while every call of ours is made as before. Set
    // before the first frame, so that the renderer builds its state for it
    // before the count.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    // The title, then fire starts play and its music; the stage clock is put
    // past its timetable so that only the filler places enemies. These
    // frames also let the renderer build its state once.
    int number = 0;
    for (; number < 30; ++number) frame(number, false);
    ASSERT_EQ(scene->state, SceneMain::PLAY);
    Level::time = 2000;
    for (; number < 300; ++number) frame(number, true);
    destroySounds = shotSounds = 0;

    constexpr int FRAMES = 10000;
    int playFrames = 0;
    startCountingAllocations();
    for (int i = 0; i < FRAMES; ++i, ++number) {
        frame(number, true);
        playFrames += scene->state == SceneMain::PLAY ? 1 : 0;
    }
    const AllocationTally tally = stopCountingAllocations();
    glDisable(GL_SCISSOR_TEST);

    EXPECT_EQ(playFrames, FRAMES) << "the ship was hit: the field left play";
    EXPECT_GT(destroySounds, FRAMES) << "enemies were not being destroyed";
    EXPECT_GT(shotSounds, FRAMES / 100) << "the mirror was not being placed";
    EXPECT_EQ(tally.byProgram, 0);
    EXPECT_EQ(tally.byLibraries, 0);
    // The mixer's thread decodes the music as it plays; its decoder may grow
    // a buffer when a longer page comes, but must not allocate for every
    // buffer it mixes (several hundred over these frames).
    EXPECT_LT(tally.byLibrariesOnOtherThreads, FRAMES / 100);
    if (tally.byProgram + tally.byLibraries > 0) printAllocationSites();
    // Not a target of ours: Mesa's software renderer allocates for each
    // polygon and each buffer swap. Shown so that a change is seen.
    RecordProperty("renderer_allocations_per_frame", std::to_string(tally.byRenderer / FRAMES));
    printf("the renderer allocated %.1f times a frame; the mixer's thread %lld times in all\n",
           static_cast<double>(tally.byRenderer) / FRAMES,
           static_cast<long long>(tally.byLibrariesOnOtherThreads));
}

// While recording, the frame loop digests the state and writes a check once
// a second. With the keys left alone no input line is due (those are built
// as strings, once a change), so ten busy seconds show what the checks cost.
TEST_F(FrameAllocationTest, RecordedChecksAllocateNothing) {
    int number = 0;
    for (; number < 30; ++number) frame(number, false);
    ASSERT_EQ(scene->state, SceneMain::PLAY);
    Level::time = 2000;
    keys[VeskKey::SDLK_z] = 0;
    const std::string file = testDirectoryFile("checked-record.txt");
    Vesk_startRecording(file, 3, "test");
    // Undrawn: the renderer's own allocations are not what is looked at here.
    auto busyFrame = [&] {
        fillField();
        run.step(false);
        run.endFrame(FrameEnd::PACED);
    };
    for (int i = 0; i < 120; ++i) busyFrame();

    constexpr int FRAMES = 600;
    startCountingAllocations();
    for (int i = 0; i < FRAMES; ++i) busyFrame();
    const AllocationTally tally = stopCountingAllocations();
    Vesk_stopRecording();

    EXPECT_EQ(tally.byProgram, 0);
    EXPECT_EQ(tally.byLibraries, 0);
    if (tally.byProgram + tally.byLibraries > 0) printAllocationSites();
    EXPECT_EQ(Vesk_loadReplay(file, "test").checks.size(), (120 + FRAMES) / CHECK_INTERVAL);
}

}  // namespace
