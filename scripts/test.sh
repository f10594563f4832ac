#!/usr/bin/env bash
# Installs what is missing (the browser tests' toolchain too), builds with
# warnings as errors, and runs every test headless: Xvfb with Mesa's
# software OpenGL, SDL's dummy audio. Then the checked runs, from one clang
# build (build-sanitize/): the whole suite again with AddressSanitizer,
# LeakSanitizer and UBSan, failing on any report (the browser, launcher,
# package and clear replay tests are left out, see below), and each libFuzzer
# target for FUZZ_SECONDS. Extra arguments go to every ctest run;
# MOSSFALCON_CHECKED=0 leaves the checked runs out.
#
# The game is deterministic, so a test that fails once has found a fault:
# every test fails the run on its first failure, except those labelled
# `timing` (they depend on the wall clock or the shared X keyboard), which
# run apart, after the rest, with nothing beside them but work at the lowest
# priority, and may run once more; every such retry is printed in the
# summary. Under CI=true a test that did not run (skipped) fails the run.
# The run ends with the time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
retries=()
current_stage=""
stage_started=$SECONDS
fuzzers=()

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
    for group in "${sanitizer_build:-}" "${web_build:-}" "${sanitizer_suite:-}"; do
        if [ -n "$group" ] && kill -0 "$group" 2>/dev/null; then
            kill -- -"$group" 2>/dev/null || true
        fi
    done
    for fuzzer in "${fuzzers[@]}"; do kill "$fuzzer" 2>/dev/null || true; done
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
# test fails, with ctest's reason printed. Two runs at once look for a free
# display from different numbers (first_display), so that they never race
# for the same one.
ctest_env=()
run_ctest() {
    local log=$1
    shift
    local status=0
    xvfb-run -a -n "${first_display:-99}" -s "-screen 0 1024x768x24" \
        env "${ctest_env[@]}" ctest --output-on-failure "$@" 2>&1 | tee "$log" || status=$?
    if [ "${CI:-}" = true ] && grep -q -E '\*\*\*Skipped|Not Run' "$log"; then
        grep -E '\*\*\*Skipped|Not Run|SKIPPED' "$log" >&2
        echo "a test did not run; under CI=true that fails the run" >&2
        return 1
    fi
    return "$status"
}

# The `timing` tests of BUILD_DIR, one at a time, their output kept in
# BUILD_DIR/NAME.log; those that fail run once more, and the second result
# stands.
run_timing_tests() {
    local build=$1 name=$2
    shift 2
    if run_ctest "$build/$name.log" --test-dir "$build" --timeout 900 -L timing "$@"; then
        return 0
    fi
    local failed="$build/Testing/Temporary/LastTestsFailed.log"
    [ -s "$failed" ] || return 1
    while IFS=: read -r _ test; do retries+=("$test ($build)"); done <"$failed"
    echo "== running the failed timing tests once more"
    run_ctest "$build/$name-retry.log" --test-dir "$build" --timeout 900 --rerun-failed "$@"
}

# Waits for a build started in the background (PID LOG NAME); a failed one
# ends the run with the end of its log.
wait_for_build() {
    wait "$1" && return 0
    tail -n 60 "$2"
    echo "the $3 build failed" >&2
    exit 1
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
# Ninja schedules the many small targets better than Make (the plain build
# took 262 core-seconds against 279); a build directory already configured
# keeps the generator it has.
generator_of() { [ -f "$1/CMakeCache.txt" ] || echo "-G Ninja"; }

stage "build"
# shellcheck disable=SC2046 # the generator's two words
cmake -S . -B build $(generator_of build) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DBUILD_TESTING=ON -DMOSSFALCON_WERROR=ON \
    >/dev/null
cmake --build build -j"$jobs"

checked=${MOSSFALCON_CHECKED:-1}
# The sanitizer build runs beside the suite: much of the suite waits on
# processes and windows, and the compiler fills that time. One clang build
# holds both checked runs: the suite instrumented with ASan, LSan and UBSan,
# and the libFuzzer targets (their coverage instrumentation costs the suite
# little, and a second instrumented build would cost minutes).
if [ "$checked" != 0 ]; then
    # In a session of its own, so that a failing run can stop the whole build.
    JOBS=$jobs GENERATOR=$(generator_of build-sanitize) setsid bash -c 'cmake -S . \
        -B build-sanitize $GENERATOR -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DBUILD_TESTING=ON -DMOSSFALCON_WERROR=ON -DMOSSFALCON_SANITIZE=ON -DMOSSFALCON_FUZZ=ON &&
        cmake --build build-sanitize -j"$JOBS"' >build-sanitize.log 2>&1 &
    sanitizer_build=$!
fi

# The browser version's site, for the browser tests, is built beside the
# suite as well (in a session of its own, for the same reason).
setsid bash web/build.sh build/web >build/web-build.log 2>&1 &
web_build=$!

if [ "$checked" != 0 ]; then
    stage "suite (the sanitizer build and the browser build beside it)"
else
    stage "suite (the browser build beside it)"
fi
run_ctest build/suite.log --test-dir build --timeout 600 -j"$jobs" -LE timing "$@"

if [ "$checked" != 0 ]; then
    stage "sanitizer build, the rest of it"
    wait_for_build "$sanitizer_build" build-sanitize.log sanitizer
fi

# ASan and LSan reports go to files in reports/, printed below, so that one
# from a process whose exit status no test looks at still fails the run.
# UBSan's are looked for in the output of every test too, which each ctest
# run keeps in its LastTest.log.
reports="$PWD/build-sanitize/reports"
logs="$PWD/build-sanitize/test-logs"
# Mesa's GLX driver and EGL library are unloaded by SDL_Quit, before the
# leak check; the blocks their globals still held would then be reported
# with no module to name. Preloaded, they stay mapped and those blocks stay
# reachable. (Preloading needs ASan's link-order check off where the runtime
# is a shared library.)
# Allocation stacks are unwound in full (fast_unwind_on_malloc=0): SDL, D-Bus
# and Mesa keep no frame pointers, and the suppressions name their functions,
# which only a full unwind reaches. That unwind hangs in llvmpipe's JIT
# unless jit_frames is preloaded too (see tests/sanitizers/jit_frames.cpp).
# Twelve frames of each stack are enough for the suppressions (at eight they
# miss sdl12-compat's window surface, and the leak canary fails), and unwinding
# no deeper saves a fifth of this pass: Mesa allocates in every frame it draws.
# Programs that never start SDL take the quicker frame-pointer unwind from a
# file of their own (tests/sanitizers/CMakeLists.txt).
multiarch="$(gcc -print-multiarch)"
sanitizer_env=(
    LD_PRELOAD="/usr/lib/$multiarch/dri/swrast_dri.so /usr/lib/$multiarch/libEGL_mesa.so.0 $PWD/build-sanitize/tests/sanitizers/libmossfalcon_jit_frames.so"
    ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:check_initialization_order=1:fast_unwind_on_malloc=0:malloc_context_size=12:log_path=$reports/asan:include_if_exists=$PWD/build-sanitize/sanitizer-options/%b"
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
)
keep_test_log() {
    for log in build-sanitize/Testing/Temporary/LastTest*.log; do
        [ -f "$log" ] && cp "$log" "$logs/$1-$(basename "$log")"
    done
    return 0
}
# Left out of the sanitizer run: the browser tests (none of their code is
# instrumented); the launcher and package tests, which wrap in shell the
# same game binary the rest of this pass already runs, and whose real-key
# games run at the game's own pace; and ClearReplay's three games, each the
# very run of BinaryAgreementTest's clear (the same binary, file, pace and
# trace), which this pass already makes once.
not_instrumented='^(web_browser.*|launcher_.*|package_.*|ClearReplay\..*)$'

# The browser's pacing test checks the page's frame periods and the music's
# fade, which any work beside it stretches, even at the lowest priority: it
# runs alone. The other timing tests wait on the wall clock (the game's own
# pace, real key presses) and have an X server of their own; the sanitizer
# suite fills the time they leave idle, at the lowest priority (nice 19), so
# that it takes only what they do not use.
wait_for_build "$web_build" build/web-build.log browser
stage "browser pacing test"
run_timing_tests build pacing -R '^web_browser_pacing$' "$@"
if [ "$checked" != 0 ]; then
    rm -rf "$reports" "$logs" build-sanitize/Testing/Temporary/LastTest*.log
    mkdir -p "$reports" "$logs"
    ctest_env=("${sanitizer_env[@]}")
    # One test more than the cores: an instrumented replay waits on its
    # window and its renderer's thread for about a sixth of its time.
    setsid nice -n 19 bash -c "$(declare -f run_ctest); $(declare -p ctest_env);"'
        run_ctest build-sanitize/suite.log --test-dir build-sanitize --timeout 900 -j"$0" \
            -LE timing -E "$1" "${@:2}"' "$((jobs + 1))" "$not_instrumented" "$@" \
        >build-sanitize/suite-run.log 2>&1 &
    sanitizer_suite=$!
    ctest_env=()
    stage "timing tests (the sanitizer suite beside them, at nice 19)"
else
    stage "timing tests"
fi
first_display=200 run_timing_tests build timing -E '^web_browser_pacing$' "$@"

[ "$checked" = 0 ] && exit 0

# Both fuzz targets at once, a core each, for FUZZ_SECONDS. New inputs go to
# a scratch corpus; the committed seeds are only read. A crash, leak, UB
# report or failed check ends the target with a non-zero status and leaves
# its input in build-sanitize/ (commit it under tests/fuzz/regressions/).
# They start once the instrumented suite has passed, at the lowest priority,
# in the time its timing tests leave idle.
targets=(replay run_options)
start_fuzzers() {
    for target in "${targets[@]}"; do
        scratch="build-sanitize/corpus-$target"
        mkdir -p "$scratch"
        nice -n 19 "build-sanitize/tests/fuzz/fuzz_$target" -max_total_time="${FUZZ_SECONDS:-30}" \
            -timeout=10 -rss_limit_mb=2048 -dict=tests/fuzz/replay.dict -print_final_stats=1 \
            -artifact_prefix="build-sanitize/$target-" "$scratch" "tests/fuzz/corpus/$target" \
            >"build-sanitize/fuzz-$target.log" 2>&1 &
        fuzzers+=($!)
    done
}

stage "suite under the sanitizers, the rest of it"
status=0
wait "$sanitizer_suite" || status=$?
cat build-sanitize/suite-run.log
keep_test_log suite
if [ "$status" = 0 ]; then
    start_fuzzers
    ctest_env=("${sanitizer_env[@]}")
    run_timing_tests build-sanitize timing -E "$not_instrumented" "$@" || status=$?
    ctest_env=()
    keep_test_log timing
fi
if [ -n "$(ls -A "$reports")" ] ||
    grep -q -E "runtime error:|ERROR: [A-Za-z]+Sanitizer" "$logs"/*.log 2>/dev/null; then
    cat "$reports"/* /dev/null
    grep -h -A12 -E "runtime error:|ERROR: [A-Za-z]+Sanitizer" "$logs"/*.log || true
    echo "sanitizer reports above" >&2
    exit 1
fi
[ "$status" = 0 ] || exit "$status"

stage "fuzzing for ${FUZZ_SECONDS:-30} s, the rest of it"
failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    log="build-sanitize/fuzz-$target.log"
    if wait "${fuzzers[$i]}"; then
        echo "fuzz_$target: $(grep -E "^Done" "$log")"
    else
        tail -n 80 "$log"
        echo "fuzz_$target failed; its input is in build-sanitize/" >&2
        failed=1
    fi
done
exit "$failed"
