#!/usr/bin/env bash
# The launcher's options on the installed tree, with the program swapped
# for a stand-in so that "nothing played" can be seen; the verifier is the
# real one.
#
#   options_test.sh PREFIX VERSION REPLAY_DIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
. "$here/common.sh"
prefix=$(realpath "$1") version=$2 replays=$(realpath "$3")
tree=$scratch/tree
copy_tree "$prefix" "$tree"
runs=$state/mossfalcon/runs

launch --version
[ $status -eq 0 ] && [ "$(cat "$out")" = "mossfalcon $version" ] || fail "--version: $status $(cat "$out")"
launch --help
[ $status -eq 0 ] || fail "--help: status $status"
for word in --scale --no-record --best --watch --race --against --verify --submit --board --daily --name --version Escape F12 "$state/mossfalcon" \
    runs/ best.txt; do
    said "$word"
done
! played || fail "--help started the game"

# Refused before anything is played or made: status, and the message.
bad_options=(
    "2|--scale 0|--scale takes 1, 2, 3 or 4, not '0'"
    "2|--scale 5|--scale takes 1, 2, 3 or 4, not '5'"
    "2|--scale 1.5|not '1.5'"
    "2|--scale x2|not 'x2'"
    "2|--scale|--scale needs a value"
    "2|--verfy $scratch/bad.txt|unknown option '--verfy' (did you mean --verify?)"
    "2|--scael 2|unknown option '--scael' (did you mean --scale?)"
    "2|--norecord|unknown option '--norecord' (did you mean --no-record?)"
    "2|--board=http://127.0.0.1:1/|--board takes its value after a space: --board http://127.0.0.1:1/"
    "2|--full|unknown option '--full' (did you mean --help?)"
    "2|--watch|--watch needs a value"
    "1|--watch $scratch/none.txt|no run to watch at $scratch/none.txt"
    "1|--watch $scratch/bad.txt|$scratch/bad.txt:3: frame numbers must increase"
    "1|--watch best|no run to watch at $state/mossfalcon/best.txt"
    "2|--race|--race needs a value"
    "1|--race $scratch/none.txt|no run to race at $scratch/none.txt"
    "1|--race best|no run to race at $state/mossfalcon/best.txt"
    "1|--race $scratch/bad.txt|$scratch/bad.txt:3: frame numbers must increase"
    "1|--race $scratch/other.txt|$scratch/other.txt: the run does not match the game: the check at frame 60 differs"
    "1|--race $scratch/practice.txt|$scratch/practice.txt is practice (PRACTICE from frame 40): its times are not one run's, so it is not raced"
    "2|--against $scratch/mine.txt|--against goes with --watch"
    "2|--race $scratch/mine.txt --against $scratch/mine.txt|--against goes with --watch"
    "1|--watch $scratch/mine.txt --against $scratch/other.txt|$scratch/other.txt: the run does not match the game: the check at frame 60 differs"
    "1|--verify $scratch/none.txt|$scratch/none.txt: No such file or directory"
    "1|--verify $scratch/bad.txt|$scratch/bad.txt:3: frame numbers must increase"
)
printf 'seed 7\n5 key=32\n3\n' >"$scratch/bad.txt"
cp "$replays/clear-seed-7.txt" "$scratch/mine.txt"
printf 'seed 7\n30 key=32\n60\ncheck 60 0000000000000000\n' >"$scratch/other.txt"
printf 'seed 7\npractice 40\n30 key=32\n' >"$scratch/practice.txt"
for row in "${bad_options[@]}"; do
    refused "$row"
    [ ! -e "$runs" ] || fail "$row: made $runs"
done

# --verify prints the verifier's lines, one a game, and passes its status.
launch --verify "$replays/game-over-and-again.txt"
[ $status -eq 0 ] && [ "$(cat "$out")" = $'GAME OVER 00:02:333 frame 200\nPLAY 00:03:150 frame 519' ] ||
    fail "--verify: $status $(cat "$out")"
! played || fail "--verify started the game"

# --scale goes to sdl12-compat, anything else to the game: full screen.
launch --scale 3 full
[ $status -eq 0 ] || fail "--scale 3 full: status $status"
reported "scaling=3"
reported "arg=[full]"
launch -- --scale
reported "scaling=unset"
reported "arg=[--scale]"

# --watch plays the file from wherever it was named, with the viewer's
# controls; a take-over would be recorded into runs/, and with none nothing
# is kept.
cd "$scratch"
launch --watch mine.txt
cd - >/dev/null
[ $status -eq 0 ] || fail "--watch: status $status $(cat "$err")"
reported "input=$scratch/mine.txt"
reported "watch=1"
reported "record=unset"
grep -qx "practice=$runs/run-.*\.txt" "$report" || fail "--watch: no take-over file in: $(cat "$report")"
[ -z "$(ls -A "$runs" 2>/dev/null)" ] || fail "--watch kept: $(ls "$runs")"
# --against shows the watched run against another, named from wherever it was.
cd "$scratch"
launch --watch mine.txt --against mine.txt
cd - >/dev/null
[ $status -eq 0 ] || fail "--against: status $status $(cat "$err")"
reported "input=$scratch/mine.txt"
reported "race=$scratch/mine.txt"
reported "watch=1"

# --race plays a recorded game against the file, named from wherever it was,
# and records it as any game played.
cd "$scratch"
launch --race mine.txt
cd - >/dev/null
[ $status -eq 0 ] || fail "--race: status $status $(cat "$err")"
reported "race=$scratch/mine.txt"
reported "input=unset"
reported "watch=unset"
grep -qx "record=$runs/run-.*\.txt" "$report" || fail "--race: not recorded: $(cat "$report")"
echo "options checked"
