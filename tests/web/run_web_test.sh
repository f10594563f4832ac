#!/usr/bin/env bash
# Builds the browser version and plays it in headless Chromium:
#   run_web_test.sh SOURCE_DIR WORK_DIR NATIVE_BINARY
# Exit 77 (reported as skipped) only when the web toolchain cannot be
# installed here; everything after that passes or fails.
set -uo pipefail
source_dir=$1
work=$2
native_binary=$3
mkdir -p "$work"
started=$SECONDS

if ! bash "$source_dir/web/install-deps.sh" --browser >"$work/install.log" 2>&1; then
    echo "SKIPPED: the web toolchain (emscripten, chromium, npm) cannot be installed here:"
    tail -n 5 "$work/install.log"
    exit 77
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
        echo "SKIPPED: playwright-core cannot be installed from npm here:"
        tail -n 5 "$work/npm.log"
        exit 77
    fi
fi
echo "toolchain ready after $((SECONDS - started)) s"

set -e
bash "$source_dir/web/build.sh" "$work"
echo "built after $((SECONDS - started)) s"

export WEB_SITE=$work/site WEB_WORK=$work REPO=$source_dir NATIVE_BINARY=$native_binary
export NODE_PATH=$node_dir/node_modules
status=0
node --test "$source_dir/tests/web/browser_test.js" || status=$?
echo "finished after $((SECONDS - started)) s"
exit $status
