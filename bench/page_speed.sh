#!/usr/bin/env bash
# bench/page_speed.sh [WEB_DIR]: the browser version's frames in headless
# Chromium (bench/page_speed.js). Builds the site into WEB_DIR (default
# build/web, web/build.sh's own), plays the committed clear on the game page
# and an empty page that only clears a WebGL canvas each frame (the floor,
# bench/page_floor/), each at normal speed and with the CPU slowed 4 times,
# then takes a Chromium performance trace of the game page; puts both, with
# the load average before and after, in bench/RESULTS.md as "## The page's
# frames". A benchmark, not a test: it judges nothing. Takes about two
# minutes; other work on the machine stretches every figure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
web=$(realpath -m "${1:-build/web}")

bash web/install-deps.sh --browser >/dev/null
bash web/build.sh "$web" >/dev/null
node_dir=$web/node
if [ ! -d "$node_dir/node_modules/playwright-core" ]; then
    mkdir -p "$node_dir"
    echo '{"private": true}' >"$node_dir/package.json"
    npm install --prefix "$node_dir" --no-audit --no-fund --loglevel=error playwright-core@1.66.0 >/dev/null
fi
export NODE_PATH=$node_dir/node_modules

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
node bench/page_speed.js "$web/site" bench/page_floor >"$work/speed.md"
load_between=$(cut -d' ' -f1-3 /proc/loadavg)
node bench/page_speed.js "$web/site" bench/page_floor trace >"$work/trace.md"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

section="$work/section.md"
{
    echo "## The page's frames"
    echo
    echo "- machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores, $(uname -sr)"
    echo "- browser: $(/usr/bin/chromium --version 2>/dev/null | head -n1) headless, SwiftShader"
    echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- command: bash bench/page_speed.sh"
    echo "- load average (1, 5, 15 min): $load_before before, $load_between after the figures, $load_after after the trace"
    echo
    echo "Each page in a fresh browser, ${WINDOW_SECONDS:-8} s counted after its first frame and 2 s more;"
    echo "Chrome's own counters (Performance.getMetrics): main thread is TaskDuration, script"
    echo "ScriptDuration and V8CompileDuration, layout LayoutDuration and RecalcStyleDuration, other"
    echo "TaskOtherDuration (the browser's own work outside script), each a frame. Slowed: Emulation."
    echo "setCPUThrottlingRate 4, Chrome's \"mid-tier mobile\". Load to first frame: performance.now() at the"
    echo "first browser frame that sees a frame of the page done (to within one browser frame)."
    echo
    cat "$work/speed.md"
    echo
    echo "The trace (Tracing.start on the game page, categories toplevel, devtools.timeline, blink, gpu, cc,"
    echo "viz, v8.execute, renderer.scheduler), events summed by name over ${TRACE_SECONDS:-5} s, each event's"
    echo "own time (less the events nested in it):"
    echo
    cat "$work/trace.md"
} >"$section"
cat "$section"
bash bench/put_section.sh "The page's frames" "$section"
