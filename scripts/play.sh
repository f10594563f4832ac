#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game from the repository
# root, where it finds resource/ and writes run.log. Arguments pass through
# (any argument asks for full screen).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target mossfalcon
exec ./build/mossfalcon "$@"
