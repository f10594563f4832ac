#!/usr/bin/env bash
# Writes the golden traces in tests/golden/ again, from the verifier, after an
# intended change of the game's rules: each tests/golden/NAME.jsonl is the
# trace of replays/NAME.txt. Then read `git diff tests/golden` (one line a
# frame) and explain in the commit why every change is meant.
#   bash scripts/update-golden.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target mossfalcon-verify >/dev/null
for golden in tests/golden/*.jsonl; do
    name=$(basename "$golden" .jsonl)
    "$build/mossfalcon-verify" --trace "$golden" "replays/$name.txt" >/dev/null
    echo "$golden: $(wc -l <"$golden") frames"
done
git --no-pager diff --stat -- tests/golden
