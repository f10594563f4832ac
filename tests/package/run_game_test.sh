#!/usr/bin/env bash
# Starts the unpacked package's launcher from the PATH as a player would, on
# the test's X display, with a fresh home: the title shows, F12 and Escape
# work, and run.log, veskshot.bmp and the run's recording land in the
# per-user directory while the installed tree stays untouched.
#
#   run_game_test.sh ROOT     (ROOT holds the unpacked package)
set -euo pipefail
root=$(realpath "$1")
here=$(dirname "$0")
. "$here/../support/real_game.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || fail "needs an X display (run under xvfb-run)"

scratch=$(mktemp -d)
game=
cleanup() {
    if [ -n "$game" ]; then
        # Either may be gone already; the trap goes on to the cores.
        pkill -P "$game" 2>/dev/null || true
        kill "$game" 2>/dev/null || true
    fi
    tell_of_cores "$scratch/state/mossfalcon" "$root/../mossfalcon-with-symbols"
    rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/home" "$scratch/state"
touch "$scratch/before"
sleep 1  # so anything written later is newer than the marker

export HOME=$scratch/home XDG_STATE_HOME=$scratch/state SDL_AUDIODRIVER=dummy
export PATH="$root/usr/games:$PATH"
[ "$(command -v mossfalcon)" = "$root/usr/games/mossfalcon" ] || fail "launcher not on the PATH"
mossfalcon >"$scratch/stdout" 2>"$scratch/stderr" &
game=$!
work=$scratch/state/mossfalcon

# Other tests may have game windows of the same title open: ours belongs to
# the program the launcher started, its child (the newest such window, as
# under load the first one can be replaced while the game starts).
our_window() {
    local found='' w pid
    for w in $(xdotool search --name '^MossFalcon@$' 2>/dev/null); do
        pid=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
        [ "$(ps -o ppid= -p "$pid" | tr -d ' ')" = "$game" ] && found=$w
    done
    [ -n "$found" ] && echo "$found"
}
window=
for _ in $(seq 300); do
    window=$(our_window) && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled MossFalcon@: $(cat "$scratch/stdout" "$scratch/stderr")"

# Another test may take the focus between focusing and pressing, so a key
# whose effect does not show is pressed again. The window is looked up anew
# each time.
press() {
    window=$(our_window) || true
    timeout 10 xdotool windowfocus --sync "$window" keydown "$1" || true
    sleep 0.15
    timeout 10 xdotool keyup "$1" || true
}

sleep 1  # the title's first frames
for _ in 1 2 3 4 5; do
    kill -0 "$game" 2>/dev/null || fail "the game ended: $(cat "$scratch/stdout" "$scratch/stderr")"
    press F12
    for _ in $(seq 50); do
        [ -s "$work/veskshot.bmp" ] && break
        sleep 0.1
    done
    [ -s "$work/veskshot.bmp" ] && break
done
[ -s "$work/veskshot.bmp" ] || fail "F12 saved no veskshot.bmp in $work"
sleep 0.3  # let the write finish
python3 "$here/images.py" title "$work/veskshot.bmp"

for _ in 1 2 3 4 5; do
    press Escape
    for _ in $(seq 50); do
        kill -0 "$game" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game" 2>/dev/null || break
done
status=0
wait "$game" || status=$?
game=
[ "$status" -eq 0 ] || fail "exit status $status"

[ "$(cat "$work/run.log")" = "dVesk system quit." ] || fail "run.log: $(cat "$work/run.log")"
[ "$(cat "$scratch/stdout")" = "dVesk system quit." ] || fail "stdout: $(cat "$scratch/stdout")"
[ "$(readlink "$work/resource")" = "$root/usr/share/games/mossfalcon/resource" ] ||
    fail "resource links to $(readlink "$work/resource")"
# The launcher recorded the run: the title, then Escape.
recordings=("$work"/runs/run-*.txt)
[ ${#recordings[@]} -eq 1 ] && [ -s "${recordings[0]}" ] || fail "no recording in $work/runs"
outcome=$("$root/usr/games/mossfalcon-verify" "${recordings[0]}")
[[ $outcome == "TITLE "* ]] || fail "the recording verifies as: $outcome"
written=$(find "$root" -newer "$scratch/before")
[ -z "$written" ] || fail "the game wrote into the installed tree: $written"
echo "title seen, quit with Escape, run.log and veskshot.bmp in $work"
