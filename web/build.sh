#!/usr/bin/env bash
# Builds the browser version into OUT/site (default build-web/site) with
# emscripten; incremental. Extra arguments go to make.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)
shift || true
make --no-print-directory -f "$root/web/Makefile" -j"$(nproc)" OUT="$out" "$@"
echo "site: $out/site"
