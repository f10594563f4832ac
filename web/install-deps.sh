#!/usr/bin/env bash
# Installs what the browser build needs and is missing: emscripten (with its
# clang, binaryen and node), cmake and make; with --browser also Chromium and npm
# for the browser test. Uses the project's installer (root or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(emscripten cmake make)
if [ "${1:-}" = "--browser" ]; then
    packages+=(chromium)
    # A node from elsewhere may bring its own npm and refuse Debian's.
    command -v npm >/dev/null || packages+=(npm)
fi
bash scripts/install-deps.sh "${packages[@]}"
