#!/usr/bin/env bash
# Runs recorded into the per-user directory and the best time, on the
# installed tree with the program swapped for a stand-in that "plays" a
# given recording; the real verifier judges them. Then the same with a
# stand-in verifier, for the arithmetic of several games in one run.
#
#   runs_test.sh PREFIX REPLAY_DIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
. "$here/common.sh"
prefix=$(realpath "$1") replays=$(realpath "$2")
tree=$scratch/tree
copy_tree "$prefix" "$tree"
work=$state/mossfalcon runs=$state/mossfalcon/runs best=$state/mossfalcon/best.txt
fast=$replays/clear-seed-7.txt slow=$here/clear-by-keys.txt over=$replays/game-over-and-again.txt
count_runs() { find "$runs" -name 'run-*.txt' | wc -l; }

launch --best
[ $status -eq 0 ] && [ "$(cat "$out")" = "No best time yet: clear the stage to set one." ] ||
    fail "--best with none: $status $(cat "$out")"

# Each run lands in runs/; a clear faster than the best becomes the best.
# run|expected standard output|best afterwards
rows=(
    "$over||"
    "$slow|New best: 01:15:950|$slow"
    "$fast|New best: 00:53:516 (was 01:15:950)|$fast"
    "$slow||$fast"
    "$fast||$fast"
)
n=0
for row in "${rows[@]}"; do
    IFS='|' read -r run want want_best <<<"$row"
    launch
    n=$((n + 1))
    [ $status -eq 0 ] || fail "$run: status $status"
    quiet
    [ "$(cat "$out")" = "$want" ] || fail "$run: printed '$(cat "$out")', expected '$want'"
    [ "$(count_runs)" -eq $n ] || fail "$run: $(count_runs) runs kept, expected $n"
    recorded=$(sed -n 's/^record=//p' "$report")
    [[ $recorded == "$runs"/run-????-??-??_??-??-??*.txt ]] || fail "recorded into $recorded"
    cmp -s "$run" "$recorded" || fail "$recorded is not the run played"
    if [ -n "$want_best" ]; then
        cmp -s "$want_best" "$best" || fail "$run: best.txt is not $want_best"
    else
        [ ! -e "$best" ] || fail "$run: a best without a clear"
    fi
done
launch --best
[ "$(cat "$out")" = "Best: 00:53:516 in $best" ] || fail "--best: $(cat "$out")"
run=$fast
launch --watch best
reported "input=$best"
reported "record=unset"

# Unrecorded: --no-record, the player's own replay or recording, and a game
# that stopped before its first frame (an empty file is not kept).
n=$(count_runs)
for case in --no-record MOSSFALCON_INPUT=$fast MOSSFALCON_RECORD=mine.txt empty; do
    args=() extra_env='' run=$fast
    case $case in
    --*) args=("$case") ;;
    empty) run=/dev/null ;;
    *) extra_env=$case ;;
    esac
    launch "${args[@]}"
    played || fail "$case: not played"
    [ $status -eq 0 ] && [ ! -s "$out" ] || fail "$case: status $status, printed $(cat "$out")"
    [ "$(count_runs)" -eq "$n" ] || fail "$case: a run was kept"
done
extra_env=''

# A best file that does not verify is reported and ignored; it survives a
# run without a clear, and a new best moves it aside.
printf 'seed 7\n9 key=32\n3\n' >"$best"
launch --best
[ $status -eq 1 ] || fail "--best on a bad best: status $status"
warned "the best run does not verify, so it is ignored: mossfalcon-verify: $best:3: frame numbers must increase"
run=$over
launch
[ "$(cat "$best")" = $'seed 7\n9 key=32\n3' ] || fail "a run without a clear changed the bad best"
run=$slow
launch
[ $status -eq 0 ] || fail "status $status after a bad best"
[ "$(cat "$out")" = "New best: 01:15:950" ] || fail "after a bad best: $(cat "$out")"
warned "the best run did not verify"
aside=$(sed -n 's/.*moved it to //p' "$err")
[[ $aside == "$work"/best-rejected-*.txt ]] && [ "$(cat "$aside")" = $'seed 7\n9 key=32\n3' ] ||
    fail "the bad best was not kept aside: $(cat "$err")"
cmp -s "$slow" "$best" || fail "the new best is not the run"

# A fixed clock: runs within one second get _02, _03, ... and sort after
# the first; past 50 the oldest go, and only files named like runs.
mkdir "$scratch/clock"
printf '#!/bin/sh\necho 2030-01-01_00-00-00\n' >"$scratch/clock/date"
chmod +x "$scratch/clock/date"
rm -rf "$runs"
mkdir -p "$runs"
for i in $(seq 10 58); do : >"$runs/run-2029-12-31_23-59-$i.txt"; done
: >"$runs/notes.txt"
run=$over launch_path=$scratch/clock:/usr/bin:/bin
for _ in 1 2 3; do launch; done
launch_path=''
expected=$( (for i in $(seq 12 58); do echo "run-2029-12-31_23-59-$i.txt"; done
    printf '%s\n' run-2030-01-01_00-00-00.txt run-2030-01-01_00-00-00_02.txt \
        run-2030-01-01_00-00-00_03.txt notes.txt) | sort)
[ "$(ls "$runs" | sort)" = "$expected" ] ||
    fail "runs kept: $(diff <(echo "$expected") <(ls "$runs" | sort) || true)"

# Nowhere to record: the game still plays, and says so once.
rm -rf "$runs"
: >"$runs"
launch
played && [ $status -eq 0 ] || fail "no play without a runs folder"
reported "record=unset"
warned "cannot write to $runs: playing without recording"
rm -rf "$work"
: >"$work"
launch
played && [ $status -eq 0 ] || fail "no play without a state directory"
warned "cannot write to $work: playing in a temporary folder, without recording"
reported "record=unset"
cwd=$(sed -n 's/^cwd=//p' "$report")
[ ! -e "$cwd" ] || fail "the temporary folder $cwd was left behind"
rm -f "$work"

# Several games in one run: the fastest clear counts. A stand-in verifier
# prints what the "run" says it would: its first line is its exit status.
cat >"$tree/games/mossfalcon-verify" <<'STAND_IN'
#!/bin/sh
status=$(head -n 1 "$1")
if [ "$status" -eq 0 ]; then tail -n +2 "$1"; else tail -n +2 "$1" >&2; fi
exit "$status"
STAND_IN
rm -rf "$work"
# verifier's lines for the run (\n between)|expected output|expected message
rows=(
    '0\nGAME OVER 00:02:333 frame 200\nGAME CLEAR 01:02:300 frame 9\nGAME CLEAR 00:59:999 frame 9\nPLAY 00:01:000 frame 9|New best: 00:59:999|'
    '0\nGAME CLEAR 01:00:000 frame 9||'
    '0\nGAME CLEAR 00:09:999 frame 9\nGAME CLEAR 00:10:000 frame 9|New best: 00:09:999 (was 00:59:999)|'
    '3\nmossfalcon-verify: run.txt: frame 60: the check does not match||does not verify: mossfalcon-verify: run.txt: frame 60'
)
for row in "${rows[@]}"; do
    IFS='|' read -r lines want message <<<"$row"
    printf "$lines\n" >"$scratch/run.txt"
    run=$scratch/run.txt
    launch
    [ $status -eq 0 ] || fail "$lines: status $status"
    [ "$(cat "$out")" = "$want" ] || fail "$lines: printed '$(cat "$out")', expected '$want'"
    if [ -n "$message" ]; then warned "$message"; else quiet; fi
done
echo "runs and best checked"
