#!/usr/bin/env bash
# Builds the browser version into OUT/site (default build-web/site): the
# project's CMake build configured with emscripten's toolchain in OUT;
# incremental. A Release build: the build type's flags also reach the link,
# where emscripten optimises again, and the page ships no debug information.
# Configured on the first call, or when given extra arguments for the
# configure step (-D...); after that CMake configures again by itself when
# its files change.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)
shift || true
if [ ! -f "$out/CMakeCache.txt" ] || [ $# -gt 0 ]; then
    emcmake cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release "$@"
fi
cmake --build "$out" -j"$(nproc)"
echo "site: $out/site"
