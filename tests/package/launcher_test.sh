#!/usr/bin/env bash
# The installed launcher with the program swapped for a stand-in that
# reports what it was given: working directory, arguments, environment, the
# resource link, and an exit status passed back through the launcher.
#
#   launcher_test.sh ROOT     (ROOT holds the unpacked package)
set -euo pipefail
root=$(realpath "$1")

fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

cp -a "$root" "$scratch/first"
cat >"$scratch/stand-in" <<'EOF'
#!/bin/sh
{
    echo "cwd=$(pwd -P)"
    echo "argc=$#"
    for arg in "$@"; do echo "arg=[$arg]"; done
    echo "scale=${SDL12COMPAT_SCALE_METHOD-unset}"
    echo "resource=$(readlink resource)"
} >"$REPORT"
exit "${STAND_IN_STATUS:-0}"
EOF
chmod +x "$scratch/stand-in"
cp "$scratch/stand-in" "$scratch/first/usr/lib/games/mossfalcon/mossfalcon"

# Runs LAUNCHER with a clean environment plus the given NAME=VALUE pairs.
launch() {
    local launcher=$1
    shift
    env -i PATH=/usr/bin:/bin REPORT="$scratch/report" "$@" "$launcher" "${launch_args[@]}"
}
expect() {
    grep -qxF -- "$1" "$scratch/report" || fail "expected '$1' in: $(cat "$scratch/report")"
}

# Arguments pass through unchanged; the per-user directory is made and used.
launch_args=("two words" "" "--fullscreen" "*")
launch "$scratch/first/usr/games/mossfalcon" HOME="$scratch/home" XDG_STATE_HOME="$scratch/state"
expect "cwd=$scratch/state/mossfalcon"
expect "argc=4"
expect "arg=[two words]"
expect "arg=[]"
expect "arg=[--fullscreen]"
expect "arg=[*]"
expect "scale=nearest"
expect "resource=$scratch/first/usr/share/games/mossfalcon/resource"
[ -f "$scratch/state/mossfalcon/resource/font/font.bmp" ] || fail "resource link does not lead to the font"

# The player's own scaling wins; unset or relative XDG_STATE_HOME means
# ~/.local/state.
launch_args=()
launch "$scratch/first/usr/games/mossfalcon" HOME="$scratch/home" SDL12COMPAT_SCALE_METHOD=linear
expect "cwd=$scratch/home/.local/state/mossfalcon"
expect "argc=0"
expect "scale=linear"
launch "$scratch/first/usr/games/mossfalcon" HOME="$scratch/home" XDG_STATE_HOME=relative/dir
expect "cwd=$scratch/home/.local/state/mossfalcon"
[ ! -e relative ] || fail "made a directory for a relative XDG_STATE_HOME"

# A moved tree, started through a symlink as from a bin directory: the link
# follows the tree to its new place.
mv "$scratch/first" "$scratch/moved"
mkdir "$scratch/bin"
ln -s ../moved/usr/games/mossfalcon "$scratch/bin/mossfalcon"
launch "$scratch/bin/mossfalcon" HOME="$scratch/home" XDG_STATE_HOME="$scratch/state"
expect "resource=$scratch/moved/usr/share/games/mossfalcon/resource"
[ -f "$scratch/state/mossfalcon/resource/font/font.bmp" ] || fail "the refreshed link is broken"

# The program's exit status is the launcher's.
status=0
launch "$scratch/moved/usr/games/mossfalcon" HOME="$scratch/home" STAND_IN_STATUS=3 || status=$?
[ "$status" -eq 3 ] || fail "exit status $status, expected 3"

# Resources the player placed there as a real directory are kept.
rm "$scratch/state/mossfalcon/resource"
mkdir -p "$scratch/state/mossfalcon/resource/mine"
launch "$scratch/moved/usr/games/mossfalcon" HOME="$scratch/home" XDG_STATE_HOME="$scratch/state"
[ -d "$scratch/state/mossfalcon/resource/mine" ] && [ ! -L "$scratch/state/mossfalcon/resource" ] ||
    fail "replaced the player's own resource directory"

# Neither HOME nor XDG_STATE_HOME: a message, not a directory in /.
status=0
env -i PATH=/usr/bin:/bin "$scratch/moved/usr/games/mossfalcon" 2>"$scratch/stderr" || status=$?
[ "$status" -ne 0 ] && grep -q HOME "$scratch/stderr" || fail "no HOME: status $status"
echo "launcher checks passed"
