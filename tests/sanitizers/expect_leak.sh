#!/usr/bin/env bash
# Runs the leak canary and passes only if LeakSanitizer reported its surface:
# a non-zero exit, a direct leak allocated by SDL_LoadBMP_RW under the
# canary's forgetIconSurface, and no other leak (everything SDL, D-Bus and
# Mesa keep must stay suppressed, or the suite would fail on them too).
# On success the report is not printed: scripts/test.sh fails the run on any
# sanitizer report it finds in the tests' output.
set -u
canary="$1"
scratch="$(mktemp -d /tmp/mossfalcon-canary-report-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
report="$scratch/report.txt"

"$canary" >"$scratch/stdout.txt" 2>"$report"
status=$?

fail() {
    echo "leak canary: $1 (exit status $status)"
    echo "---- canary output ----"
    cat "$scratch/stdout.txt" "$report"
    exit 1
}

[ "$status" != 0 ] || fail "the canary exited cleanly: its leaked surface went unreported"
grep -q "LeakSanitizer: detected memory leaks" "$report" ||
    fail "no leak report from the canary"

# One line per leak record: "<Direct|Indirect> <0|1 through the canary> <0|1 SDL_LoadBMP_RW>".
records="$(awk '
    /^(Direct|Indirect) leak of/ { kind = $1; inRecord = 1; canary = 0; load = 0; next }
    inRecord && /forgetIconSurface/ { canary = 1 }
    inRecord && /SDL_LoadBMP_RW/ { load = 1 }
    inRecord && /^[[:space:]]*$/ { print kind, canary, load; inRecord = 0 }
    END { if (inRecord) print kind, canary, load }
' "$report")"

grep -q "^Direct 1 1$" <<<"$records" ||
    fail "no direct leak allocated by SDL_LoadBMP_RW in forgetIconSurface"
if grep -q "^[A-Za-z]* 0 " <<<"$records"; then
    fail "a leak outside the canary was reported: the suppressions miss it"
fi
echo "the canary's surface was reported ($(wc -l <<<"$records") leak record(s), all from forgetIconSurface)"
