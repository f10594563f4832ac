#!/usr/bin/env bash
# The layers, enforced both ways: only framework/ may see the platform
# (token/ and game/ speak to SDL and OpenGL through the framework alone);
# framework/ sees nothing of token/ or game/; token/ sees nothing of ours;
# emscripten itself is seen by the browser bridges in framework/web/ alone.
set -u
root="$1"
status=0
# check WHAT DIRS...: fails when a file under DIRS includes a header matching WHAT.
check() {
    local what=$1 rule=$2
    shift 2
    local found
    found=$(cd "$root" && grep -rnE "^\s*#\s*include\s*[<\"]($what)" "$@")
    if [ -n "$found" ]; then
        echo "$rule:"
        echo "$found"
        status=1
    fi
}
check 'SDL|SDL/|GL/|SDL_' "platform headers outside framework/" token game
check 'game/|token/' "framework/ includes the layers above it" framework
check 'framework/|game/' "token/ includes the layers beside or above it" token
check 'emscripten' "emscripten headers outside framework/web/" --exclude-dir=web framework token game
[ "$status" = 0 ] && echo "token/ and game/ include no platform header; framework/ and token/ include nothing above them; only framework/web/ sees emscripten"
exit "$status"
