# shellcheck shell=bash
# Sourced by the launcher's tests: a scratch copy of the installed tree in
# which the program is a stand-in, and a way to start the launcher in a
# clean environment.
#
#   copy_tree PREFIX DEST   copies the tree and puts the stand-in in place
#   launch ARG...           runs $tree's launcher; standard output in $out,
#                           standard error in $err, exit status in $status
#   refused ROW             checks one row "STATUS|ARGUMENTS|MESSAGE" of a
#                           table of refusals (see below)

fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# It writes what it was given to $REPORT, and copies $STAND_IN_RUN to the
# recording, as if that run had been played, and $STAND_IN_TAKEOVER to
# where a take-over is recorded, as if the watched run had been taken over.
copy_tree() {
    cp -a "$1" "$2"
    cat >"$2/lib/games/mossfalcon/mossfalcon" <<'STAND_IN'
#!/bin/sh
{
    echo "cwd=$(pwd -P)"
    echo "record=${MOSSFALCON_RECORD-unset}"
    echo "input=${MOSSFALCON_INPUT-unset}"
    echo "watch=${MOSSFALCON_WATCH-unset}"
    echo "practice=${MOSSFALCON_PRACTICE-unset}"
    echo "race=${MOSSFALCON_RACE-unset}"
    echo "scaling=${SDL12COMPAT_WINDOW_SCALING-unset}"
    echo "seed=${MOSSFALCON_SEED-unset}"
    for arg in "$@"; do echo "arg=[$arg]"; done
} >"$REPORT"
if [ -n "${MOSSFALCON_RECORD:-}" ] && [ -n "${STAND_IN_RUN:-}" ]; then
    cp "$STAND_IN_RUN" "$MOSSFALCON_RECORD"
fi
# With STAND_IN_WAIT, it plays on until a signal ends it, and says which.
if [ -n "${STAND_IN_WAIT:-}" ]; then
    for signal in TERM HUP INT; do
        trap "echo ended by $signal >>\"\$REPORT\"; exit 0" $signal
    done
    echo playing >>"$REPORT"
    while :; do sleep 0.05; done
fi
if [ -n "${MOSSFALCON_PRACTICE:-}" ] && [ -n "${STAND_IN_TAKEOVER:-}" ]; then
    cp "$STAND_IN_TAKEOVER" "$MOSSFALCON_PRACTICE"
fi
STAND_IN
    chmod +x "$2/lib/games/mossfalcon/mossfalcon"
}

out=$scratch/out err=$scratch/err report=$scratch/report
state=$scratch/state
launch() {
    rm -f "$report"
    status=0
    env -i PATH="${launch_path:-/usr/bin:/bin}" HOME="$scratch/home" XDG_STATE_HOME="$state" \
        REPORT="$report" ${run:+STAND_IN_RUN="$run"} ${takeover:+STAND_IN_TAKEOVER="$takeover"} \
        ${extra_env:-} \
        "$tree/games/mossfalcon" "$@" >"$out" 2>"$err" || status=$?
}
played() { [ -f "$report" ]; }
reported() { grep -qxF -- "$1" "$report" || fail "expected '$1' from the game in: $(cat "$report")"; }
said() { grep -qF -- "$1" "$out" || fail "expected '$1' on standard output: $(cat "$out")"; }
warned() {
    grep -qF -- "$1" "$err" || fail "expected '$1' on standard error: $(cat "$err")"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "expected one message: $(cat "$err")"
}
quiet() { [ ! -s "$err" ] || fail "unexpected message: $(cat "$err")"; }
# A refusal, "STATUS|ARGUMENTS|MESSAGE": the launcher run with ARGUMENTS
# (split at spaces) ends with STATUS, says MESSAGE on standard error and
# plays nothing.
refused() {
    local expected arguments message words
    IFS='|' read -r expected arguments message <<<"$1"
    read -ra words <<<"$arguments"
    launch "${words[@]}"
    [ $status -eq "$expected" ] || fail "$arguments: status $status, expected $expected"
    grep -qF -- "$message" "$err" || fail "$arguments: expected '$message' in: $(cat "$err")"
    ! played || fail "$arguments: the game was started"
}
