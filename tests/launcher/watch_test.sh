#!/usr/bin/env bash
# The installed launcher's --watch, driven by real key presses on the
# viewer: End seeks to the clear's end screen, Home back to the start, P
# pauses, Right seeks a second on, and T hands the game over; the player's
# Down is recorded after it as a practice run, kept but never the best.
# Each key is held until the trace shows what it did, so a slow frame only
# makes the test wait.
#
#   watch_test.sh PREFIX REPLAYS
here=$(dirname "$(realpath "$0")")
. "$here/display.sh"
own_display 1024x768x24 "$@"
set -euo pipefail
. "$here/common.sh"
trap clean_up EXIT
prefix=$(realpath "$1")
clear=$(realpath "$2/clear-seed-7.txt")
export XDG_STATE_HOME=$state HOME=$scratch/home SDL_AUDIODRIVER=dummy
runs=$state/mossfalcon/runs best=$state/mossfalcon/best.txt trace=$scratch/trace.jsonl
# The frame whose end screen first shows GAME CLEAR, as the verifier has it.
clear_frame=$("$prefix/games/mossfalcon-verify" "$clear" | sed -n 's/^GAME CLEAR .* frame //p')

frames() { grep -o '^{"frame":[0-9]*' "$trace" 2>/dev/null | cut -d: -f2 || true; }
last_frame() { frames | tail -n 1; }

# Holds KEY until CONDITION (a command) holds, for at most 20 s.
press_until() {
    local key=$1
    shift
    xdotool windowfocus --sync "$window" keydown "$key"
    for _ in $(seq 200); do
        if "$@"; then
            xdotool keyup "$key"
            sleep 0.2
            return 0
        fi
        sleep 0.1
    done
    xdotool keyup "$key"
    fail "$key: nothing came of it; the trace ends at frame $(last_frame)"
}
shown() { [ "$(frames | grep -cx "$1")" -ge "${2:-1}" ]; }
still() {
    local before
    before=$(last_frame)
    sleep 0.3
    [ "$(last_frame)" = "$before" ]
}

MOSSFALCON_TRACE=$trace start_launcher --watch "$clear"
press_until End shown "$clear_frame"
press_until Home shown 0 2
press_until p still
from=$(($(last_frame) + 60))
press_until Right shown "$from"
press_until t shown "$from" 2
press_until Down shown $((from + 100))
quit_and_wait
[ $status -eq 0 ] || fail "the launcher's exit status is $status"
quiet

practice=$(ls "$runs")
[ "$(echo "$practice" | wc -l)" -eq 1 ] || fail "runs: $practice"
[ "$(cat "$out")" = $'dVesk system quit.\nPractice run kept in '"$runs/$practice"'; practice never counts as a best' ] ||
    fail "after the take-over: $(cat "$out")"
lines=$("$prefix/games/mossfalcon" --verify "$runs/$practice")
[ "$(echo "$lines" | head -n 1)" = "PRACTICE from frame $from" ] || fail "verified as: $lines"
[ ! -e "$best" ] || fail "practice became the best"
echo "watched: End, Home, pause, a second on; taken over at frame $from and kept as practice"
