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
# Every tool but jq, linked by one ln: a process for each of the
# thousands of tools took twenty seconds of processor time.
mkdir "$scratch/no-jq"
declare -A linked=()
tools=()
for tool in /usr/bin/* /bin/*; do
    name=${tool##*/}
    [ "$name" = jq ] || [ -n "${linked[$name]:-}" ] || { linked[$name]=1; tools+=("$tool"); }
done
ln -s -t "$scratch/no-jq" "${tools[@]}"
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
warned "the best run does not verify"
aside=$(sed -n 's/.*moved it to //p' "$err")
[[ $aside == "$work"/best-rejected-*.txt ]] && [ "$(cat "$aside")" = $'seed 7\n9 key=32\n3' ] ||
    fail "the bad best was not kept aside: $(cat "$err")"
cmp -s "$slow" "$best" || fail "the new best is not the run"

# A race is a game as any other: racing the best, it is recorded and a
# faster clear becomes the best.
n=$(count_runs) run=$fast
launch --race best
[ $status -eq 0 ] || fail "--race best: status $status $(cat "$err")"
reported "race=$best"
[ "$(cat "$out")" = "New best: 00:53:516 (was 01:15:950)" ] || fail "--race best: $(cat "$out")"
[ "$(count_runs)" -eq $((n + 1)) ] || fail "--race best: the run was not kept"
cmp -s "$fast" "$best" || fail "the race did not become the best"
cp "$slow" "$best"

# Practice: the committed clear as though watched to frame 600 and taken
# over there, faster than the best. Taken over while watching, it is kept
# in runs/ but never becomes the best; the verifier says what it is.
practice=$scratch/practice.txt
sed 's/^seed 7$/seed 7\npractice 600/' "$fast" >"$practice"
launch --verify "$practice"
[ $status -eq 0 ] && [ "$(cat "$out")" = $'PRACTICE from frame 600\nGAME CLEAR 00:53:516 frame 3271' ] ||
    fail "--verify on practice: $status $(cat "$out")"
n=$(count_runs) takeover=$practice
launch --watch "$fast"
[ $status -eq 0 ] || fail "--watch taken over: status $status"
quiet
reported "input=$fast"
reported "watch=1"
reported "record=unset"
taken=$(sed -n 's/^practice=//p' "$report")
[[ $taken == "$runs"/run-????-??-??_??-??-??*.txt ]] || fail "practice recorded into $taken"
cmp -s "$practice" "$taken" || fail "$taken is not the run taken over"
[ "$(cat "$out")" = "Practice run kept in $taken; practice never counts as a best" ] ||
    fail "--watch taken over printed '$(cat "$out")'"
[ "$(count_runs)" -eq $((n + 1)) ] || fail "the practice run was not kept"
cmp -s "$slow" "$best" || fail "a practice clear became the best"
takeover=''
# Nothing taken over: nothing kept.
launch --watch "$fast"
[ $status -eq 0 ] && [ ! -s "$out" ] || fail "--watch alone: status $status, printed $(cat "$out")"
[ "$(count_runs)" -eq $((n + 1)) ] || fail "--watch without a take-over kept a run"
# --no-record, or the player's own MOSSFALCON_PRACTICE: nothing into runs/.
takeover=$practice
for case in --no-record MOSSFALCON_PRACTICE=$scratch/mine.txt; do
    args=() extra_env=''
    case $case in
    --*) args=("$case") ;;
    *) extra_env=$case ;;
    esac
    launch "${args[@]}" --watch "$fast"
    [ $status -eq 0 ] && [ ! -s "$out" ] || fail "$case: status $status, printed $(cat "$out")"
    ! grep -q "^practice=$runs/" "$report" || fail "$case: a take-over into $runs"
    [ "$(count_runs)" -eq $((n + 1)) ] || fail "$case: a run was kept"
done
takeover='' extra_env=''
# A practice best.txt (put there by hand) counts for nothing, and a new
# clear, however slow, moves it aside.
cp "$practice" "$best"
launch --best
[ $status -eq 1 ] || fail "--best on a practice best: status $status"
warned "the best run is practice, so it is ignored: it was taken over from a watched run at frame 600; practice never counts as a best"
run=$slow
launch
[ "$(cat "$out")" = "New best: 01:15:950" ] || fail "after a practice best: $(cat "$out")"
warned "the best run is practice (it was taken over from a watched run at frame 600"
cmp -s "$slow" "$best" || fail "the clear did not replace the practice best"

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

# Nowhere to record: the game still plays, and says so once; a watched run
# can still be taken over, unrecorded.
rm -rf "$runs"
: >"$runs"
takeover=$practice
for watched in '' "$fast"; do
    launch ${watched:+--watch "$watched"}
    played && [ $status -eq 0 ] || fail "watching '$watched': no play without a runs folder"
    reported "record=unset"
    reported "practice=unset"
    [ -z "$watched" ] || reported "watch=1"
    warned "cannot write to $runs: playing without recording"
done
rm -rf "$work"
: >"$work"
for watched in '' "$fast"; do
    launch ${watched:+--watch "$watched"}
    played && [ $status -eq 0 ] || fail "watching '$watched': no play without a state directory"
    warned "cannot write to $work: playing in a temporary folder, without recording"
    reported "record=unset"
    reported "practice=unset"
    cwd=$(sed -n 's/^cwd=//p' "$report")
    [ ! -e "$cwd" ] || fail "the temporary folder $cwd was left behind"
done
takeover=''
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
    "0\n{\"practice\":{\"from\":5}}\n$(game 'GAME CLEAR' 00:01:000 1000)||"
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
