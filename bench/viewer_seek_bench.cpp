// The viewer's seeks over the committed clear: each plays the core again
// from frame 0 to the frame asked, silently, as a player's seek does. The
// longest, from the end back to the last frame but one, bounds them all:
// every seek within the clear takes at most its time.
#include <benchmark/benchmark.h>

#include "framework/replay.h"
#include "framework/sound.h"
#include "game/game_run.h"
#include "game/viewer.h"

namespace {

void BM_ViewerSeeksWithinTheClear(benchmark::State& state) {
    const ReplayScript script = Vesk_loadReplay(MOSSFALCON_CLEAR_REPLAY, "viewer_seek_bench");
    Vesk_setSoundSilent(true);
    registerSounds();
    Viewer viewer(script, script.seed.value_or(0), nullptr);
    const uint32_t target = static_cast<uint32_t>(state.range(0)) * viewer.lastFrame() / 100;
    for (auto _ : state) {
        // From the last frame, so that every seek goes back and starts over.
        state.PauseTiming();
        viewer.seek(viewer.lastFrame());
        state.ResumeTiming();
        viewer.seek(target);
        if (viewer.frameShown() != target) {
            state.SkipWithError("the seek did not land on its frame");
            break;
        }
    }
    state.counters["frame"] = target;
}

}  // namespace

// To 0%, half way and 99% of the clear. A fixed count of seeks: the timer
// stops for each seek back to the end, which would otherwise be run until
// the seeks timed fill the benchmark's minimum time.
BENCHMARK(BM_ViewerSeeksWithinTheClear)
    ->Arg(0)
    ->Arg(50)
    ->Arg(99)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
