#!/usr/bin/env bash
# The layers, enforced both ways: only the framework's platform side
# (framework/window/, and framework/web/ in the browser) may see SDL, OpenGL
# or the mixer; the framework's core (framework/*) and the game's core
# (game/ but its windowed host) see nothing of that side, so headless
# programs need none of it; token/ and game/ speak to the platform through
# the framework alone; framework/ sees nothing of token/ or game/; token/
# sees nothing of ours; emscripten itself is seen by framework/web/ alone.
set -u
cd "$1" || exit 1
status=0
# check WHAT RULE ARGS...: fails when a file grep finds with ARGS includes a
# header matching WHAT.
check() {
    local what=$1 rule=$2
    shift 2
    local found
    found=$(grep -rnE "^\s*#\s*include\s*[<\"]($what)" "$@")
    if [ -n "$found" ]; then
        echo "$rule:"
        echo "$found"
        status=1
    fi
}
platform='SDL|SDL/|GL/|SDL_'
check "$platform" "platform headers outside framework/window/ and framework/web/" \
    --exclude-dir=window --exclude-dir=web framework token game
check 'framework/window/' "the windowed platform included by the core (only game/game_host.cpp and main.cpp open a window)" \
    --exclude=game_host.cpp --exclude=main.cpp framework/*.h framework/*.cpp token game
check 'game/|token/' "framework/ includes the layers above it" framework
check 'framework/|game/' "token/ includes the layers beside or above it" token
check 'emscripten' "emscripten headers outside framework/web/" --exclude-dir=web framework token game
[ "$status" = 0 ] && echo "the cores (framework/, token/, game/ but its windowed host) include no platform header; framework/ and token/ include nothing above them; only framework/web/ sees emscripten"
exit "$status"
