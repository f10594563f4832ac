#!/usr/bin/env bash
# headless_programs_test.sh WINDOWED HEADLESS...: the headless programs (the
# verifier, the clear finder, the board) are built on the game's core and
# must need no SDL, OpenGL, GLU, mixer or X library, directly or through
# another library, so that they start in a millisecond on a bare server.
# The windowed game, which must need SDL, shows the reading works at all.
set -u
platform='lib(SDL|GL|GLU|GLX|EGL|OpenGL|X11|Xext|xcb|asound|pulse)[-_.0-9a-zA-Z]*\.so'

# The libraries a program needs, its own and theirs, one name a line;
# nothing for a program linked statically. What the environment preloads
# (the sanitizer run preloads Mesa's drivers into every process) is not the
# program's, so ldd reads without it.
needed() {
    if ! readelf -d "$1" | grep -q '(NEEDED)'; then
        readelf -h "$1" >/dev/null || exit 1
        return 0
    fi
    env -u LD_PRELOAD ldd "$1" | awk '$2 == "=>" || /ld-linux/ { print $1 }'
}

windowed=$1
shift
status=0
if ! needed "$windowed" | grep -qE "^$platform"; then
    echo "FAIL: $windowed needs no SDL library: the check cannot tell anything" >&2
    status=1
fi
for program in "$@"; do
    found=$(needed "$program" | grep -E "^$platform")
    if [ -n "$found" ]; then
        echo "FAIL: $(basename "$program") needs platform libraries:" $found >&2
        status=1
    else
        libraries=$(needed "$program" | tr '\n' ' ')
        echo "$(basename "$program"): ${libraries:-linked statically}"
    fi
done
exit "$status"
