#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "framework/draw.h"
#include "framework/frame.h"
#include "framework/input.h"
#include "framework/sound.h"
#include "game/game_host.h"
#include "game/game_run.h"
#include "game/level.h"
#include "game/pools.h"
#include "tests/support/fake_platform.h"

// The whole game in the real window, fed random presses of up, down and
// fire for a million frames in all (a quarter per seed), with the game's
// invariants checked after every frame. Frames run through the game's own
// frame loop, back to back without the frame wait; one frame in DRAW_EVERY
// is drawn and swapped.

#ifndef SOAK_FRAMES_PER_SEED
#define SOAK_FRAMES_PER_SEED 250000
#endif

namespace {

constexpr int FRAMES_PER_SEED = SOAK_FRAMES_PER_SEED;
constexpr int DRAW_EVERY = 100;
constexpr int SHIP_LANES[] = {201, 227, 253, 279};

bool finite(const Token& token) {
    for (float value : {token.x, token.y, token.vx, token.vy, token.ax, token.ay}) {
        if (std::isnan(value)) return false;
    }
    return true;
}

// What is wrong with one pool, or an empty text.
template <class T>
std::string poolFault(const char* name, TokenManager<T>& pool, int capacity) {
    int alive = 0;
    for (const T& member : pool.getArray()) {
        alive += member.alive ? 1 : 0;
        if (!finite(member)) return std::string(name) + ": NaN position";
    }
    if (static_cast<int>(pool.getArray().size()) != capacity || alive > capacity) {
        return std::string(name) + ": " + std::to_string(alive) + " alive of " +
               std::to_string(pool.getArray().size());
    }
    return "";
}

class SoakTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { installFakePlatform(); }
    void TearDown() override { restoreSdlPlatform(); }

    // The first broken invariant after a frame, or an empty text.
    std::string fault(int& lastTime) {
        const SceneMain& game = *scene;
        const int state = game.state;
        if (state != 0 && state != 1 && !(state >= 4 && state <= 7)) {
            return "state " + std::to_string(state);
        }
        bool onLane = false;
        for (int lane : SHIP_LANES) onLane = onLane || game.player.y == static_cast<float>(lane);
        if (game.player.x != 13.0f || !onLane) {
            std::ostringstream where;
            where << "ship at (" << game.player.x << ", " << game.player.y << ")";
            return where.str();
        }
        // The title belongs to the next game: the stage clock starts over there.
        if (state == SceneMain::TITLE) {
            if (Level::time != 0) return "stage clock running on the title";
        } else if (Level::time < lastTime) {
            return "stage clock went back from " + std::to_string(lastTime) + " to " +
                   std::to_string(Level::time);
        }
        lastTime = Level::time;
        for (const std::string& pool : {poolFault("shots", *shots, SHOT_CAPACITY),
                                        poolFault("reflections", *reflections, REFLECTION_CAPACITY),
                                        poolFault("bullets", *bullets, BULLET_CAPACITY),
                                        poolFault("enemies", *enemies, ENEMY_CAPACITY),
                                        poolFault("particles", *particles, PARTICLE_CAPACITY)}) {
            if (!pool.empty()) return pool;
        }
        return "";
    }
};

TEST_P(SoakTest, RandomPlayKeepsTheInvariantsEveryFrame) {
    const uint32_t seed = GetParam();
    std::mt19937 presses(seed);
    // Each key is down in about a third of the frames, so presses (up in
    // one sample, down in the next) come often and in every combination.
    std::bernoulli_distribution down(1.0 / 3.0);
    Vesk_seedRandom(seed);
    if (!Vesk_hasWAV("destroy1")) registerSounds();
    GameRun run;
    run.start();

    int lastTime = 0, games = 0, longest = 0, furthest = 0;
    int previousState = scene->state;
    for (int frame = 0; frame < FRAMES_PER_SEED; ++frame) {
        run.step(frame % DRAW_EVERY == 0);
        const std::string broken = fault(lastTime);
        ASSERT_EQ(broken, "") << "frame " << frame << " of seed " << seed;
        if (previousState == SceneMain::TITLE && scene->state == SceneMain::PLAY) ++games;
        previousState = scene->state;
        longest = std::max(longest, scene->playTime);
        furthest = std::max(furthest, Level::time);
        FakePlatformState& platform = fakePlatform();
        platform.keys[VeskKey::SDLK_UP] = down(presses);
        platform.keys[VeskKey::SDLK_DOWN] = down(presses);
        platform.keys[VeskKey::SDLK_SPACE] = down(presses);
        run.finish(FrameEnd::NO_WINDOW);
    }
    // The random play must really have cycled through many games.
    EXPECT_GT(games, FRAMES_PER_SEED / 2000);
    RecordProperty("games", games);
    RecordProperty("longestPlayFrames", longest);
    RecordProperty("furthestStageTime", furthest);
    std::cout << "seed " << seed << ": " << games << " games, longest " << longest
              << " play frames, stage time up to " << furthest << "\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakTest, ::testing::Values(1u, 7u, 1234u, 4000000000u));

}  // namespace
