#!/bin/bash
# A throwaway PostgreSQL 15 server for the board's tests.
#   postgres_server.sh start DIR   initdb in DIR, serve on a free 127.0.0.1
#                                  port, write the connection URL to DIR/url
#   postgres_server.sh stop DIR    stop it and remove DIR
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
action=${1:-}
dir=${2:-}
if [[ -z $action || -z $dir ]]; then
    echo "usage: $0 start|stop DIR" >&2
    exit 2
fi

# initdb and the server refuse to run as root: as root they run as the
# postgres user Debian's package creates.
if [[ $(id -u) == 0 ]]; then
    owner=postgres
    as_owner() { runuser -u postgres -- "$@"; }
else
    owner=$(id -un)
    as_owner() { "$@"; }
fi

stop_server() {
    if [[ -f $dir/data/postmaster.pid ]]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" stop -m fast -w -t 30 >/dev/null || true
    fi
}

free_port() {
    if command -v python3 >/dev/null; then
        python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
    else
        echo $((20000 + RANDOM % 30000))
    fi
}

case $action in
start)
    stop_server  # a server a crashed run left behind
    rm -rf "$dir"
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [[ $(id -u) == 0 ]] && chown "$owner" "$dir"
    # No sync at initdb: the cluster is thrown away. The tests kill boards,
    # never this server, and what it has committed stays committed while it
    # runs; fsync guards only against the machine failing, and costs the
    # tests dearly (each test's CREATE DATABASE writes a copied template out).
    # So it is off unless POSTGRES_FSYNC=on, as the load benchmark asks.
    if ! as_owner "$bin/initdb" -D "$dir/data" --no-sync --auth=trust --username="$owner" \
        --encoding=UTF8 --locale=C >"$dir/initdb.log" 2>&1; then
        cat "$dir/initdb.log" >&2
        exit 1
    fi
    cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir'
max_connections = 200
fsync = ${POSTGRES_FSYNC:-off}
CONF
    # Another program may take the port between our look and the server's
    # bind: then try another, a few times.
    started=
    for attempt in 1 2 3 4 5; do
        port=$(free_port)
        if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
            -o "-p $port" start >/dev/null 2>&1; then
            started=1
            break
        fi
    done
    if [[ -z $started ]]; then
        echo "the test PostgreSQL server would not start:" >&2
        cat "$dir/server.log" >&2 || true
        exit 1
    fi
    for _ in $(seq 1 100); do
        if "$bin/pg_isready" -q -h 127.0.0.1 -p "$port"; then
            echo "postgresql://$owner@127.0.0.1:$port/postgres" >"$dir/url"
            exit 0
        fi
        sleep 0.1
    done
    echo "the test PostgreSQL server on port $port does not answer" >&2
    stop_server
    exit 1
    ;;
stop)
    stop_server
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
