#!/usr/bin/env bash
# Builds the browser version into OUT/site: the `web` preset of
# CMakePresets.json (the project's CMake build with emscripten's toolchain),
# configured in OUT (default build/web, the preset's own directory);
# incremental.
#   web/build.sh [OUT [-D...]]
# A tree is configured once, on the first call; after that CMake configures
# again by itself when its files change, and a later call configures only to
# apply the -D arguments it is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build/web}" && cd "${1:-$root/build/web}" && pwd)
shift || true
# The presets are read from the current directory.
cd "$root"
if [ ! -f "$out/CMakeCache.txt" ]; then
    cmake --preset web -B "$out" "$@"
elif [ $# -gt 0 ]; then
    cmake -S "$root" -B "$out" "$@"
fi
cmake --build "$out" -j"$(nproc)"
echo "site: $out/site"
