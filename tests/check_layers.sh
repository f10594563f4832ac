#!/usr/bin/env bash
# The layers, enforced both ways: only the framework's platform side
# (framework/window/, and framework/web/ in the browser) may see SDL, OpenGL
# or the mixer; the framework's core (framework/*) and the game's core
# (game/ but its windowed host) see nothing of that side, so headless
# programs need none of it; token/ and game/ speak to the platform through
# the framework alone; framework/ sees nothing of token/ or game/; token/
# sees nothing of ours; emscripten itself is seen by framework/web/ alone.
# Above them, the board (board/) and the tools (tools/: the resource makers
# and the clear finder) run on the cores with no window: no platform header,
# nothing of the platform side or of the game's windowed hosts, and of
# replays only the file format; and the tools see nothing of the board.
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
check 'framework/window/' "the windowed platform included by the core (only game/game_host.cpp opens a window)" \
    --exclude=game_host.cpp framework/*.h framework/*.cpp token game
check 'game/|token/' "framework/ includes the layers above it" framework
check 'framework/|game/' "token/ includes the layers beside or above it" token
check 'emscripten' "emscripten headers outside framework/web/" --exclude-dir=web framework token game
check "$platform|emscripten" "platform headers in the board or the tools" board tools
windowed='framework/window/|framework/web/|game/game_host|game/viewer_host'
check "$windowed" "the platform side or a windowed host included by the board or the tools" board tools
check 'board/' "the tools include the board" tools
check 'framework/replay\.h' "replay playback in the board or the tools, which read and write the file format alone (framework/replay_format.h)" board tools
[ "$status" = 0 ] && echo "the cores (framework/, token/, game/ but its windowed host) include no platform header; framework/ and token/ include nothing above them; only framework/web/ sees emscripten; board/ and tools/ include no platform header, platform side, windowed host or replay playback, and tools/ nothing of board/"
exit "$status"
