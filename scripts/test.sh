#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every
# test headless: one Xvfb with Mesa's software OpenGL, SDL's dummy audio.
# Then the checked runs: the whole suite again built with AddressSanitizer,
# LeakSanitizer and UBSan (build-sanitize/), failing on any report (the
# browser build's test is left out: none of its code is instrumented), and each
# libFuzzer target for FUZZ_SECONDS (build-fuzz/, clang). Extra arguments go
# to both ctest runs; MOSSFALCON_CHECKED=0 leaves the checked runs out. A
# test that fails is run once more: the browser and real-binary tests watch
# wall-clock pacing and can miss a frame on a loaded machine; a second
# failure fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DMOSSFALCON_WERROR=ON \
    >/dev/null
cmake --build build -j"$(nproc)"
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir build --output-on-failure --timeout 600 -j"$(nproc)" --repeat until-pass:2 "$@"

[ "${MOSSFALCON_CHECKED:-1}" = 0 ] && exit 0

stage() { echo "== $1 ($(date +%T))"; }

stage "sanitizer build"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DMOSSFALCON_WERROR=ON -DMOSSFALCON_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$(nproc)"

stage "suite under the sanitizers"
# ASan and LSan reports go to files in reports/, printed below, so that one
# from a process whose exit status no test looks at still fails the run.
# UBSan (GCC's) ignores log_path: its reports are found in the output of
# every test, which ctest keeps in LastTest.log.
reports="$PWD/build-sanitize/reports"
rm -rf "$reports" build-sanitize/Testing/Temporary/LastTest*.log && mkdir -p "$reports"
# Mesa's GLX driver and EGL library are unloaded by SDL_Quit, before the
# leak check; the blocks their globals still held would then be reported
# with no module to name. Preloaded, they stay mapped and those blocks stay
# reachable. (Preloading needs ASan's link-order check off.)
multiarch="$(gcc -print-multiarch)"
mesa_preload="/usr/lib/$multiarch/dri/swrast_dri.so /usr/lib/$multiarch/libEGL_mesa.so.0"
status=0
xvfb-run -a -s "-screen 0 1024x768x24" env LD_PRELOAD="$mesa_preload" \
    ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:check_initialization_order=1:log_path=$reports/asan" \
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir build-sanitize --output-on-failure --timeout 900 -j"$(nproc)" \
    --repeat until-pass:2 -E '^web_browser$' "$@" || status=$?
if [ -n "$(ls -A "$reports")" ] ||
    grep -q -E "runtime error:|ERROR: [A-Za-z]+Sanitizer" build-sanitize/Testing/Temporary/LastTest*.log; then
    cat "$reports"/* /dev/null
    grep -h -A12 -E "runtime error:|ERROR: [A-Za-z]+Sanitizer" build-sanitize/Testing/Temporary/LastTest*.log || true
    echo "sanitizer reports above" >&2
    exit 1
fi
[ "$status" = 0 ] || exit "$status"

stage "fuzz build"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=ON -DMOSSFALCON_WERROR=ON -DMOSSFALCON_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_replay fuzz_run_options

# New inputs go to a scratch corpus; the committed seeds are only read. A
# crash, leak, UB report or failed check ends the target with a non-zero status
# and leaves its input in build-fuzz/ (commit it under tests/fuzz/regressions/).
for target in replay run_options; do
    stage "fuzzing $target for ${FUZZ_SECONDS:-30} s"
    scratch="build-fuzz/corpus-$target"
    mkdir -p "$scratch"
    log="build-fuzz/fuzz-$target.log"
    if ! "build-fuzz/tests/fuzz/fuzz_$target" -max_total_time="${FUZZ_SECONDS:-30}" -timeout=10 \
        -rss_limit_mb=2048 -dict=tests/fuzz/replay.dict -print_final_stats=1 \
        -artifact_prefix="build-fuzz/$target-" "$scratch" "tests/fuzz/corpus/$target" \
        >"$log" 2>&1; then
        tail -n 80 "$log"
        echo "fuzz_$target failed; its input is in build-fuzz/" >&2
        exit 1
    fi
    grep -E "^Done|stat::number_of_executed_units" "$log"
done
stage "done"
