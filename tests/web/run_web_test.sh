#!/usr/bin/env bash
# Builds the browser version (or brings its build up to date) and plays it
# in headless Chromium with one file of browser tests:
#   run_web_test.sh SOURCE_DIR WORK_DIR NATIVE_BINARY TEST_FILE
# Exit 77 (reported as skipped) only when the web toolchain cannot be
# installed here, and never under CI=true, where that fails; everything after
# that passes or fails.
set -uo pipefail
source_dir=$1
work=$2
native_binary=$3
test_file=$4
mkdir -p "$work"
started=$SECONDS

# Why the test cannot run, and the last lines of the log that shows it.
cannot_run() {
    echo "$1"
    tail -n 5 "$2"
    if [ "${CI:-}" = true ]; then
        echo "FAILED: under CI=true the browser test must run"
        exit 1
    fi
    exit 77
}

if ! bash "$source_dir/web/install-deps.sh" --browser >"$work/install.log" 2>&1; then
    cannot_run "SKIPPED: the web toolchain (emscripten, chromium, npm) cannot be installed here:" \
        "$work/install.log"
fi
# playwright-core drives Debian's Chromium; it is kept under the build tree.
# Its newest releases need node 20; Debian 12's own node is 18.
if [ "$(node -p 'process.versions.node.split(".")[0]')" -ge 20 ]; then
    playwright=playwright-core@1.66.0
else
    playwright=playwright-core@1.49.1
fi
node_dir=$work/node
if ! grep -qs "\"version\": \"${playwright#*@}\"" "$node_dir/node_modules/playwright-core/package.json"; then
    mkdir -p "$node_dir"
    echo '{"private": true}' >"$node_dir/package.json"
    if ! npm install --prefix "$node_dir" --no-audit --no-fund --loglevel=error \
        "$playwright" >"$work/npm.log" 2>&1; then
        cannot_run "SKIPPED: playwright-core cannot be installed from npm here:" "$work/npm.log"
    fi
fi
echo "toolchain ready after $((SECONDS - started)) s"

set -e
bash "$source_dir/web/build.sh" "$work"
echo "built after $((SECONDS - started)) s"

export WEB_SITE=$work/site WEB_WORK=$work REPO=$source_dir NATIVE_BINARY=$native_binary
export NODE_PATH=$node_dir/node_modules
status=0
node --test "$source_dir/tests/web/$test_file" || status=$?
echo "finished after $((SECONDS - started)) s"
exit $status
