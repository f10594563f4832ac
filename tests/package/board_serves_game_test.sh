#!/usr/bin/env bash
# The board as the package installs it serves the game it carries: started
# with no --site, as its unit starts it, on a loopback port over a SQLite
# file of its own, it answers /play/ with the game's page and its files, and
# a kept run's Watch link on its page opens the game on that run.
#
#   board_serves_game_test.sh DEB_ROOT
set -euo pipefail
root=$(realpath "$1")/usr
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
"$root/games/mossfalcon-board" serve --listen 127.0.0.1:0 --database "$work/board.sqlite" \
    >"$work/out" 2>"$work/err" &
board=$!
trap 'kill "$board" 2>/dev/null || true; rm -rf "$work"' EXIT
url=''
for _ in $(seq 300); do
    url=$(sed -n '1s|^listening on \(http://127\.0\.0\.1:[0-9]*/\)$|\1|p' "$work/out")
    [ -n "$url" ] && break
    sleep 0.1
done
[ -n "$url" ] || fail "the board did not start: $(cat "$work/err")"

# The page and the files it loads, byte for byte the package's.
for file in index.html page.js page.css controls.js submit.js mossfalcon.js mossfalcon.wasm \
    mossfalcon.data; do
    curl -sSf -o "$work/$file" "${url}play/$file" || fail "/play/$file not served"
    cmp -s "$work/$file" "$root/share/games/mossfalcon/site/$file" || fail "/play/$file differs"
done
page=$(curl -sSf "${url}play/")
grep -q '<canvas id="canvas"' <<<"$page" || fail "/play/ is not the game's page"
policy=$(curl -sSf -D - -o /dev/null "${url}play/" | tr -d '\r' | sed -n 's/^Content-Security-Policy: //Ip')
grep -q "script-src 'self' 'wasm-unsafe-eval';" <<<"$policy" || fail "the page's policy: $policy"

# A kept run: the board's page links Watch to the game playing it.
clear=$(dirname "$(realpath "$0")")/../../replays/clear-seed-7.txt
body=$(python3 -c 'import json, sys; print(json.dumps({"name": "Ada", "run": open(sys.argv[1]).read()}))' "$clear")
answer=$(curl -sS -H 'Content-Type: application/json' -d "$body" "${url}api/runs")
id=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["id"])' "$answer") ||
    fail "the clear was not kept: $answer"
watch="play/?input=/api/runs/$id"
curl -sSf "$url" | grep -qF "href=\"/$watch\">Watch</a>" || fail "no Watch link to /$watch"
curl -sSf "${url}api/runs/$id" | cmp -s - "$clear" || fail "the watched run is not the file kept"
echo "the installed board serves the game it carries under /play/, and Watch opens it on a kept run"
