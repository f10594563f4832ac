#!/usr/bin/env bash
# A signal sent to the launcher (SIGTERM or SIGHUP: a session's end, a
# process manager) is passed on to the game, which quits cleanly; the
# launcher waits for it, then checks and keeps the run as after any quit,
# and leaves no empty run file. The program is the stand-in, which plays
# until a signal ends it and says which.
#
#   signals_test.sh PREFIX REPLAY_DIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
. "$here/common.sh"
prefix=$(realpath "$1") replays=$(realpath "$2")
tree=$scratch/tree
copy_tree "$prefix" "$tree"
runs=$state/mossfalcon/runs

# Starts the launcher in the background, waits until the game plays, sends
# it SIGNAL, and waits for it: its exit status in $status.
signalled() {
    local signal=$1 launcher
    rm -f "$report"
    env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_STATE_HOME="$state" REPORT="$report" \
        STAND_IN_WAIT=1 ${run:+STAND_IN_RUN="$run"} "$tree/games/mossfalcon" >"$out" 2>"$err" &
    launcher=$!
    for _ in $(seq 200); do
        grep -qx playing "$report" 2>/dev/null && break
        sleep 0.05
    done
    grep -qx playing "$report" || fail "the game did not start: $(cat "$err")"
    kill "-$signal" "$launcher"
    status=0
    wait "$launcher" || status=$?
}

# The committed clear, as if played before the signal came: kept, and the
# best; the second time it is no faster, and is kept all the same.
run=$replays/clear-seed-7.txt
for signal in TERM HUP; do
    signalled "$signal"
    [ $status -eq 0 ] || fail "SIG$signal: the launcher ended with $status: $(cat "$err")"
    reported "ended by TERM"
    recorded=$(ls "$runs" | wc -l)
    case $signal in
    TERM) [ "$recorded" -eq 1 ] && said "New best: 00:53:516" ;;
    HUP) [ "$recorded" -eq 2 ] && quiet ;;
    esac || fail "after SIG$signal: $recorded runs, and: $(cat "$out") $(cat "$err")"
done
cmp "$state/mossfalcon/best.txt" "$replays/clear-seed-7.txt" || fail "the best is not the run kept"

# Nothing recorded before the signal: no empty run file stays.
run=''
signalled TERM
[ $status -eq 0 ] || fail "nothing recorded: the launcher ended with $status"
reported "ended by TERM"
[ "$(ls "$runs" | wc -l)" -eq 2 ] || fail "an empty run was left: $(ls -l "$runs")"
echo "SIGTERM and SIGHUP passed on to the game; the run checked and kept after it quit"
