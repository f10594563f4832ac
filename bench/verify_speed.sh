#!/usr/bin/env bash
# bench/verify_speed.sh [BUILD_DIR [BASELINE_BUILD_DIR]]: how fast
# mossfalcon-verify checks the committed clear, replays/clear-seed-7.txt,
# against the game binary playing the same file, paced and unpaced.
# BUILD_DIR defaults to build/; the programs are built there if they are
# missing or out of date. With a BASELINE_BUILD_DIR (an older build of the
# verifier, say), its verifier is timed the same way, run for run, and its
# figures stand beside. Prints a markdown section with the targets checked
# and puts it in bench/RESULTS.md as "## The verifier" (replacing that
# section when it is there). Exits 1 when a target fails. Installs what is
# missing first; takes about 3 minutes.
#
# Targets: the clear checked by a whole process in at most 5 ms of CPU time
# (the task clock from exec to exit, perf stat's, median), and at least
# 1,000,000 frames a second in-process (bench/verifier_bench.cpp, Google
# Benchmark, CPU time). The slope between a short file and a long one, each
# run as a whole process, is given too.
#
# Environment: VERIFY_RUNS (runs of each verifier file, alternating, default
# 50), VERIFY_GAMES (copies of the clear's input in the long file, default
# 60), VERIFY_PACED_RUNS (default 2, about 53 s each), VERIFY_UNPACED_RUNS
# (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=${VERIFY_RUNS:-50}
games=${VERIFY_GAMES:-60}
paced_runs=${VERIFY_PACED_RUNS:-2}
unpaced_runs=${VERIFY_UNPACED_RUNS:-5}
build=$(realpath -m "${1:-build}")
replay=replays/clear-seed-7.txt
# Before the Space that starts play: title frames, start-up and loading.
short=30

source scripts/packages.sh
bash scripts/install-deps.sh "${BUILD_PACKAGES[@]}" xvfb xauth libgl1-mesa-dri linux-perf python3

[ -f "$build/CMakeCache.txt" ] ||
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target mossfalcon mossfalcon-verify verifier_bench >/dev/null
verify="$build/mossfalcon-verify"
game="$build/mossfalcon"
baseline=""
if [ -n "${2:-}" ]; then
    baseline="$(realpath -m "$2")/mossfalcon-verify"
    [ -x "$baseline" ] || { echo "no verifier at $baseline" >&2; exit 2; }
fi

work=$(mktemp -d /tmp/mossfalcon-verify-speed-XXXXXX)
trap 'rm -rf "$work"' EXIT
ln -s "$root/resource" "$work/resource"

# The clear's input lines, Escape left out, played GAMES times, each copy
# PERIOD frames after the one before. Fire just before each copy leaves the
# end screen for the title, so that the copy's own Space starts play. The
# generator is not seeded again, so later games go their own way; the file
# still plays game after game to its end.
period=$(awk '$1 ~ /^[0-9]+$/ && / key=27( |$)/ { print $1; exit }' "$replay")
awk -v copies="$games" -v period="$period" '
    /^seed / { print; next }
    $1 ~ /^[0-9]+$/ && !/ key=27( |$)/ { n++; frame[n] = $1; rest[n] = substr($0, length($1) + 1) }
    END {
        for (c = 0; c < copies; c++) {
            offset = c * period
            if (c > 0) { print offset - 3 " key=32"; print offset - 2 }
            for (i = 1; i <= n; i++) print frame[i] + offset rest[i]
        }
        print copies * period " key=27"
    }' "$replay" >"$work/long.txt"
awk -v n="$short" '$1 ~ /^[0-9]+$/ { if ($1 >= n) next; gsub(/ key=27( |$)/, " ") } { print }' \
    "$replay" >"$work/short.txt"
echo "$short key=27" >>"$work/short.txt"
cp "$replay" "$work/clear.txt"

# Frames played, counted from the verifier's own trace (one line a frame),
# and the frames spent in play (state 1), to say what the long file holds.
declare -A frames
for file in short clear long; do
    "$verify" --trace "$work/$file.trace" "$work/$file.txt" >"$work/$file.expected"
    frames[$file]=$(wc -l <"$work/$file.trace")
done
play_long=$(grep -c '"state":1,' "$work/long.trace" || true)
play_clear=$(grep -c '"state":1,' "$work/clear.trace" || true)
outcomes_long=$(awk '{ print ($1 == "GAME" ? $1 " " $2 : $1) }' "$work/long.expected" | sort | uniq -c |
    awk '{ printf "%s%s %s", sep, $1, substr($0, index($0, $2)); sep = ", " }')
rm -f "$work"/*.trace
grep -q '^GAME CLEAR ' "$work/clear.expected" || {
    echo "the verifier did not find the clear in $replay" >&2
    exit 1
}

# Raised here rather than by nice on each command line, which would add an
# exec to every process timed; the X servers and the runs inherit it.
priority="as started"
if [ "$(id -u)" -eq 0 ]; then
    renice -n -10 -p $$ >/dev/null
    priority="nice -n -10"
fi

# Wall time of one whole process in seconds, fork and exec included; then
# its CPU time in a second run under perf stat: the task clock from exec to
# exit, to the microsecond. (The kernel's user + system count at exit also
# holds the fork and the exec's teardown of the forked process, which on a
# virtual machine costs milliseconds even for /bin/true, timed here as the
# floor.) Each output must be the same as the first run's. On a loaded
# machine the wall time takes in the waits for a core; the CPU time much
# less so.
time_verify() {  # NAME PROGRAM [FILE]: times kept as NAME.times and NAME.cpu
    local start end name=$1 program=$2
    shift 2
    start=$EPOCHREALTIME
    "$program" "$@" >"$work/$name.out"
    end=$EPOCHREALTIME
    perf stat -x, -e task-clock -o "$work/perf" "$program" "$@" >"$work/$name.out-cpu"
    if [ $# -gt 0 ]; then
        local expected="$work/$(basename "$1" .txt).expected"
        if ! cmp -s "$work/$name.out" "$expected" || ! cmp -s "$work/$name.out-cpu" "$expected"; then
            echo "$name: the verifier printed something else this time" >&2
            exit 1
        fi
    fi
    echo "$start $end" | awk '{ printf "%.6f\n", $2 - $1 }' >>"$work/$name.times"
    awk -F, '$3 == "task-clock" { printf "%.6f\n", $1 / 1000 }' "$work/perf" >>"$work/$name.cpu"
}

echo "verifier: $runs runs of each file ($short, ${frames[clear]} and ${frames[long]} frames), alternating"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for _ in $(seq "$runs"); do
    for file in short clear long; do time_verify "$file" "$verify" "$work/$file.txt"; done
    if [ -n "$baseline" ]; then time_verify baseline-clear "$baseline" "$work/clear.txt"; fi
    time_verify floor /bin/true
done
# In-process: the same clear played again and again by one process.
"$build/bench/verifier_bench" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$work/in-process.json"
read -r inprocess_fps inprocess_low inprocess_high < <(python3 -c '
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
pick = lambda name: next(r["frames_per_second"] for r in runs if r["aggregate_name"] == name)
mean, sd = pick("mean"), pick("stddev")
print("%.0f %.0f %.0f" % (pick("median"), mean - sd, mean + sd))' "$work/in-process.json")
load_after_verify=$(cut -d' ' -f1-3 /proc/loadavg)

# The game under its own X server; only the game's process is timed.
time_game() {  # OUTPUT UNPACED
    local env=(SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 MOSSFALCON_INPUT="$work/clear.txt")
    if [ "$2" = 1 ]; then env+=(MOSSFALCON_UNPACED=1); fi
    (cd "$work" && xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
        env "${env[@]}" bash -c 's=$EPOCHREALTIME; "$@" >/dev/null || exit; e=$EPOCHREALTIME
            echo "$s $e" | awk "{ printf \"%.6f\n\", \$2 - \$1 }"' _ "$game") \
        >>"$1"
}
echo "game, unpaced: $unpaced_runs runs"
for _ in $(seq "$unpaced_runs"); do time_game "$work/unpaced.times" 1; done
echo "game, paced: $paced_runs runs of about a minute"
for _ in $(seq "$paced_runs"); do time_game "$work/paced.times" 0; done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

ms() { awk -v a="$1" -v b="$2" -v c="$3" 'BEGIN { printf "%.1f (%.1f–%.1f)", a * 1000, b * 1000, c * 1000 }'; }
s() { awk -v a="$1" -v b="$2" -v c="$3" 'BEGIN { printf "%.2f (%.2f–%.2f)", a, b, c }'; }
declare -A cpu_ms
# "median min max" of a column of numbers.
stats() { sort -g "$1" | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'; }
# Frames per second of the logic between SHORT and LONG: from the medians,
# and from each round's pair of runs for the spread. KIND is times (wall)
# or cpu.
slope() {  # LONG KIND
    local frames=$((frames[$1] - frames[short]))
    read -r median_long _ < <(stats "$work/$1.$2")
    read -r median_short _ < <(stats "$work/short.$2")
    paste "$work/short.$2" "$work/$1.$2" |
        awk -v f="$frames" '{ d = $2 - $1; print (d > 0 ? f / d : "inf") }' >"$work/$1.$2-slopes"
    read -r _ low high < <(stats "$work/$1.$2-slopes")
    awk -v f="$frames" -v l="$median_long" -v s="$median_short" -v low="$low" -v high="$high" \
        'BEGIN { printf "%s %.0f %s\n", (l > s ? sprintf("%.0f", f / (l - s)) : "none"), low,
                 (high == "inf" ? "inf" : sprintf("%.0f", high)) }'
}
read -r clear_median clear_min clear_max < <(stats "$work/clear.times")
read -r short_median short_min short_max < <(stats "$work/short.times")
read -r long_median long_min long_max < <(stats "$work/long.times")
read -r fps_clear fps_clear_low fps_clear_high < <(slope clear times)
read -r fps_long fps_long_low fps_long_high < <(slope long times)
for file in short clear long; do
    read -r median low high < <(stats "$work/$file.cpu")
    cpu_ms[$file]=$(ms "$median" "$low" "$high")
done
read -r cpu_fps_clear cpu_fps_clear_low cpu_fps_clear_high < <(slope clear cpu)
read -r cpu_fps_long cpu_fps_long_low cpu_fps_long_high < <(slope long cpu)
read -r unpaced_median unpaced_min unpaced_max < <(stats "$work/unpaced.times")
read -r paced_median paced_min paced_max < <(stats "$work/paced.times")

check() {  # HOLDS
    if [ "$1" = 1 ]; then echo PASS; else echo FAIL; fi
}
fps_target=1000000
cpu_target=0.005
read -r clear_cpu_median _ < <(stats "$work/clear.cpu")
pass_cpu=$(check "$(awk -v m="$clear_cpu_median" -v t="$cpu_target" 'BEGIN { print (m <= t) }')")
pass_fps=$(check "$(awk -v f="$inprocess_fps" -v t="$fps_target" 'BEGIN { print (f >= t) }')")
status=0
for word in "$pass_cpu" "$pass_fps"; do [ "$word" = PASS ] || status=1; done

cpu=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)
section="$work/section.md"
{
    echo "## The verifier"
    echo
    echo "- machine: $cpu, $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GiB, $(uname -sr)"
    echo "- stack of the game runs: Mesa $(dpkg-query -W -f='${Version}' libgl1-mesa-dri) (llvmpipe), sdl12-compat $(dpkg-query -W -f='${Version}' libsdl1.2-compat), Xvfb $(dpkg-query -W -f='${Version}' xvfb) (xvfb-run -a), SDL_AUDIODRIVER=dummy"
    echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- command: bash bench/verify_speed.sh $(realpath --relative-to="$root" "$build")"
    echo "- replay: $replay ($(cat "$work/clear.expected"))"
    echo "- long file: its input played $games times over, ${frames[long]} frames, $play_long of them in play; games: $outcomes_long"
    echo "- runs of each verifier file: $runs, short, clear and long in turn; game: $unpaced_runs unpaced, $paced_runs paced"
    echo "- load average (1, 5, 15 min) before the runs, after the verifier's, after the game's: $load_before; $load_after_verify; $load_after"
    echo "- priority of the timed runs and their X servers: $priority"
    echo
    echo "| figure | by wall time: median (min–max) | by CPU time, task clock: median (min–max) | target | |"
    echo "|---|---|---|---|---|"
    echo "| verifier, the clear (${frames[clear]} frames, $play_clear in play), whole process (ms) | $(ms "$clear_median" "$clear_min" "$clear_max") | ${cpu_ms[clear]} | CPU ≤ $(awk -v t="$cpu_target" 'BEGIN { print t * 1000 }') | $pass_cpu |"
    if [ -n "$baseline" ]; then
        echo "| the baseline verifier ($(realpath --relative-to="$root" "$baseline")), the clear, whole process (ms) | $(ms $(stats "$work/baseline-clear.times")) | $(ms $(stats "$work/baseline-clear.cpu")) | | |"
    fi
    echo "| /bin/true, the floor of a whole process here (ms) | $(ms $(stats "$work/floor.times")) | $(ms $(stats "$work/floor.cpu")) | | |"
    echo "| verifier in-process, frames per second (verifier_bench, CPU time, median of 9; mean ± sd) | | $inprocess_fps ($inprocess_low–$inprocess_high) | ≥ $fps_target | $pass_fps |"
    echo "| verifier, the clear cut to its first $short frames, whole process (ms) | $(ms "$short_median" "$short_min" "$short_max") | ${cpu_ms[short]} | | |"
    echo "| verifier, the long file (${frames[long]} frames), whole process (ms) | $(ms "$long_median" "$long_min" "$long_max") | ${cpu_ms[long]} | | |"
    echo "| verifier, logic frames per second, slope from $short frames to the clear | $fps_clear ($fps_clear_low–$fps_clear_high) | $cpu_fps_clear ($cpu_fps_clear_low–$cpu_fps_clear_high) | | |"
    echo "| verifier, logic frames per second, slope from $short frames to the long file | $fps_long ($fps_long_low–$fps_long_high) | $cpu_fps_long ($cpu_fps_long_low–$cpu_fps_long_high) | | |"
    echo "| game, the clear unpaced, whole process (s) | $(s "$unpaced_median" "$unpaced_min" "$unpaced_max") | | | |"
    echo "| game, the clear paced at 16 ms a frame, whole process (s) | $(s "$paced_median" "$paced_min" "$paced_max") | | | |"
    echo "| game paced / verifier, the clear, medians | $(awk -v a="$paced_median" -v b="$clear_median" 'BEGIN { printf "%.0f ×", a / b }') | | | |"
    echo
    echo "Each run is timed from before its fork to after its exit (bash's EPOCHREALTIME), so a whole-process figure holds start-up, loading the file and the frames; the game's figures are of the game's process alone, inside an X server already started. The logic's frames per second divide the frames between a short and a longer file by the difference of their median wall times; the spread is that of the same quotient taken round by round, one run of each file (\"inf\" where the longer file's run was not the slower). Where the clear's frames take less time than the runs vary by, its quotient spreads wide and the long file's is the firmer figure; but after the first game the generator goes on from the game before, the later games are lost early, and the long file holds more title and game-over frames than the clear (its frames in play are counted above). The CPU time is the task clock of a second run of the same process under perf stat, from its exec to its exit, to the microsecond; the whole-process target is checked on it, since a wall time on a shared machine takes in the waits for a core. /bin/true, timed the same way, is the floor of any process here. The in-process figure is Google Benchmark's over repeated plays of the clear in one process (bench/verifier_bench.cpp): CPU time, no process start, no file read."
} >"$section"

cat "$section"
bash bench/put_section.sh "The verifier" "$section"
exit "$status"
