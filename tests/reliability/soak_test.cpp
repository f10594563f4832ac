#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "framework/input.h"
#include "framework/random.h"
#include "framework/sound.h"
#include "game/game_run.h"
#include "game/level.h"
#include "game/pools.h"
#include "tests/reliability/pilot.h"
#include "tests/support/fake_platform.h"

// The whole game in the real window, fed random presses of up, down and
// fire (and now and then a steered game) for a million frames in all (a
// quarter per seed), with the game's invariants checked after every frame.
// Frames run through the game's own frame loop, back to back without the
// frame wait; one frame in DRAW_EVERY is drawn and swapped.

#ifndef SOAK_FRAMES_PER_SEED
#define SOAK_FRAMES_PER_SEED 250000
#endif
#ifndef SOAK_DRAW_EVERY
#define SOAK_DRAW_EVERY 100
#endif

namespace {

constexpr int FRAMES_PER_SEED = SOAK_FRAMES_PER_SEED;
constexpr int DRAW_EVERY = SOAK_DRAW_EVERY;
constexpr int STEERED_ONE_IN = 10;

// The game's rules, written out here rather than taken from its headers, so
// that a wrong constant in the game shows up as a broken invariant.
constexpr float LANES[] = {201.0f, 227.0f, 253.0f, 279.0f};
constexpr float SHIP_X = 13.0f;
constexpr int END_DELAY_FRAMES = 30;
constexpr std::string_view STAGE_STRING = "WWWWWWWWWWWWXXXXWWWWYWWWWYZ";
constexpr int PARTICLES_PER_EXPLOSION = 8;
// A particle is made after the particle update of its frame and freed in
// the update of the 60th frame after: it is seen alive after 60 frames.
constexpr int PARTICLE_LIFE = 60;

// Explosions made in the frame being run. Each destruction plays its sound
// once with its explosion, so the sounds count them; the count is plain
// global state because the observer is a plain function.
int explosionsThisFrame = 0;

void countExplosions(bool music, std::string_view what) {
    if (music) return;
    if (what == "play destroy1 loops 0 channel 7" || what == "play damage loops 0 channel -1") {
        ++explosionsThisFrame;
    }
}

bool finite(const Token& token) {
    for (float value : {token.x, token.y, token.vx, token.vy, token.ax, token.ay}) {
        if (!std::isfinite(value)) return false;
    }
    return true;
}

bool onLane(float y) { return std::find(std::begin(LANES), std::end(LANES), y) != std::end(LANES); }

bool isDelay(int state) {
    return state == SceneMain::GAMEOVER_DELAY || state == SceneMain::CLEAR_DELAY;
}

std::string motionOf(const char* name, int index, const Token& token) {
    std::ostringstream text;
    text << name << "[" << index << "] at (" << token.x << ", " << token.y << ") moving ("
         << token.vx << ", " << token.vy << ") accelerating (" << token.ax << ", " << token.ay
         << ")";
    return text.str();
}

// Every member is looked at, in play or not: a member that went wrong in
// its last frame of play keeps the bad value after it is freed. Members in
// play of a class that keeps to the lanes must stand on a lane centre.
template <class T>
std::string poolFault(const char* name, TokenManager<T>& pool, bool keepsToLanes, int& alive) {
    alive = 0;
    int index = 0;
    for (const T& member : pool.getArray()) {
        if (!finite(member)) return "non-finite " + motionOf(name, index, member);
        if (member.alive) {
            ++alive;
            if (keepsToLanes && !onLane(member.y)) {
                return "off lane: " + motionOf(name, index, member);
            }
        }
        ++index;
    }
    return "";
}

// What the invariants carry from one frame to the next; the start values
// are those of a scene just started on its title.
class Invariants {
public:
    // The first invariant broken by the frame just run, or an empty text.
    // `firePressed` is whether that frame's logic saw a press of fire.
    std::string check(const SceneMain& game, bool firePressed, int explosions) {
        const int before = state;
        state = game.state;
        std::string broken = stateFault(before, firePressed);
        if (broken.empty()) broken = shipFault(game);
        if (broken.empty()) broken = playTimeFault(game, before);
        if (broken.empty()) broken = stageFault();
        if (broken.empty()) broken = poolsFault(explosions);
        return broken;
    }

private:
    // Title to play on fire, play to one of the delays, each delay to its
    // end screen after exactly 30 frames, an end screen to the title on
    // fire; or no change.
    std::string stateFault(int before, bool firePressed) {
        if (isDelay(before) && state == before) {
            if (++delayFrames > END_DELAY_FRAMES) {
                return stateName(state) + " still on after " + std::to_string(END_DELAY_FRAMES) +
                       " frames";
            }
            return "";
        }
        bool allowed = false;
        switch (before) {
            case SceneMain::TITLE:
                allowed = state == (firePressed ? SceneMain::PLAY : SceneMain::TITLE);
                break;
            case SceneMain::PLAY:
                allowed = state == SceneMain::PLAY || isDelay(state);
                break;
            case SceneMain::GAMEOVER_DELAY:
                allowed = state == SceneMain::GAMEOVER;
                break;
            case SceneMain::CLEAR_DELAY:
                allowed = state == SceneMain::CLEAR;
                break;
            case SceneMain::GAMEOVER:
            case SceneMain::CLEAR:
                allowed = state == (firePressed ? SceneMain::TITLE : before);
                break;
        }
        if (!allowed) {
            return stateName(before) + " went to " + stateName(state) +
                   (firePressed ? " on a press of fire" : " with no press of fire");
        }
        if (isDelay(before) && delayFrames != END_DELAY_FRAMES) {
            return stateName(before) + " lasted " + std::to_string(delayFrames) + " frames";
        }
        if (isDelay(state)) delayFrames = 1;
        return "";
    }

    // The ship stands in its column on a lane centre, and is down exactly
    // from the hit that starts the game-over delay until the next title.
    std::string shipFault(const SceneMain& game) const {
        const Player& ship = game.player;
        if (!finite(ship)) return "non-finite " + motionOf("ship", 0, ship);
        if (ship.x != SHIP_X || !onLane(ship.y)) return "off lane: " + motionOf("ship", 0, ship);
        const bool shouldLive = state != SceneMain::GAMEOVER_DELAY && state != SceneMain::GAMEOVER;
        if (ship.alive != shouldLive) {
            return std::string("ship ") + (ship.alive ? "alive" : "down") + " in " +
                   stateName(state);
        }
        return "";
    }

    // One more in every frame that ran the play state: the frame that left
    // play counts, the one that left the title does not. A new game's title
    // shows 0.
    std::string playTimeFault(const SceneMain& game, int before) {
        const int expected = before == SceneMain::PLAY   ? playTime + 1
                             : state == SceneMain::TITLE ? 0
                                                         : playTime;
        const int previous = playTime;
        playTime = game.playTime;
        if (playTime != expected) {
            return "play time went from " + std::to_string(previous) + " to " +
                   std::to_string(playTime) + " leaving " + stateName(before) + ", expected " +
                   std::to_string(expected);
        }
        return "";
    }

    // The stage clock and the row of letters start over on the title; in a
    // game the clock never goes back and the row only loses letters from
    // its front.
    std::string stageFault() {
        const std::string_view row = Level::remaining;
        const size_t full = STAGE_STRING.size();
        if (state == SceneMain::TITLE ? row.size() != full : row.size() > letters) {
            return "row of letters went from " + std::to_string(letters) + " to " +
                   std::to_string(row.size()) + " letters in " + stateName(state);
        }
        if (row != STAGE_STRING.substr(full - row.size())) {
            return "row of letters \"" + std::string(row) + "\" is not the end of the stage's";
        }
        letters = row.size();
        if (state == SceneMain::TITLE) {
            if (Level::time != 0) {
                return "stage clock at " + std::to_string(Level::time) + " on the title";
            }
        } else if (Level::time < stageTime) {
            return "stage clock went back from " + std::to_string(stageTime) + " to " +
                   std::to_string(Level::time);
        }
        stageTime = Level::time;
        return "";
    }

    // Particles come only from explosions, eight each, and live 60 frames:
    // a frame adds at most eight per explosion it made, and no more are in
    // play than eight per explosion of the last 60 frames.
    std::string poolsFault(int explosions) {
        int others = 0, alive = 0;
        for (const std::string& broken : {poolFault("shots", *shots, false, others),
                                          poolFault("reflections", *reflections, true, others),
                                          poolFault("bullets", *bullets, true, others),
                                          poolFault("enemies", *enemies, false, others),
                                          poolFault("particles", *particles, false, alive)}) {
            if (!broken.empty()) return broken;
        }
        int& slot = recentExplosions[frame++ % PARTICLE_LIFE];
        explosionsInLife += explosions - slot;
        slot = explosions;
        const int previous = particlesAlive;
        particlesAlive = alive;
        if (alive > previous + PARTICLES_PER_EXPLOSION * explosions) {
            return "particles went from " + std::to_string(previous) + " to " +
                   std::to_string(alive) + " with " + std::to_string(explosions) +
                   " explosions in the frame";
        }
        if (alive > PARTICLES_PER_EXPLOSION * explosionsInLife) {
            return std::to_string(alive) + " particles in play after " +
                   std::to_string(explosionsInLife) + " explosions in the last " +
                   std::to_string(PARTICLE_LIFE) + " frames";
        }
        return "";
    }

    int state = SceneMain::TITLE;
    int delayFrames = 0;
    int playTime = 0;
    size_t letters = STAGE_STRING.size();
    int stageTime = 0;
    int particlesAlive = 0;
    std::array<int, PARTICLE_LIFE> recentExplosions{};
    int explosionsInLife = 0;
    int frame = 0;
};

class SoakTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override {
        installFakePlatform();
        explosionsThisFrame = 0;
        Vesk_setSoundObserver(countExplosions);
        // What the drawn frames show is no business of this test, only that
        // every state can be drawn, and filling their pixels was most of its
        // time: a one-pixel scissor box keeps Mesa from rasterising, while
        // every call of ours is made as before.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
    }
    void TearDown() override {
        glDisable(GL_SCISSOR_TEST);
        Vesk_setSoundObserver(nullptr);
        restorePlatform();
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

    Invariants invariants;
    Pilot pilot;
    std::bernoulli_distribution steer(1.0 / STEERED_ONE_IN);
    // Frame 0 reads an empty snapshot; every later frame reads the keys set
    // in the loop before it, against those of the loop before that.
    bool spaceDown = false, firePressed = false, steered = false;
    int games = 0, steeredGames = 0, clears = 0, longest = 0, furthest = 0;
    int previousState = scene->state;
    for (int frame = 0; frame < FRAMES_PER_SEED; ++frame) {
        run.step(frame % DRAW_EVERY == 0);
        const std::string broken = invariants.check(*scene, firePressed, explosionsThisFrame);
        if (!broken.empty()) FAIL() << "frame " << frame << " of seed " << seed << ": " << broken;
        explosionsThisFrame = 0;
        if (previousState == SceneMain::TITLE && scene->state == SceneMain::PLAY) {
            ++games;
            steered = steer(presses);
            steeredGames += steered ? 1 : 0;
        }
        if (previousState == SceneMain::PLAY && scene->state == SceneMain::CLEAR_DELAY) ++clears;
        previousState = scene->state;
        longest = std::max(longest, scene->playTime);
        furthest = std::max(furthest, Level::time);
        Keys keys;
        if (steered && scene->state == SceneMain::PLAY) {
            keys = pilot.next(scene->player.y);
        } else {
            keys.up = down(presses);
            keys.down = down(presses);
            keys.fire = down(presses);
        }
        FakePlatformState& platform = fakePlatform();
        platform.keys[VeskKey::SDLK_UP] = keys.up;
        platform.keys[VeskKey::SDLK_DOWN] = keys.down;
        platform.keys[VeskKey::SDLK_SPACE] = keys.fire;
        firePressed = keys.fire && !spaceDown;
        spaceDown = keys.fire;
        run.endFrame(FrameEnd::NO_WINDOW);
    }
    // The random play must really have cycled through many games.
    EXPECT_GT(games, FRAMES_PER_SEED / 2000);
    RecordProperty("games", games);
    RecordProperty("steeredGames", steeredGames);
    RecordProperty("clears", clears);
    RecordProperty("longestPlayFrames", longest);
    RecordProperty("furthestStageTime", furthest);
    std::cout << "seed " << seed << ": " << games << " games (" << steeredGames << " steered, "
              << clears << " cleared), longest " << longest << " play frames, stage time up to "
              << furthest << "\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakTest, ::testing::Values(1u, 7u, 1234u, 4000000000u));

}  // namespace
