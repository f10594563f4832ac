#!/usr/bin/env bash
# The board under load, on SQLite and on PostgreSQL: builds the board and
# bench/board_load.cpp in BUILD_DIR (default build, the default preset's),
# starts a PostgreSQL server in a temporary folder on a free loopback port
# (tests/board/postgres_server.sh, as the tests do), runs board_load on each
# database for SECONDS_PER_PHASE seconds a phase (default 8), and puts the
# figures in bench/RESULTS.md as "## The board"; then, on the same data,
# bench/board_network.sh (standard clients kept alive, and a slow-header
# attack directly and through nginx). Loopback only; every phase stops by
# itself at its time or its count. Installs what is missing first; takes
# about 6 minutes. BOARD names another mossfalcon-board to measure (an older
# one, with BOARD_ARGS="" for the options it lacks), HEADING another section
# to put its figures in.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m "${1:-build}")
seconds=${SECONDS_PER_PHASE:-8}
heading=${HEADING:-The board}

source scripts/packages.sh
bash scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
[ -f "$build/CMakeCache.txt" ] || cmake --preset default >/dev/null
cmake --build "$build" -j"$(nproc)" --target board_load mossfalcon-board

work=$(mktemp -d)
# The PostgreSQL server runs as its own user when this runs as root.
chmod 755 "$work"
postgres="$work/postgres"
trap 'bash tests/board/postgres_server.sh stop "$postgres" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
POSTGRES_FSYNC=on bash tests/board/postgres_server.sh start "$postgres"
server=$(cat "$postgres/url")
database="${server%/*}/board_load"
psql "$server" -q -c "CREATE DATABASE board_load"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
board=${BOARD:-$build/mossfalcon-board}
# board_load starts the board it was built with: another is put in its place.
if [ "$(realpath "$board")" != "$(realpath "$build/mossfalcon-board")" ]; then
    cp "$build/mossfalcon-board" "$work/built-board"
    cp "$board" "$build/mossfalcon-board"
    trap 'cp "$work/built-board" "$build/mossfalcon-board"; bash tests/board/postgres_server.sh stop "$postgres" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
    board="$work/built-board.measured"
    cp "$build/mossfalcon-board" "$board"
fi
"$build/bench/board_load" "$work/board.sqlite" "$seconds" >"$work/sqlite.md"
"$build/bench/board_load" "$database" "$seconds" >"$work/postgres.md"
bash bench/board_network.sh "$board" "$work/board.sqlite" "$seconds" >"$work/sqlite-network.md"
bash bench/board_network.sh "$board" "$database" "$seconds" >"$work/postgres-network.md"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# As bench/board_network.sh starts the board.
direct_args=${BOARD_ARGS-"--connections-per-address 16"}
proxy_args=${BOARD_ARGS-"--trusted-proxy 127.0.0.1"}
cpu=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)
section="$work/section.md"
{
    echo "## $heading"
    echo
    echo "- machine: $cpu, $(nproc) cores, $(uname -sr); SQLite $(dpkg-query -W -f='${Version}' libsqlite3-0), PostgreSQL $(dpkg-query -W -f='${Version}' postgresql-15) (fsync on, synchronous_commit on)"
    echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- command: ${BOARD:+BOARD=$BOARD ${BOARD_ARGS+BOARD_ARGS=\"$BOARD_ARGS\" }HEADING=\"$heading\" }bash bench/board_load.sh (SECONDS_PER_PHASE=$seconds)"
    echo "- load average (1, 5, 15 min) before and after: $load_before; $load_after"
    echo "- board: mossfalcon-board serve --rate 0 --queue 256, its default workers (one a core: $(nproc)); clients: bench/board_load.cpp, 8 threads each on a connection per request, or each on one connection kept alive, each run distinct (the committed clear with one key the game never reads pressed at another frame), each proven in-process before the timed phases"
    echo "- then bench/board_network.sh on the same data: Debian's wrk (2 threads, 8 connections, $seconds s); slowhttptest -H (300 connections from 127.0.0.1, 30 new a second, each sending a header line every 2 s) against the board (${direct_args:-no further options}), or against nginx with packaging/mossfalcon-board.nginx in front of a board (${proxy_args:-no further options}), while curl from 127.0.0.3 asks for /healthz and GET /api/board five times a second each"
    echo
    for kind in sqlite postgres; do
        [ "$kind" = sqlite ] && echo "### SQLite" || echo "### PostgreSQL"
        echo
        echo "| figure | per second | p50 (ms) | p99 (ms) | done | failed |"
        echo "|---|---|---|---|---|---|"
        cat "$work/$kind.md"
        echo
        cat "$work/$kind-network.md"
        echo
    done
    echo "Goals: submissions at least half the bare core's verifications a second; board reads at least 2,000 a second; p99 under 100 ms for submissions paced at half the peak; kept alive, board reads at least 10,000 a second with p99 under 10 ms, submissions at least as many as on fresh connections; during the slow-header attack, every answer to 127.0.0.3 within 100 ms, directly and through nginx. The bare figure is one thread; the board plays runs in one worker process a core, beside its HTTP threads and the database, on the same cores as the clients."
} >"$section"
cat "$section"
bash bench/put_section.sh "$heading" "$section"
