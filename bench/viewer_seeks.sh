#!/usr/bin/env bash
# bench/viewer_seeks.sh [BUILD_DIR]: how long the viewer's seeks within the
# committed clear take (bench/viewer_seek_bench.cpp, Google Benchmark): to
# frame 0, half way, and 99 % of the way, each from the last frame, so that
# each plays the core again from frame 0. Puts the section in
# bench/RESULTS.md as "## The viewer's seeks". Target: every seek within
# the clear in at most 50 ms (wall time, the mean of the repetitions).
# Exits 1 when a seek misses it. BUILD_DIR defaults to build/, whose tests
# configuration has Google Benchmark. Environment: SEEK_REPETITIONS
# (default 9). Takes under a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m "${1:-build}")
repetitions=${SEEK_REPETITIONS:-9}
target_ms=50

source scripts/packages.sh
bash scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
[ -f "$build/CMakeCache.txt" ] || cmake --preset default >/dev/null
cmake --build "$build" -j"$(nproc)" --target viewer_seek_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/viewer_seek_bench" --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/seeks.json"

section="$work/section.md"
status=0
{
    echo "## The viewer's seeks"
    echo
    echo "- machine: $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1), $(nproc) cores, $(uname -sr)"
    echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- command: bash bench/viewer_seeks.sh $(realpath --relative-to="$root" "$build")"
    echo "- repetitions: $repetitions; mean ± sd"
    echo
    echo "| seek in the clear, from its last frame, to | wall (ms) | CPU (ms) | target | |"
    echo "|---|---|---|---|---|"
    python3 - "$work/seeks.json" "$target_ms" <<'PY' || status=1
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
target = float(sys.argv[2])
failed = False
for arg in sorted({r["run_name"] for r in runs}, key=lambda name: int(name.split("/")[1])):
    pick = lambda aggregate, key: next(r[key] for r in runs
                                       if r["run_name"] == arg and r["aggregate_name"] == aggregate)
    wall, wall_sd = pick("mean", "real_time"), pick("stddev", "real_time")
    cpu, cpu_sd = pick("mean", "cpu_time"), pick("stddev", "cpu_time")
    frame = int(pick("mean", "frame"))
    verdict = "PASS" if wall <= target else "FAIL"
    failed |= verdict == "FAIL"
    print(f"| frame {frame} | {wall:.3f} ± {wall_sd:.3f} | {cpu:.3f} ± {cpu_sd:.3f} | ≤ {target:.0f} | {verdict} |")
sys.exit(1 if failed else 0)
PY
    echo
    echo "A seek plays the core again from frame 0 to the frame asked, silently and without drawing, so the longest seek, to the last frames, bounds every seek within the clear."
} >"$section"
cat "$section"
bash bench/put_section.sh "The viewer's seeks" "$section"
exit "$status"
