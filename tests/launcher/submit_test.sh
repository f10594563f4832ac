#!/usr/bin/env bash
# --submit on the installed tree, against a real mossfalcon-board on a
# loopback port over a SQLite file: the rank printed in the board's words,
# the name and its key remembered for that board (the key readable by the
# player only), a refusal printed with a failing status, and nothing sent
# or played on a usage error; --race of a run the board keeps, fetched
# before anything is played. The program is the stand-in, so that "nothing
# played" can be seen.
#
#   submit_test.sh PREFIX REPLAY_DIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
. "$here/common.sh"
prefix=$(realpath "$1") replays=$(realpath "$2")
tree=$scratch/tree
copy_tree "$prefix" "$tree"
boards=$state/mossfalcon/boards

# The board's secret and clock are the test's, so that its day's seed is
# known: 1886245954 for 2026-12-18 (see tests/board/clear-daily.txt).
"$prefix/games/mossfalcon-board" list --database "$scratch/board.sqlite" >/dev/null
python3 -c 'import sqlite3, sys
with sqlite3.connect(sys.argv[1]) as db:
    db.execute("INSERT INTO settings (key, value) VALUES (?, ?)", ("daily_secret", "daily-test-secret"))' \
    "$scratch/board.sqlite"
MOSSFALCON_BOARD_CLOCK=2026-12-18T12:00:00Z \
    "$prefix/games/mossfalcon-board" serve --listen 127.0.0.1:0 --database "$scratch/board.sqlite" \
    >"$scratch/board.out" 2>"$scratch/board.err" &
board_pid=$!
trap 'kill "$board_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
url=''
for _ in $(seq 300); do
    url=$(sed -n '1s|^listening on \(http://127\.0\.0\.1:[0-9]*/\)$|\1|p' "$scratch/board.out")
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || fail "the board did not start: $(cat "$scratch/board.err")"

# The committed clear's time is 00:53:516 (its GAME CLEAR in frame 3271).
launch --submit "$replays/clear-seed-7.txt" --board "$url" --name Ada
[ $status -eq 0 ] || fail "the clear: status $status: $(cat "$err")"
[ "$(cat "$out")" = "Board: rank 1 of 1 with 00:53:516" ] || fail "the clear: $(cat "$out")"
quiet
! played || fail "--submit played the game"
keys=("$boards"/*/*.key)
[ ${#keys[@]} -eq 1 ] && [ -s "${keys[0]}" ] || fail "no key kept: $(ls -laR "$boards")"
[ "$(stat -c %a "${keys[0]}")" = 600 ] || fail "the key file is $(stat -c %a "${keys[0]}")"
for folder in "$boards" "$boards"/*/; do
    [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder is $(stat -c %a "$folder")"
done
[ "$(cat "$boards"/*/name)" = Ada ] || fail "the name kept: $(cat "$boards"/*/name)"

# Other runs of the same clear: 'a', which the game does not read, held in
# frame FRAME (32 to 103, when nothing else is).
clear_with_idle_key() {
    awk -v frame="$1" '{ print } $0 == "31" { print frame " key=97"; print frame + 1 }' \
        "$replays/clear-seed-7.txt" >"$2"
    grep -qx "$1 key=97" "$2" || fail "clear-seed-7.txt has no line '31'"
}

# The best run, a run the board has not seen, goes under the name kept for
# this board, with its key: still one name on the board.
mkdir -p "$state/mossfalcon"
clear_with_idle_key 40 "$state/mossfalcon/best.txt"
launch --submit best --board "$url"
[ $status -eq 0 ] && [ "$(cat "$out")" = "Board: rank 1 of 1 with 00:53:516" ] ||
    fail "the best under the kept name: status $status: $(cat "$out") $(cat "$err")"

# A second name claimed from here keeps the first one's key apart.
clear_with_idle_key 60 "$scratch/bob.txt"
launch --submit "$scratch/bob.txt" --board "$url" --name Bob
[ $status -eq 0 ] && [ "$(cat "$out")" = "Board: rank 2 of 2 with 00:53:516" ] ||
    fail "Bob's clear: status $status: $(cat "$out") $(cat "$err")"
# Ada's key still opens her name. The rank answered is this run's: the
# same time as Bob's best, sent after it.
clear_with_idle_key 70 "$scratch/ada.txt"
launch --submit "$scratch/ada.txt" --board "$url" --name Ada
[ $status -eq 0 ] && [ "$(cat "$out")" = "Board: rank 2 of 2 with 00:53:516" ] ||
    fail "Ada's after Bob's: status $status: $(cat "$out") $(cat "$err")"

# Refusals, in the board's words: a run with no clear, and the claimed name
# from a player without its key.
launch --submit "$replays/game-over-and-again.txt" --board "$url"
[ $status -eq 1 ] || fail "a game over: status $status"
warned "Board: refused: the run holds no GAME CLEAR"
rm "$boards"/*/*.key
clear_with_idle_key 50 "$scratch/another-clear.txt"
launch --submit "$scratch/another-clear.txt" --board "$url" --name ada
[ $status -eq 1 ] || fail "a claimed name without its key: status $status: $(cat "$out")"
warned 'Board: refused: the name "ada" is claimed: send its key'

# A board's run raced: fetched by the board's client into that board's
# folder, byte for byte, and raced from there as a file is. Ada's first
# clear is the board's run 1.
launch --race "${url}api/runs/1"
[ $status -eq 0 ] || fail "racing the board's run 1: status $status: $(cat "$err")"
fetched=("$boards"/*/run-1.txt)
[ ${#fetched[@]} -eq 1 ] && cmp -s "${fetched[0]}" "$replays/clear-seed-7.txt" ||
    fail "the board's run 1 as fetched: $(ls -laR "$boards")"
reported "race=${fetched[0]}"

# An answer larger than any run a board keeps (256 KiB) is refused, and
# nothing of it written: a server on loopback that answers with one.
mkdir -p "$scratch/huge/api/runs"
head -c 300000 /dev/zero | tr '\0' 'x' >"$scratch/huge/api/runs/7"
python3 -u -m http.server --bind 127.0.0.1 0 --directory "$scratch/huge" >"$scratch/huge.out" 2>&1 &
huge_pid=$!
trap 'kill "$board_pid" "$huge_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
huge=''
for _ in $(seq 300); do
    huge=$(sed -n 's|^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\) .*|http://127.0.0.1:\1/|p' "$scratch/huge.out")
    [ -n "$huge" ] && break
    sleep 0.1
done
[ -n "$huge" ] || fail "the large answer's server did not start: $(cat "$scratch/huge.out")"
refused "1|--race ${huge}api/runs/7|Fetch: ${huge}api/runs/7 is larger than any run a board keeps (256 KiB)"
! ls "$boards"/*/run-7.txt* 2>/dev/null || fail "a part of the large answer was kept"

# Nothing to send, nowhere to send it, or no board there.
# status|arguments|message
cases=(
    "1|--submit best --board $url|no run to submit at"
    "2|--submit $replays/clear-seed-7.txt|--submit needs --board URL"
    "2|--board $url|--board and --name go with --submit or --daily"
    "1|--submit $replays/clear-seed-7.txt --board http://127.0.0.1:1/ --name Bo|Board: no answer from"
    "2|--daily http://127.0.0.1:1/|--daily needs --name NAME the first time for a board"
    "2|--daily $url --board $url|--daily names its board itself"
    "1|--daily http://127.0.0.1:1/ --name Cy|Daily: no answer from http://127.0.0.1:1/"
    "1|--race ${url}api/runs/999|Fetch: refused: no run with this id (${url}api/runs/999)"
    "1|--race http://127.0.0.1:1/api/runs/1|Fetch: no answer from http://127.0.0.1:1/api/runs/1"
    "1|--race ${url}api/runs/one|Fetch: not a board's run: '${url}api/runs/one'"
    "2|--race ${url}play/|--race takes a board's run as URL/api/runs/ID, not ${url}play/"
)
rm "$state/mossfalcon/best.txt"
for row in "${cases[@]}"; do refused "$row"; done
# A run not fetched leaves nothing behind.
[ "$(ls "$boards"/*/ | grep -c '^run-')" -eq 1 ] || fail "runs left from refusals: $(ls -laR "$boards")"

# Today's challenge: the game is started on the day's seed, and the clear it
# records (the stand-in's: a clear of that seed, 00:53:233) is sent to the
# board, where it is on that day's board and on open, ahead of Ada and Bob.
run=$(realpath "$here/../board/clear-daily.txt") launch --daily "$url" --name Cy
[ $status -eq 0 ] || fail "the daily: status $status: $(cat "$err")"
reported "seed=1886245954"
expected="Today's challenge, 2026-12-18: seed 1886245954
New best: 00:53:233
Board: rank 1 of 3 with 00:53:233
Daily 2026-12-18: rank 1 of 1 with 00:53:233"
[ "$(cat "$out")" = "$expected" ] || fail "the daily: $(cat "$out") $(cat "$err")"
recorded=("$state"/mossfalcon/runs/run-*.txt)
grep -qx 'seed 1886245954' "${recorded[0]}" || fail "the daily's run file: $(head -3 "${recorded[0]}")"
echo "submitted, ranked, remembered and refused as the board said; a board's run raced; today's challenge played and sent"
