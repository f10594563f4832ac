// SceneMain.move in play with every pool full: 16 enemies, 16 bullets,
// 32 reflections and 256 particles alive. The field is laid out so that it
// stays that full from frame to frame (nothing moves off, nothing meets), so
// every frame walks every member and runs every contact test at full size.
#include <benchmark/benchmark.h>

#include <climits>
#include <memory>

#include "game/enemy.h"
#include "game/grid.h"
#include "game/level.h"
#include "game/pools.h"
#include "game/scene_main.h"

namespace {

constexpr int LONG_LIFE = INT_MAX / 2;

bool fieldIsFull() {
    return countAlive(*enemies) == ENEMY_CAPACITY && countAlive(*bullets) == BULLET_CAPACITY &&
           countAlive(*reflections) == REFLECTION_CAPACITY &&
           countAlive(*particles) == PARTICLE_CAPACITY && countAlive(*shots) == SHOT_CAPACITY;
}

// The ship and its mirror in lane 0; standing reflections in columns 2 to 9
// and standing bullets in columns 10 to 15 of lanes 1 to 3, both clear of
// the gunners in columns 16 to 23, which keep trying to fire into a full
// bullet pool; resting particles all over the band.
void layOutBusyField(SceneMain& scene) {
    scene.start();
    scene.state = SceneMain::PLAY;
    // Past the last timetable entry: the stage places nothing more.
    Level::time = 2000;
    addShot(columnCentre(1), laneCentre(0))->life = LONG_LIFE;
    for (int i = 0; i < ENEMY_CAPACITY; ++i) {
        addEnemyOnGrid(Enemy::GUNNER, 16 + i % 8, 1 + i % 3, 0.0f, 0.0f);
    }
    for (int i = 0; i < BULLET_CAPACITY; ++i) {
        addBullet(columnCentre(10 + i % 6), laneCentre(1 + i % 3), 180.0f,
                  static_cast<float>(LONG_LIFE));
    }
    for (int i = 0; i < REFLECTION_CAPACITY; ++i) {
        addReflection(columnCentre(2 + i % 8), laneCentre(i / 8), 0.0f, 0.0f);
    }
    for (int i = 0; i < PARTICLE_CAPACITY; ++i) {
        addParticle("*", static_cast<float>(i * 640 / PARTICLE_CAPACITY),
                    static_cast<float>(190 + i % 100), LONG_LIFE, 0.0f, 0.0f);
    }
}

void BM_SceneMainMoveBusyPlay(benchmark::State& state) {
    SceneMain scene;
    layOutBusyField(scene);
    if (!fieldIsFull()) state.SkipWithError("the busy field could not be laid out");
    for (auto _ : state) {
        scene.move();
        benchmark::ClobberMemory();
    }
    if (scene.state != SceneMain::PLAY || !fieldIsFull()) {
        state.SkipWithError("the field did not stay full and in play");
    }
}

}  // namespace

BENCHMARK(BM_SceneMainMoveBusyPlay)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
