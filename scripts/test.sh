#!/usr/bin/env bash
# Installs what is missing (the browser test's toolchain too), builds with
# warnings as errors, and runs every test headless: one Xvfb with Mesa's
# software OpenGL, SDL's dummy audio. Then the checked runs: the whole suite
# again built with AddressSanitizer, LeakSanitizer and UBSan
# (build-sanitize/), failing on any report (the browser, launcher and
# package tests are left out, see below), and each libFuzzer target for
# FUZZ_SECONDS (build-fuzz/, clang). Extra arguments go to every ctest run;
# MOSSFALCON_CHECKED=0 leaves the checked runs out.
#
# The game is deterministic, so a test that fails once has found a fault:
# every test fails the run on its first failure, except those labelled
# `timing` (they depend on the wall clock or the shared X keyboard), which
# run apart, after the rest, and may run once more; every such retry is
# printed in the summary. Under CI=true a test that did not run (skipped)
# fails the run. The run ends with the time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
retries=()
current_stage=""
stage_started=$SECONDS

end_stage() {
    if [ -n "$current_stage" ]; then
        stage_names+=("$current_stage")
        stage_seconds+=($((SECONDS - stage_started)))
    fi
    current_stage=""
}
stage() {
    end_stage
    current_stage=$1
    stage_started=$SECONDS
    echo "== $1 ($(date +%T))"
}
summary() {
    local status=$?
    if [ -n "${sanitizer_build:-}" ] && kill -0 "$sanitizer_build" 2>/dev/null; then
        kill -- -"$sanitizer_build" 2>/dev/null || true
    fi
    end_stage
    echo
    echo "| stage | time |"
    echo "|---|---|"
    local total=0
    for i in "${!stage_names[@]}"; do
        printf '| %s | %dm%02ds |\n' "${stage_names[$i]}" $((stage_seconds[i] / 60)) \
            $((stage_seconds[i] % 60))
        total=$((total + stage_seconds[i]))
    done
    printf '| all | %dm%02ds |\n' $((total / 60)) $((total % 60))
    if [ ${#retries[@]} -eq 0 ]; then
        echo "retries: none"
    else
        for retry in "${retries[@]}"; do echo "retried once: $retry"; done
    fi
    [ "$status" = 0 ] && echo "PASSED" || echo "FAILED (status $status)"
    exit "$status"
}
trap summary EXIT

export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
jobs=$(nproc)

# ctest under Xvfb with the variables in ctest_env (for ctest and the tests
# only, not the X server), its output kept in LOG; under CI=true a skipped
# test fails, with ctest's reason printed.
ctest_env=()
run_ctest() {
    local log=$1
    shift
    local status=0
    xvfb-run -a -s "-screen 0 1024x768x24" env "${ctest_env[@]}" ctest --output-on-failure "$@" 2>&1 |
        tee "$log" || status=$?
    if [ "${CI:-}" = true ] && grep -q -E '\*\*\*Skipped|Not Run' "$log"; then
        grep -E '\*\*\*Skipped|Not Run|SKIPPED' "$log" >&2
        echo "a test did not run; under CI=true that fails the run" >&2
        return 1
    fi
    return "$status"
}

# The `timing` tests of BUILD_DIR, one at a time; those that fail run once
# more, and the second result stands.
run_timing_tests() {
    local build=$1
    shift
    if run_ctest "$build/timing.log" --test-dir "$build" --timeout 900 -L timing "$@"; then
        return 0
    fi
    local failed="$build/Testing/Temporary/LastTestsFailed.log"
    [ -s "$failed" ] || return 1
    while IFS=: read -r _ name; do retries+=("$name ($build)"); done <"$failed"
    echo "== running the failed timing tests once more"
    run_ctest "$build/timing-retry.log" --test-dir "$build" --timeout 900 --rerun-failed "$@"
}

stage "install"
source scripts/packages.sh
bash scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# The browser test's emscripten, Chromium and npm: installed here, so that a
# machine that cannot have them fails now rather than skipping that test.
bash web/install-deps.sh --browser

# Line tables only (-g1): backtraces and sanitizer reports keep their file
# and line, and the compiler spends about a third less time than with full
# debug information. The instrumented builds use -O1, as the sanitizers'
# authors advise: half the compile time of -O2 under instrumentation.
stage "build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DBUILD_TESTING=ON -DMOSSFALCON_WERROR=ON >/dev/null
cmake --build build -j"$jobs"

checked=${MOSSFALCON_CHECKED:-1}
# The sanitizer build runs beside the suite: much of the suite waits on
# processes and windows, and the compiler fills that time. Only the timing
# tests need the machine to themselves, so they wait for it.
if [ "$checked" != 0 ]; then
    # In a session of its own, so that a failing run can stop the whole build.
    JOBS=$jobs setsid bash -c 'cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DBUILD_TESTING=ON -DMOSSFALCON_WERROR=ON -DMOSSFALCON_SANITIZE=ON &&
        cmake --build build-sanitize -j"$JOBS"' >build-sanitize.log 2>&1 &
    sanitizer_build=$!
fi

stage "suite (the sanitizer build beside it)"
run_ctest build/suite.log --test-dir build --timeout 600 -j"$jobs" -LE timing "$@"

if [ "$checked" != 0 ]; then
    stage "sanitizer build, the rest of it"
    if ! wait "$sanitizer_build"; then
        tail -n 60 build-sanitize.log
        echo "the sanitizer build failed" >&2
        exit 1
    fi
fi

stage "timing tests"
run_timing_tests build "$@"

[ "$checked" = 0 ] && exit 0

stage "suite under the sanitizers"
# ASan and LSan reports go to files in reports/, printed below, so that one
# from a process whose exit status no test looks at still fails the run.
# UBSan (GCC's) ignores log_path: its reports are found in the output of
# every test, which each ctest run keeps in its LastTest.log.
reports="$PWD/build-sanitize/reports"
rm -rf "$reports" build-sanitize/Testing/Temporary/LastTest*.log && mkdir -p "$reports"
logs="$PWD/build-sanitize/test-logs"
rm -rf "$logs" && mkdir -p "$logs"
# Mesa's GLX driver and EGL library are unloaded by SDL_Quit, before the
# leak check; the blocks their globals still held would then be reported
# with no module to name. Preloaded, they stay mapped and those blocks stay
# reachable. (Preloading needs ASan's link-order check off.)
# Allocation stacks are unwound in full (fast_unwind_on_malloc=0): SDL, D-Bus
# and Mesa keep no frame pointers, and the suppressions name their functions,
# which only a full unwind reaches. That unwind hangs in llvmpipe's JIT
# unless jit_frames is preloaded too (see tests/sanitizers/jit_frames.cpp).
multiarch="$(gcc -print-multiarch)"
ctest_env=(
    LD_PRELOAD="/usr/lib/$multiarch/dri/swrast_dri.so /usr/lib/$multiarch/libEGL_mesa.so.0 $PWD/build-sanitize/tests/sanitizers/libmossfalcon_jit_frames.so"
    ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:check_initialization_order=1:fast_unwind_on_malloc=0:log_path=$reports/asan"
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
)
keep_test_log() {
    for log in build-sanitize/Testing/Temporary/LastTest*.log; do
        [ -f "$log" ] && cp "$log" "$logs/$1-$(basename "$log")"
    done
    return 0
}
# Left out here: the browser test (none of its code is instrumented), and
# the launcher and package tests, which wrap in shell the same game binary
# the rest of this pass already runs, and whose real-key games run at the
# game's own pace.
not_instrumented='^(web_browser|launcher_.*|package_.*)$'
status=0
run_ctest build-sanitize/suite.log --test-dir build-sanitize --timeout 900 -j"$jobs" -LE timing \
    -E "$not_instrumented" "$@" || status=$?
keep_test_log suite
if [ "$status" = 0 ]; then
    run_timing_tests build-sanitize -E "$not_instrumented" "$@" || status=$?
    keep_test_log timing
fi
ctest_env=()
if [ -n "$(ls -A "$reports")" ] ||
    grep -q -E "runtime error:|ERROR: [A-Za-z]+Sanitizer" "$logs"/*.log 2>/dev/null; then
    cat "$reports"/* /dev/null
    grep -h -A12 -E "runtime error:|ERROR: [A-Za-z]+Sanitizer" "$logs"/*.log || true
    echo "sanitizer reports above" >&2
    exit 1
fi
[ "$status" = 0 ] || exit "$status"

stage "fuzz build"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DBUILD_TESTING=ON -DMOSSFALCON_WERROR=ON -DMOSSFALCON_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_replay fuzz_run_options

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
