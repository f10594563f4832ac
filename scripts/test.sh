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
# run apart, with nothing beside them but a build or the fuzzers at the
# lowest priority (no test with a time bound of its own), and may run once
# more (the pacing tests at the end of the run, the rest at once); every such
# retry is printed in the summary. Extra arguments select
# tests (-R NAME, -L LABEL): each stage runs its own tests among those, the
# summary names the stages that had none, the builds make only the programs
# the selection needs, and the browser build, the checked runs and the
# fuzzing are left out when nothing they serve is selected.
# Under CI=true a test that did not run (skipped) fails the run. The run
# ends with the time of each stage. The builds and the sanitizer run's environment are the
# presets of CMakePresets.json (default, sanitize, web), so that a test that
# fails here fails the same way alone, for example
# `ctest --preset sanitize -R NAME` under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
retries=()
skipped=()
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
# Sends SIGNAL to every process of the background build whose session is
# SESSION (nothing when it is empty): ninja starts each compiler in a process
# group of its own, so a group's signal would miss them.
signal_session() {
    [ -z "$2" ] || pkill "-$1" -s "$2" 2>/dev/null || true
}
summary() {
    local status=$?
    # A paused build is woken to take the signal.
    for session in "${sanitizer_build:-}" "${web_build:-}"; do
        signal_session TERM "$session"
        signal_session CONT "$session"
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
    for reason in "${skipped[@]}"; do echo "skipped: $reason"; done
    [ "$status" = 0 ] && echo "PASSED" || echo "FAILED (status $status)"
    exit "$status"
}
trap summary EXIT

# Mesa's software renderer draws in the thread that asks (LP_NUM_THREADS=0)
# rather than handing each frame to threads of its own: a replay takes a
# little longer alone but a fifth less processor time, and the suites,
# several games at once, finish sooner (the heaviest games' tests: 110 s
# against 123 s). The unpaced replay's test times its frames as a player's
# machine draws them, with Mesa's threads: unset for the runs that hold it.
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0
jobs=$(nproc)

# ctest under Xvfb, its output kept in LOG; under CI=true a skipped test
# fails, with ctest's reason printed.
run_ctest() {
    local log=$1
    shift
    local status=0
    xvfb-run -a -s "-screen 0 1024x768x24" \
        ctest "$@" 2>&1 | tee "$log" || status=$?
    if grep -q "^No tests were found" "$log"; then
        skipped+=("${ctest_part:-$current_stage}: no selected test")
    fi
    if [ "${CI:-}" = true ] && grep -q -E '\*\*\*Skipped|Not Run' "$log"; then
        grep -E '\*\*\*Skipped|Not Run|SKIPPED' "$log" >&2
        echo "a test did not run; under CI=true that fails the run" >&2
        return 1
    fi
    return "$status"
}

# The tests that the last ctest run of test preset PRESET (whose build is
# BUILD_DIR) failed, as its LastTestsFailed.log lists them, once more, their
# output kept in BUILD_DIR/NAME-retry.log; each is named in the summary as
# retried (WHERE), and the second result stands.
rerun_failed() {
    local preset=$1 build=$2 name=$3 where=$4
    shift 4
    local failed="$build/Testing/Temporary/LastTestsFailed.log"
    [ -s "$failed" ] || return 1
    while IFS=: read -r _ test; do retries+=("$test ($where)"); done <"$failed"
    run_ctest "$build/$name-retry.log" --preset "$preset" --timeout 900 --rerun-failed "$@"
}

# The `timing` tests of test preset PRESET (whose build is BUILD_DIR), one
# at a time, their output kept in BUILD_DIR/NAME.log; those that fail run
# once more at once.
run_timing_tests() {
    local preset=$1 build=$2 name=$3
    shift 3
    if run_ctest "$build/$name.log" --preset "$preset" --timeout 900 -L timing "$@"; then
        return 0
    fi
    echo "== running the failed timing tests once more"
    rerun_failed "$preset" "$build" "$name" "$build" "$@"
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

# Configures configure preset PRESET, whose build is BUILD_DIR. The presets
# build with Ninja; a tree that Make built (configured before the presets)
# starts afresh, since CMake refuses to change a tree's generator.
configure() {
    local cache="$2/CMakeCache.txt"
    if [ -f "$cache" ] && ! grep -q -x 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
        cmake --preset "$1" --fresh
    else
        cmake --preset "$1"
    fi
}

stage "build"
configure default build >/dev/null
# A selection builds what its tests need (scripts/selected_programs.py):
# first the programs ctest runs to list their cases, then the selected
# tests' programs with the game's, or everything for a selected script.
built=()
if [ $# -gt 0 ]; then
    mapfile -t listing < <(python3 scripts/selected_programs.py build listing)
    cmake --build --preset default -j"$jobs" --target "${listing[@]}"
    mapfile -t built < <(python3 scripts/selected_programs.py build selection "$@")
    [ ${#built[@]} -eq 0 ] || built+=("${listing[@]}")
fi
cmake --build --preset default -j"$jobs" ${built[@]:+--target "${built[@]}"}
[ ${#built[@]} -eq 0 ] || skipped+=("the build of the programs no selected test needs")

checked=${MOSSFALCON_CHECKED:-1}

# Whether the test selection (the extra arguments) holds any test that also
# matches these arguments.
selects() {
    [ "$(ctest --preset default -N "$@" | awk '/^Total Tests:/ { print $3 }')" != 0 ]
}

# Left out of the sanitizer run: the browser tests, the checks of the layers
# and of the headless programs' libraries, and those of the documents (none
# of their code is instrumented, and every tool they start would load the
# preloaded Mesa);
# the launcher and package tests, which wrap in shell the same game binary
# the rest of this pass already runs, and whose real-key games run at the
# game's own pace (the sanitizer build makes neither them nor the documents'
# tests, nor the package they need); and ClearReplay's two games of the
# whole clear, which this pass plays through the instrumented core rather
# than in the window (tests/verifier/CMakeLists.txt says why).
not_instrumented='^(web_browser.*|layers_include_.*|headless_programs_.*|docs_.*|launcher_.*|package_.*|ClearReplay\..*)$'
if [ "$checked" != 0 ] && ! selects -E "$not_instrumented" "$@"; then
    checked=0
    skipped+=("the checked runs: no selected test runs under the sanitizers")
fi

# Starts COMMAND in the background at priority NICE, its output in LOG, in a
# session of its own, so that a failing run can stop all of it and the
# pacing tests can pause it; $! is its session. The kernel shares the
# processors between sessions first (autogroups), by each session's own
# nice value: the session's is set too, or a build at nice 19 would take
# half of them from the tests.
background() {
    local priority=$1 log=$2
    shift 2
    setsid bash -c 'echo "$0" >/proc/self/autogroup 2>/dev/null; exec nice -n "$0" "$@"' \
        "$priority" "$@" >"$log" 2>&1 &
}

# The browser version's site, for the browser tests, is built beside the
# suite, at a lower priority (nice 10) so that the suite's games, some of
# which wait on their windows within a bound, come first; in the web
# preset's build/web, where the browser tests look for it.
web_build=''
if selects -L browser "$@"; then
    background 10 build/web-build.log bash web/build.sh
    web_build=$!
else
    skipped+=("the browser build: no browser test selected")
fi

# One clang build holds both checked runs: the suite instrumented with ASan,
# LSan and UBSan, and the libFuzzer targets (their coverage instrumentation
# costs the suite little, and a second instrumented build would cost
# minutes). It starts with the suite and runs until the sanitizer run needs
# it, at the lowest priority (nice 19), so that it takes only the processor
# time the tests leave idle: the suite's games wait on their own pace, the
# timing tests on the wall clock. Only the compiler waits there.
sanitizer_build=''
if [ "$checked" != 0 ]; then
    background 19 build/sanitizer-build.log bash -c "$(declare -f configure)"'
        configure sanitize build-sanitize || exit
        if [ $# -gt 0 ]; then
            mapfile -t known < <(python3 scripts/selected_programs.py build-sanitize known "$@")
            set -- --target "${known[@]}"
        fi
        cmake --build --preset sanitize -j"$0" "$@"' "$jobs" "${built[@]}"
    sanitizer_build=$!
fi
beside=$(printf '%s' "${web_build:+, the browser build}${sanitizer_build:+, the sanitizer build}" | cut -c3-)

# One test more than the cores, as in the sanitizer run: several of the
# suite's tests wait on the game's own pace or on a slow client for seconds.
stage "suite${beside:+ ($beside beside it)}"
run_ctest build/suite.log --preset default --timeout 600 -j"$((jobs + 1))" -LE timing "$@"

# The browser's pacing test checks the page's frame periods, and the native
# unpaced replay how quickly its frames follow each other; any work beside
# them stretches those, even at the lowest priority: they run alone, with
# the sanitizer build paused (every process of its session stopped).
[ -z "$web_build" ] || wait_for_build "$web_build" build/web-build.log browser
stage "pacing tests (alone)"
# Twice: a compiler that ninja was starting while the first pass went by
# is stopped by the second.
for _ in 1 2; do signal_session STOP "$sanitizer_build"; done
unset LP_NUM_THREADS
# What fails here runs once more at the end of the run (finish_pacing), not
# at once: what stretches these frames is most often the host's load of the
# moment, which lasts minutes (here the page once ran at 45 frames a second
# for ten minutes).
rm -f build/pacing-failed.log
if ! run_ctest build/pacing.log --preset default --timeout 900 -L timing -L alone "$@"; then
    [ -s build/Testing/Temporary/LastTestsFailed.log ] || exit 1
    cp build/Testing/Temporary/LastTestsFailed.log build/pacing-failed.log
    echo "== the failed pacing tests run once more at the end of the run"
fi
export LP_NUM_THREADS=0
signal_session CONT "$sanitizer_build"
stage "timing tests${sanitizer_build:+ (the sanitizer build beside them)}"
run_timing_tests default build timing -LE alone "$@"

# The pacing tests that failed, once more, alone (every build is done by
# now); the second result stands.
finish_pacing() {
    [ -s build/pacing-failed.log ] || return 0
    stage "pacing tests that failed, once more (alone)"
    cp build/pacing-failed.log build/Testing/Temporary/LastTestsFailed.log
    unset LP_NUM_THREADS
    rerun_failed default build pacing "build, at the end" "$@"
}

if [ "$checked" = 0 ]; then
    finish_pacing "$@" || exit 1
    exit 0
fi
stage "sanitizer build, the rest of it"
wait_for_build "$sanitizer_build" build/sanitizer-build.log sanitizer

# The sanitize test preset sends ASan's and LSan's reports to files in
# build-sanitize/reports/, printed below, so that one from a process whose
# exit status no test looks at still fails the run. UBSan's are looked for in
# the output of every test too, which each ctest run keeps in its
# LastTest.log. Why the rest of that preset's environment is there:
# tests/sanitizers/CMakeLists.txt.
reports="$PWD/build-sanitize/reports"
logs="$PWD/build-sanitize/test-logs"
rm -rf "$reports" "$logs" build-sanitize/Testing/Temporary/LastTest*.log
mkdir -p "$reports" "$logs"
keep_test_log() {
    for log in build-sanitize/Testing/Temporary/LastTest*.log; do
        [ -f "$log" ] && cp "$log" "$logs/$1-$(basename "$log")"
    done
    return 0
}

# Both fuzz targets at once for FUZZ_SECONDS, at the lowest priority, in the
# time the instrumented suite leaves idle. New inputs go to a scratch
# corpus; the committed seeds are only read. A crash, leak, UB report or
# failed check ends the target with a non-zero status and leaves its input
# in build-sanitize/ (commit it under tests/fuzz/regressions/).
targets=(replay run_options)
if [ $# -gt 0 ]; then
    targets=()
    skipped+=("fuzzing: tests were selected")
fi
for target in "${targets[@]}"; do
    scratch="build-sanitize/corpus-$target"
    mkdir -p "$scratch"
    nice -n 19 "build-sanitize/tests/fuzz/fuzz_$target" -max_total_time="${FUZZ_SECONDS:-30}" \
        -timeout=10 -rss_limit_mb=2048 -dict=tests/fuzz/replay.dict -print_final_stats=1 \
        -artifact_prefix="build-sanitize/$target-" "$scratch" "tests/fuzz/corpus/$target" \
        >"build-sanitize/fuzz-$target.log" 2>&1 &
    fuzzers+=($!)
done

# One test more than the cores: an instrumented replay waits on its window
# and its renderer's thread for about a sixth of its time. Then its timing
# tests, with nothing beside them but what is left of the fuzzing.
stage "suite under the sanitizers${fuzzers[0]:+ (the fuzzers beside it, at nice 19)}"
status=0
run_ctest build-sanitize/suite.log --preset sanitize --timeout 900 -j"$((jobs + 1))" \
    -LE timing -E "$not_instrumented" "$@" || status=$?
keep_test_log suite
if [ "$status" = 0 ]; then
    unset LP_NUM_THREADS
    ctest_part="timing tests under the sanitizers"
    run_timing_tests sanitize build-sanitize timing -E "$not_instrumented" "$@" || status=$?
    ctest_part=''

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

stage "fuzzing, the rest of it"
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
finish_pacing "$@" || failed=1
exit "$failed"
