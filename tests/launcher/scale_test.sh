#!/usr/bin/env bash
# --scale on the installed launcher: the window's size, and its picture
# crisp, every block of scale x scale pixels one colour. The game plays a
# replay (the player's own MOSSFALCON_INPUT, which the launcher passes on
# unrecorded), so no key is pressed; once the window is checked the game is
# told to end (SIGTERM, as when the session ends) and quits cleanly. The
# replay's Escape, a minute in, only bounds a game that would not.
#
#   scale_test.sh PREFIX
here=$(dirname "$(realpath "$0")")
. "$here/display.sh"
# Large enough to show the whole doubled window.
own_display 1600x1200x24 "$@"
set -euo pipefail
. "$here/common.sh"
trap clean_up EXIT
prefix=$(realpath "$1")
export XDG_STATE_HOME=$state HOME=$scratch/home SDL_AUDIODRIVER=dummy
printf 'seed 7\n0\n30 key=32\n31\n3600 key=27\n' >"$scratch/quit.txt"

# options|scale method|size|blocks of one colour (0: must not be)
rows=(
    "|nearest|640x480|1"
    "--scale 2|nearest|1280x960|2"
    "--scale 2|linear|1280x960|0"
)
for row in "${rows[@]}"; do
    IFS='|' read -r options method size block <<<"$row"
    read -ra words <<<"$options"
    MOSSFALCON_INPUT=$scratch/quit.txt SDL12COMPAT_SCALE_METHOD=$method start_launcher "${words[@]}"
    sleep 2  # past the first frames
    geometry=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    [ "$geometry" = "$size" ] || fail "$options: window $geometry, expected $size"
    if [ "$block" -gt 0 ]; then
        python3 "$here/x11.py" crisp "$window" "$block" || fail "$options: not crisp"
    elif python3 "$here/x11.py" crisp "$window" 2 2>/dev/null; then
        fail "$options with $method scaling looks crisp: the check sees no scaling"
    fi
    pkill -TERM -P "$launcher" || fail "$options: no game to stop"
    wait_launcher 150 || fail "$options: SIGTERM did not end the game"
    status=0
    wait "$launcher" || status=$?
    launcher=''
    [ $status -eq 0 ] || fail "$options: exit status $status"
done
echo "window sizes and crisp scaling checked"
