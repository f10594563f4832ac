#!/usr/bin/env bash
# Installs what is missing, builds the browser version into build-web/site
# and serves it at http://127.0.0.1:${PORT:-8080}/ until interrupted.
# Add ?input=replays/NAME.txt to the address to watch a replay, ?seed=N for
# a seed, ?trace or ?record to keep the trace or a recording in the page.
set -euo pipefail
cd "$(dirname "$0")/.."
bash web/install-deps.sh
bash web/build.sh build-web
exec node web/serve.js build-web/site "${PORT:-8080}"
