#!/usr/bin/env bash
# The board as the internet meets it, measured with standard clients from
# Debian: wrk reading the board on kept-alive connections and on fresh ones,
# and slowhttptest holding 300 connections from 127.0.0.1 that send their
# headers slowly, directly against the board and against nginx in front of
# it (the shipped site, packaging/mossfalcon-board.nginx), while curl from
# 127.0.0.3 asks for /healthz and GET /api/board. Loopback only; every
# client stops at its time or count. Prints Markdown rows for board_load.sh.
#
#   board_network.sh BOARD DATABASE SECONDS
#
# BOARD is the mossfalcon-board to measure; BOARD_ARGS, when set, replaces
# the options that only this version has (so that an older board can be
# measured the same way).
set -euo pipefail
cd "$(dirname "$0")/.."
board=$1 database=$2 seconds=$3
new_args=${BOARD_ARGS-"--connections-per-address 16"}
proxy_args=${BOARD_ARGS-"--trusted-proxy 127.0.0.1"}
probes=$((seconds * 5))

work=$(mktemp -d)
chmod 755 "$work"
pids=()
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop_all EXIT

# start_board ARGS...: a board on a free port; sets board_url.
start_board() {
    "$board" serve --listen 127.0.0.1:0 --database "$database" --rate 0 "$@" \
        >"$work/board.out" 2>"$work/board.err" &
    pids+=($!)
    for _ in $(seq 100); do
        grep -q '^listening on' "$work/board.out" 2>/dev/null && break
        sleep 0.1
    done
    board_url=$(sed -n 's/^listening on //p' "$work/board.out")
    [ -n "$board_url" ] || { cat "$work/board.err" >&2; exit 1; }
}

# The last process started.
stop_last() {
    kill "${pids[-1]}" 2>/dev/null || true
    wait "${pids[-1]}" || true
    unset 'pids[-1]'
}

# wrk_row NAME [ARGS...]: one row of wrk's figures on GET /api/board?limit=50.
wrk_row() {
    local name=$1
    shift
    wrk -t2 -c8 -d"${seconds}s" --latency "$@" "${board_url}api/board?limit=50" >"$work/wrk.txt"
    awk -v name="$name" '
        function ms(text) {
            if (text ~ /us$/) return text / 1000
            if (text ~ /ms$/) return text + 0
            return text * 1000
        }
        $1 == "50%" { p50 = ms($2) }
        $1 == "99%" { p99 = ms($2) }
        / requests in / { done = $1 }
        /Non-2xx|Socket errors/ { failed = $0 }
        /^Requests\/sec/ { rate = $2 }
        END { printf "| %s | %.0f | %.2f | %.2f | %d | %s |\n", name, rate, p50, p99, done,
              failed == "" ? 0 : failed }' "$work/wrk.txt"
}

# probe_row NAME URL: /healthz and GET /api/board from 127.0.0.3, five of
# each a second, each timed by curl; a row of how many were answered 200 and
# how long they took.
probe_row() {
    local name=$1 url=$2
    : >"$work/probes.txt"
    for _ in $(seq "$probes"); do
        for path in healthz api/board; do
            curl -s -o /dev/null -m 5 --interface 127.0.0.3 -w '%{http_code} %{time_total}\n' \
                "$url$path" >>"$work/probes.txt" || true
        done
        sleep 0.2
    done
    awk '$1 == 200 { answered++ } { print $2 * 1000 }' "$work/probes.txt" | sort -n >"$work/ms.txt"
    local count answered
    count=$(wc -l <"$work/ms.txt")
    answered=$(grep -c '^200 ' "$work/probes.txt" || true)
    awk -v name="$name" -v count="$count" -v answered="$answered" '
        { ms[NR] = $1 }
        END { printf "| %s | %d of %d | %.1f | %.1f | %.1f |\n", name, answered, count,
              ms[int(count * 0.5) + 1], ms[int(count * 0.99) + 1], ms[count] }' "$work/ms.txt"
}

# attack URL: 300 connections from 127.0.0.1 sending their headers slowly
# (a line every 2 s), 30 new ones a second, for longer than the probes take.
attack() {
    slowhttptest -H -c 300 -r 30 -i 2 -l $((seconds * 2 + 10)) -u "$1api/board" \
        -p 3 >"$work/slowhttptest.txt" 2>&1 &
    pids+=($!)
    sleep 3
}

# nginx with the shipped site on a free port in front of the board; sets
# nginx_url.
start_nginx() {
    local port board_port
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    board_port=${board_url##*:}
    board_port=${board_port%/}
    sed -e "s/listen 80;/listen 127.0.0.1:$port;/" -e '/listen \[::\]:80;/d' \
        -e "s/server 127.0.0.1:8080;/server 127.0.0.1:$board_port;/" \
        packaging/mossfalcon-board.nginx >"$work/site.conf"
    cat >"$work/nginx.conf" <<EOF
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 2048; }
http {
    access_log off;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    include $work/site.conf;
}
EOF
    /usr/sbin/nginx -p "$work" -e "$work/nginx-error.log" -c "$work/nginx.conf" &
    pids+=($!)
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$port/healthz" && break
        sleep 0.1
    done
    nginx_url="http://127.0.0.1:$port/"
}

echo "| reads | per second | p50 (ms) | p99 (ms) | done | failed |"
echo "|---|---|---|---|---|---|"
# shellcheck disable=SC2086 # the options are words
start_board $new_args
wrk_row "wrk, 8 connections kept alive"
wrk_row "wrk, 8 clients, a connection per request" -H "Connection: close"
echo
echo "| /healthz and GET /api/board from 127.0.0.3 | answered | p50 (ms) | p99 (ms) | max (ms) |"
echo "|---|---|---|---|---|"
probe_row "to the board, no attack" "$board_url"
attack "$board_url"
probe_row "to the board, during 300 slow-header connections from 127.0.0.1" "$board_url"
stop_last
stop_last
# shellcheck disable=SC2086
start_board $proxy_args
start_nginx
probe_row "through nginx, no attack" "$nginx_url"
attack "$nginx_url"
probe_row "through nginx, during 300 slow-header connections from 127.0.0.1" "$nginx_url"
