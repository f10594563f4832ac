#include "tools/clear_finder/simulator.h"

#include <string>

#include "framework/sound.h"
#include "game/game_run.h"
#include "game/grid.h"
#include "game/level.h"
#include "game/pools.h"

namespace {

constexpr float SHOT_X = columnCentre(1);

int destructions = 0;

// Every enemy destruction plays this sound, so counting it counts kills
// without a second copy of the contact rules.
void countDestructions(bool music, std::string_view what) {
    if (!music && what.starts_with("play destroy1 ")) destructions += 1;
}

}  // namespace

Simulator::Simulator(uint32_t seed) : seed(seed) {}

void Simulator::restart(const ReplayScript& script) {
    // The state the game's start-up leaves: fresh input with the replayed
    // joystick, the seed, then a new scene (which builds new pools) showing
    // the title. The sounds registered at start stay registered.
    run.startWithoutWindow(seed, &script);
    destructions = 0;
    Vesk_setSoundObserver(countDestructions);
}

FrameView Simulator::view() const {
    FrameView v;
    v.state = scene->state;
    v.levelTime = Level::time;
    v.lettersLeft = static_cast<int>(Level::remaining.size());
    v.kills = destructions;
    v.shipLane = laneOf(scene->player.y);
    v.shotFree = shots->getArray()[0].alive == false;
    for (int lane = 0; lane < LANE_COUNT; ++lane) {
        // A stand-in mirror, tested with the game's own overlap rule.
        Token probe;
        probe.init(SHOT_X, laneCentre(lane), 13.0f, 13.0f, 0, 0, 0, 0);
        for (const Bullet& bullet : bullets->getArray()) {
            if (bullet.alive && probe.overlaps(bullet)) v.catchLanes |= 1u << lane;
        }
    }
    for (const Enemy& enemy : enemies->getArray()) {
        if (enemy.alive) v.enemyLanes |= 1u << laneOf(enemy.y);
    }
    return v;
}

Playout Simulator::play(const ReplayScript& script, uint32_t recordFrom, uint32_t stopAt) {
    restart(script);
    Playout result;
    result.recordFrom = recordFrom;
    totalPlayouts += 1;
    for (uint32_t frame = 0;; ++frame) {
        run.step(false);
        totalFrames += 1;
        result.lastFrame = frame;
        if (frame >= recordFrom) result.frames.push_back(view());
        if (scene->state == SceneMain::GAMEOVER_DELAY) {
            result.shipLost = true;
            break;
        }
        if (scene->state == SceneMain::CLEAR) {
            result.cleared = true;
            break;
        }
        // Once the boss has fallen the clear screen is certain: play on to it.
        if (frame >= stopAt && scene->state != SceneMain::CLEAR_DELAY) break;
        run.endFrame(FrameEnd::NO_WINDOW);
    }
    Vesk_setSoundObserver(nullptr);
    return result;
}
