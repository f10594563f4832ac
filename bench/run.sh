#!/usr/bin/env bash
# Measures the game against the floor of its stack and checks the targets:
# builds bench/ and the game, then under one Xvfb with Mesa's software
# OpenGL runs floor and game alternately at two lengths, the game driven by a
# committed replay; profiles one frame of each with callgrind; runs the
# benchmark of the scene's move; writes bench/RESULTS.md anew (keeping as
# they stand the sections that bench/verify_speed.sh, bench/board_load.sh
# and bench/viewer_seeks.sh write) and bench/frame-periods.png. Exits 1 when a target fails.
# Installs what is missing first; takes about 25 minutes. The timings need a
# quiet machine; the callgrind figures do not.
#
# The X server, the timed runs and the benchmark run at a raised priority
# (nice -10, as root), so that other work on the machine disturbs floor and
# game less; both get the same.
#
# Environment: BENCH_RUNS (runs of each program at each length, default 5),
# BENCH_SHORT and BENCH_LONG (frames, default 600 and 1800),
# BENCH_STARTUP_RUNS (runs of each program that end at frame 5 and time
# only the start-up, default 20), BENCH_REPLAY
# (a replay file; by default the first replays/clear-seed-*.txt, else
# bench/busy-play.txt), BENCH_BUILD_DIR (default build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=${BENCH_RUNS:-5}
short=${BENCH_SHORT:-600}
long=${BENCH_LONG:-1800}
# Start-up varies by tens of milliseconds from run to run, much more than a
# frame period does: it gets a series of its own, of short runs.
startup_runs=${BENCH_STARTUP_RUNS:-20}
startup=5
build=$(realpath -m "${BENCH_BUILD_DIR:-build-bench}")

source scripts/packages.sh
bash scripts/install-deps.sh "${BUILD_PACKAGES[@]}" xvfb xauth libgl1-mesa-dri valgrind \
    libbenchmark-dev gnuplot-nox

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target mossfalcon mossfalcon_floor mossfalcon_swap_probe \
    bench_launch bench_report scene_move_bench
game="$build/mossfalcon"
floor="$build/bench/mossfalcon_floor"
launch="$build/bench/bench_launch"
report="$build/bench/bench_report"
probe="$build/bench/libmossfalcon_swap_probe.so"

if [ -n "${BENCH_REPLAY:-}" ]; then
    replay=$BENCH_REPLAY
else
    replay=$(ls replays/clear-seed-*.txt 2>/dev/null | head -n 1 || true)
    [ -n "$replay" ] || replay=bench/busy-play.txt
fi
# A file without a seed line of its own takes the seed from its name.
seed=$(sed -n 's/.*clear-seed-\([0-9]*\)\.txt$/\1/p' <<<"$replay")
if grep -q '^seed ' "$replay" || [ -z "$seed" ]; then unset MOSSFALCON_SEED; else export MOSSFALCON_SEED=$seed; fi

work=$(mktemp -d /tmp/mossfalcon-bench-XXXXXX)
results="$work/results"
mkdir -p "$results/runs" "$work/callgrind"
ln -s "$root/resource" "$work/resource"
cd "$work"

# The replay cut to FRAMES frames: its own frame lines before FRAMES, its
# own Escape presses left out, and Escape held from FRAMES on.
cut_replay() {
    awk -v n="$1" '$1 ~ /^[0-9]+$/ { if ($1 >= n) next; gsub(/ key=27( |$)/, " ") } { print }' \
        "$root/$replay"
    echo "$1 key=27"
}
for frames in "$startup" "$short" "$long"; do cut_replay "$frames" >"replay-$frames.txt"; done

priority=(nice -n -10)
[ "$(id -u)" -eq 0 ] || priority=()

"${priority[@]}" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

run() {  # PROGRAM FRAMES INDEX
    local stem="$results/runs/$1-$2-$3"
    local command=("$floor" "$2")
    [ "$1" = game ] && command=("$game")
    MOSSFALCON_INPUT="$work/replay-$2.txt" MOSSFALCON_BENCH_PRELOAD="$probe" \
        MOSSFALCON_BENCH_SWAPS="$stem.swaps" "${priority[@]}" "$launch" "$stem.usage" "${command[@]}" \
        >/dev/null
}

echo "timed runs: $runs of each program at $short and $long frames, alternating"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for i in $(seq 0 $((runs - 1))); do
    for frames in "$short" "$long"; do
        run floor "$frames" "$i"
        run game "$frames" "$i"
    done
    echo "  round $((i + 1)) of $runs done"
done
echo "start-up runs: $startup_runs of each program, alternating"
for i in $(seq 0 $((startup_runs - 1))); do
    run floor "$startup" "$i"
    run game "$startup" "$i"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "tracing the long run to find its busiest play frame"
MOSSFALCON_INPUT="$work/replay-$long.txt" MOSSFALCON_TRACE="$work/trace.jsonl" "$game" >/dev/null
read -r busy enemies bullets reflections particles shots < <("$report" busiest "$work/trace.jsonl")

# Callgrind cuts a profile before the clear that begins each frame, so the
# profile numbered N holds frame N - 2 (1 is the start-up). llvmpipe
# rasterises on the main thread and only that thread is counted: the
# mixer's thread keeps wall-clock time, which valgrind stretches ~50-fold.
# Unpatched GL entry points keep the names of the GL calls in the profile.
profile() {  # NAME FRAME_FUNCTION FRAME COMMAND...
    local name=$1 marker=$2 frame=$3
    shift 3
    LP_NUM_THREADS=0 __GLVND_DISALLOW_PATCHING=1 valgrind --tool=callgrind --separate-threads=yes \
        --dump-before="$marker" --callgrind-out-file="$work/callgrind/$name.%p" "$@" \
        >/dev/null 2>"$work/callgrind/$name.log"
    cp "$work/callgrind/$name".*."$((frame + 2))-01" "$results/callgrind-$name.out"
    # The start-up and the first frame, for the instructions to the first frame.
    cp "$work/callgrind/$name".*.1-01 "$results/callgrind-$name-start.out"
    cp "$work/callgrind/$name".*.2-01 "$results/callgrind-$name-first.out"
    rm -f "$work/callgrind/$name".*
}
echo "profiling frame $busy of the game with callgrind (slow)"
cut_replay $((busy + 3)) >"replay-callgrind.txt"
MOSSFALCON_INPUT="$work/replay-callgrind.txt" profile game 'Vesk_clear*' "$busy" "$game"
echo "profiling frame 100 of the floor with callgrind"
profile floor '*clearFrame*' 100 "$floor" 103

# The GL entry points have symbols without a size, which callgrind leaves
# unnamed; the report names them from this list.
nm -D --defined-only "$(ldd "$game" | awk '/libGL\.so/ {print $3}')" >"$results/libgl-symbols.txt"

echo "benchmarking SceneMain.move"
"${priority[@]}" "$build/bench/scene_move_bench" --benchmark_repetitions=5 \
    --benchmark_out="$results/benchmark.csv" --benchmark_out_format=csv >"$results/benchmark.log" 2>&1

cpu=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)
{
    echo "machine: $cpu, $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB, $(uname -sr)"
    echo "stack: Mesa $(dpkg-query -W -f='${Version}' libgl1-mesa-dri) (llvmpipe), sdl12-compat $(dpkg-query -W -f='${Version}' libsdl1.2-compat), SDL_mixer $(dpkg-query -W -f='${Version}' libsdl-mixer1.2), Xvfb $(dpkg-query -W -f='${Version}' xvfb), SDL_AUDIODRIVER=dummy"
    echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "command: bash bench/run.sh"
    echo "replay: $replay, cut to $short and $long frames"
    echo "short run: $short"
    echo "long run: $long"
    echo "runs of each: $runs"
    echo "start-up run: $startup"
    echo "start-up runs of each: $startup_runs"
    echo "load average (1, 5, 15 min) before and after the timed runs: $load_before; $load_after"
    echo "priority of Xvfb, the timed runs and the benchmark: ${priority[*]:-as started}"
    echo "busy frame profiled: $busy ($enemies enemies, $bullets bullets, $reflections reflections, $particles particles, $shots shots alive)"
    echo "game binary: mossfalcon"
} >"$results/meta.txt"

status=0
# The report writes the file anew; the verifier's section is
# bench/verify_speed.sh's, the board's bench/board_load.sh's and the
# viewer's bench/viewer_seeks.sh's, kept as they stand.
verifier_section=$(awk '/^## / { keep = ($0 == "## The verifier" || $0 == "## The board" || $0 == "## The viewer'"'"'s seeks") } keep' \
    "$root/bench/RESULTS.md")
"$report" report "$results" "$root/bench/RESULTS.md" "$work/periods.dat" || status=$?
if [ -n "$verifier_section" ]; then
    printf '\n%s\n' "$verifier_section" >>"$root/bench/RESULTS.md"
fi
gnuplot <<GNUPLOT
set terminal pngcairo size 900,520 font ",10"
set output "$root/bench/frame-periods.png"
set multiplot layout 2,1 title "Frame periods over one $long-frame run of each (the run with the median mean); longer periods are cut off at 40 ms"
set ylabel "period (ms, SDL ticks)"
set yrange [0:40]
set grid ytics
set key top right
plot "$work/periods.dat" using 1:2 with lines lw 1 lc rgb "#606060" title "floor", 16 with lines dt 2 lc rgb "#000000" title "16 ms"
set xlabel "frame"
plot "$work/periods.dat" using 1:3 with lines lw 1 lc rgb "#d04010" title "game", 16 with lines dt 2 lc rgb "#000000" title "16 ms"
unset multiplot
GNUPLOT
echo "wrote bench/RESULTS.md and bench/frame-periods.png (raw results in $results)"
exit "$status"
