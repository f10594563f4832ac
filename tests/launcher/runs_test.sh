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

# A run the game does not match, as a new run and as the best: the player
# reads the verifier's message, which it writes before its JSON.
mismatched=$scratch/mismatched.txt
printf 'seed 7\n30 key=32\n31\ncheck 60 0000000000000000\n' >"$mismatched"
parted="the run does not match the game: the check at frame 60 differs; no check came before it, so the two part in frames 0 to 60"
run=$mismatched
launch
[ $status -eq 0 ] && [ ! -s "$out" ] || fail "a run that does not match: status $status, printed $(cat "$out")"
recorded=$(sed -n 's/^record=//p' "$report")
warned "the run in $recorded does not verify: mossfalcon-verify: $recorded: $parted"
cmp -s "$fast" "$best" || fail "a run that does not match changed the best"
cp "$mismatched" "$best"
launch --best
[ $status -eq 1 ] || fail "--best on a best that does not match: status $status"
warned "the best run does not verify, so it is ignored: mossfalcon-verify: $best: $parted"
cp "$fast" "$best"

# Without jq (an unpacked tree where it is missing) a clear is still played
# and recorded, but no best is read or kept, and the player is told why.
mkdir "$scratch/no-jq"
for tool in /usr/bin/* /bin/*; do
    [ "${tool##*/}" = jq ] || ln -sf "$tool" "$scratch/no-jq/"
done
mv "$best" "$scratch/kept-best.txt"
n=$(count_runs) run=$fast launch_path=$scratch/no-jq
launch
[ $status -eq 0 ] && [ ! -s "$out" ] || fail "without jq: status $status, printed $(cat "$out")"
[ "$(count_runs)" -eq $((n + 1)) ] || fail "without jq the run was not kept"
recorded=$(sed -n 's/^record=//p' "$report")
warned "jq is not installed, so the run in $recorded is kept but not looked at for a new best (install jq to keep the best time)"
[ ! -e "$best" ] || fail "a best kept without jq"
launch --best
[ $status -eq 1 ] && [ ! -s "$out" ] || fail "--best without jq: status $status, printed $(cat "$out")"
warned "jq is not installed, so the best time cannot be read (install jq to keep the best time)"
launch_path=''
mv "$scratch/kept-best.txt" "$best"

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
# answers --json with what the "run" says it would: its first line is its
# exit status, then its JSON objects (to standard output) and messages (to
# standard error), in the order the real one writes them.
cat >"$tree/games/mossfalcon-verify" <<'STAND_IN'
#!/bin/sh
[ "$1" = --json ] || { echo "stand-in verifier: asked for $*, not --json FILE" >&2; exit 2; }
tail -n +2 "$2" | while IFS= read -r line; do
    case $line in
    '{'*) printf '%s\n' "$line" ;;
    *) printf '%s\n' "$line" >&2 ;;
    esac
done
exit "$(head -n 1 "$2")"
STAND_IN
rm -rf "$work"
# A game's JSON object: game RESULT TIME MS
game() { printf '{"result":"%s","time":"%s","ms":%d,"playTime":0,"frame":9}\\n' "$@"; }
# verifier's lines for the run (\n between)|expected output|expected message
rows=(
    "0\n$(game 'GAME OVER' 00:02:333 2333)$(game 'GAME CLEAR' 01:02:300 62300)$(game 'GAME CLEAR' 00:59:999 59999)$(game PLAY 00:01:000 1000)|New best: 00:59:999|"
    "0\n$(game 'GAME CLEAR' 01:00:000 60000)||"
    "0\nmossfalcon-verify: run.txt: 2 checks after the run's end at frame 9 not compared\n$(game 'GAME CLEAR' 00:09:999 9999)$(game 'GAME CLEAR' 00:10:000 10000)|New best: 00:09:999 (was 00:59:999)|"
    '3\n{"mismatch":{"check":60,"lastMatched":null,"from":0,"to":60}}\nmossfalcon-verify: run.txt: the run does not match the game||does not verify: mossfalcon-verify: run.txt: the run does not match the game'
)
for row in "${rows[@]}"; do
    IFS='|' read -r lines want message <<<"$row"
    printf "${lines%\\n}\n" >"$scratch/run.txt"
    run=$scratch/run.txt
    launch
    [ $status -eq 0 ] || fail "$lines: status $status"
    [ "$(cat "$out")" = "$want" ] || fail "$lines: printed '$(cat "$out")', expected '$want'"
    if [ -n "$message" ]; then warned "$message"; else quiet; fi
done
echo "runs and best checked"
