# shellcheck shell=bash
# Sourced by the launcher's tests that open windows: they run on an X
# server of their own, so no other test's window covers theirs or takes
# the keyboard, and start the installed launcher on it.
#
#   own_display SCREEN "$@"   re-runs the calling script under xvfb-run
#   start_launcher ARG...     starts it in the background: $launcher and
#                             the game's $window; output in $out, $err
#   quit_and_wait             Escape until the launcher ends; its $status
#   clean_up                  for the EXIT trap: stops the launcher, tells
#                             of the game's cores, removes $scratch
launcher_tests=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
. "$launcher_tests/../support/real_game.sh"

own_display() {
    local screen=$1
    shift
    if [ -z "${LAUNCHER_TEST_DISPLAY:-}" ]; then
        LAUNCHER_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 $screen" bash "$0" "$@"
    fi
}

launcher=''
stop_launcher() {
    if [ -n "$launcher" ]; then
        pkill -P "$launcher" 2>/dev/null || true
        kill "$launcher" 2>/dev/null || true
    fi
}

start_launcher() {
    "$prefix/games/mossfalcon" "$@" >"$out" 2>"$err" &
    launcher=$!
    # The display is this test's own, so the window is the game's. SDL's
    # own windows come and go while the game starts: the search passes over
    # one that goes while it reads it.
    window=$(python3 "$launcher_tests/x11.py" find MossFalcon@ 30) ||
        fail "no game window: $(cat "$out" "$err")"
}

clean_up() {
    stop_launcher
    tell_of_cores "$state/mossfalcon" "${prefix:-}/lib/games/mossfalcon/mossfalcon"
    rm -rf "$scratch"
}

wait_launcher() {
    for _ in $(seq "$1"); do
        kill -0 "$launcher" 2>/dev/null || break
        sleep 0.2
    done
    ! kill -0 "$launcher" 2>/dev/null
}

quit_and_wait() {
    for _ in 1 2 3 4 5; do
        wait_launcher 15 && break
        timeout 10 xdotool windowfocus --sync "$window" keydown Escape sleep 0.2 keyup Escape || true
    done
    status=0
    wait "$launcher" || status=$?
    launcher=''
}
