// The verifier in-process: the committed clear played by the rules from its
// first frame to its last, as mossfalcon-verify plays it, less the process
// start and the reading of the file. Reports the frames played a second.
#include <benchmark/benchmark.h>

#include "framework/replay.h"
#include "game/verifier.h"

namespace {

void BM_VerifierPlaysTheClear(benchmark::State& state) {
    const ReplayScript script = Vesk_loadReplay(MOSSFALCON_CLEAR_REPLAY, "verifier_bench");
    Verifier verifier;
    uint32_t frames = 0;
    for (auto _ : state) {
        const RunReport report = verifier.play(script);
        frames = report.lastFrame + 1;
        benchmark::DoNotOptimize(report.outcomes.data());
        if (report.outcomes.empty() || report.outcomes.front().result != "GAME CLEAR") {
            state.SkipWithError("the committed clear no longer clears");
            break;
        }
    }
    state.counters["frames"] = frames;
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_VerifierPlaysTheClear)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
