#!/usr/bin/env bash
# Only framework/ may see the platform: token/ and game/ speak to SDL and
# OpenGL through the framework's calls alone.
set -u
root="$1"
found=$(grep -rnE '^\s*#\s*include\s*[<"](SDL|SDL/|GL/|SDL_)' "$root/token" "$root/game")
if [ -n "$found" ]; then
    echo "platform headers outside framework/:"
    echo "$found"
    exit 1
fi
echo "token/ and game/ include no platform header"
