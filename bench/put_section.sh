#!/usr/bin/env bash
# put_section.sh HEADING FILE: puts the section in FILE into bench/RESULTS.md
# under "## HEADING", replacing the section of that heading wherever it
# stood, last. Shared by the benchmarks that write a section of their own.
set -euo pipefail
heading=$1 section=$2
results=$(mktemp)
awk -v heading="## $heading" '$0 == heading { skip = 1; next } /^## / { skip = 0 } !skip' \
    bench/RESULTS.md | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$results"
{
    cat "$results"
    echo
    cat "$section"
} >bench/RESULTS.md
rm -f "$results"
echo "wrote the section to bench/RESULTS.md"
