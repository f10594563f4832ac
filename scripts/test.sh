#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every
# test headless: one Xvfb with Mesa's software OpenGL, SDL's dummy audio.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DMOSSFALCON_WERROR=ON \
    >/dev/null
cmake --build build -j"$(nproc)"
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir build --output-on-failure --timeout 600 -j"$(nproc)" "$@"
