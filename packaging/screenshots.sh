#!/usr/bin/env bash
# Takes the README's screenshots from the real game: each run is driven by a
# replay that presses F12 at a chosen frame and Escape a little later, under
# Xvfb, and the saved veskshot.bmp becomes a PNG.
#
#   packaging/screenshots.sh [BUILD_DIR [OUT_DIR]]
#
# BUILD_DIR holds the built mossfalcon (default build/), OUT_DIR receives
# title.png, play.png, clear.png and race.png (default docs/screenshots/). Needs
# xvfb-run, python3 and ImageMagick's convert; the clear shot replays
# replays/clear-seed-*.txt, a recorded run that beats the boss.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$repo/build}")
out=$(realpath -m "${2:-$repo/docs/screenshots}")
program=$build/mossfalcon

die() { echo "screenshots: $*" >&2; exit 1; }
[ -x "$program" ] || die "no program at $program: build first"
command -v convert >/dev/null || die "needs convert: apt-get install imagemagick"
command -v python3 >/dev/null || die "needs python3"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$out"
fi
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"

# Copies a replay up to frame FRAME, then holds F12 for two frames on top of
# whatever input is held at FRAME, and quits with Escape eight frames later;
# the replay's own Escape is dropped, so it cannot end the run first.
with_shutter() {
    awk -v shot="$1" '
        /^[ \t]*(#|seed|$)/ { if (!started) print; next }
        { started = 1 }
        $1 + 0 <= shot {
            held = ""
            for (i = 2; i <= NF; ++i) if ($i != "key=27") held = held " " $i
        }
        $1 + 0 < shot { print }
        END {
            print shot held " key=293"
            print shot + 2 held
            print shot + 10 " key=27"
        }'
}

# Runs the game on REPLAY in a fresh working directory DIR, with a trace;
# racing the run $race, when it is set.
race=''
run_game() {
    local dir=$1 replay=$2
    mkdir -p "$dir"
    ln -sfn "$repo/resource" "$dir/resource"
    (cd "$dir" && env ${race:+MOSSFALCON_RACE="$race"} MOSSFALCON_INPUT="$replay" \
        MOSSFALCON_TRACE="$dir/trace.jsonl" timeout 900 "$program" >"$dir/stdout")
    [ "$(cat "$dir/run.log")" = "dVesk system quit." ] || die "run in $dir ended: $(cat "$dir/run.log")"
}

# The value of EXPRESSION (Python, over the trace line `f` as a dict) at FRAME.
trace_at() {
    python3 - "$1" "$2" "$3" <<'EOF'
import json, sys
trace, frame, expression = sys.argv[1], int(sys.argv[2]), sys.argv[3]
for line in open(trace):
    f = json.loads(line)
    if f["frame"] == frame:
        print(eval(expression))
        break
EOF
}

# Takes NAME.png at FRAME of the replay BASE, after checking that the trace
# shows CONDITION (a Python expression over `f`) in that frame.
shoot() {
    local name=$1 frame=$2 base=$3 condition=$4 dir=$scratch/$1
    mkdir -p "$dir"
    with_shutter "$frame" <"$base" >"$dir/replay.txt"
    run_game "$dir" "$dir/replay.txt"
    [ "$(trace_at "$dir/trace.jsonl" "$frame" "$condition")" = True ] ||
        die "$name: frame $frame does not show $condition"
    [ -s "$dir/veskshot.bmp" ] || die "$name: F12 saved nothing"
    convert "$dir/veskshot.bmp" -strip "$out/$name.png"
    echo "$out/$name.png: frame $frame"
}

# The title, once its text is up.
printf 'seed 1\n' >"$scratch/title.txt"
shoot title 120 "$scratch/title.txt" 'f["state"] == 0'

# Start, step down to lane 1, where the first W stands in column 23, and lay
# a mirror whenever the last one is gone; the W's second bullet comes back as
# a reflection and is halfway home in the chosen frame.
{
    printf 'seed 1\n30 key=32\n32\n40 key=274\n42\n'
    for frame in 50 111 172; do printf '%d key=122\n%d\n' "$frame" $((frame + 2)); done
} >"$scratch/play.txt"
shoot play 178 "$scratch/play.txt" 'len(f["reflections"]) > 0 and len(f["shots"]) > 0'

# GAME CLEAR: find the frame in which the clear state begins, then shoot a
# second run a second later, when the text stands.
clear_replays=("$repo"/replays/clear-seed-*.txt)
[ -f "${clear_replays[0]}" ] || die "no replays/clear-seed-*.txt to take GAME CLEAR from"
clear_replay=${clear_replays[0]}
last=$(awk '$1 ~ /^[0-9]+$/ { last = $1 } END { print last }' "$clear_replay")
with_shutter $((last + 1200)) <"$clear_replay" >"$scratch/clear-probe.txt"
run_game "$scratch/clear-probe" "$scratch/clear-probe.txt"
cleared=$(python3 -c '
import json, sys
print(next(f["frame"] for f in map(json.loads, open(sys.argv[1])) if f["state"] == 7))
' "$scratch/clear-probe/trace.jsonl") || die "$clear_replay never reaches the clear state"
shoot clear $((cleared + 60)) "$clear_replay" 'f["state"] == 7'

# A race: the clear against a run two seconds slower in wave 2, in a frame
# where the clear's ship is in lane 1, the slower run's ghost in lane 2, and
# wave 2's gain (reached in frame 654) stands under the timer.
race=$repo/tests/replay/late-second-wave.txt
shoot race 660 "$clear_replay" 'f["player"]["y"] == 227 and f["level"]["time"] > 302'
race=''
