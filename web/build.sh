#!/usr/bin/env bash
# Builds the browser version into OUT/site (default build-web/site): the
# project's CMake build configured with emscripten's toolchain in OUT;
# incremental. A Release build: the build type's flags also reach the link,
# where emscripten optimises again, and the page ships no debug information.
# Extra arguments go to the configure step (-D...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)
shift || true
emcmake cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$out" -j"$(nproc)"
echo "site: $out/site"
