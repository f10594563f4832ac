#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game from the repository
# root, where it finds resource/ and writes run.log. Arguments pass through
# (any argument asks for full screen).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${BUILD_PACKAGES[@]}"
# A tree of its own, without the tests, which the installing commands in the
# README share: playing never unconfigures the test command's build/.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-release -j"$(nproc)" --target mossfalcon
exec ./build-release/mossfalcon "$@"
