#!/usr/bin/env bash
# Regenerates every file under resource/ from the sources in tools/.
#
#   tools/make_resources.sh [OUTDIR]
#
# OUTDIR defaults to the repository's resource/. Needs cmake, a C++20
# compiler and oggenc (Debian package vorbis-tools). Set TOOLS_BUILD_DIR to
# keep the generators' build between runs.
set -euo pipefail

tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$(realpath -m "${1:-$tools/../resource}")
# Vorbis at -q 2 keeps the pulse voices clean while the three tracks stay
# around 5 MB together; a fixed stream serial keeps re-encoding reproducible.
quality=2

command -v oggenc >/dev/null || { echo "oggenc not found: apt-get install vorbis-tools" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=${TOOLS_BUILD_DIR:-$scratch/build}

cmake -S "$tools" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target font_maker icon_maker sound_maker music_maker -j "$(nproc)" >/dev/null

mkdir -p "$out/font" "$out/sound"
"$build/font_maker" "$out"
"$build/icon_maker" "$out"
"$build/sound_maker" "$out"
"$build/music_maker" "$scratch/music"
serial=1
for track in bgm1 bgm2 bgm3; do
    oggenc --quiet -q "$quality" --serial "$serial" -o "$out/sound/$track.ogg" "$scratch/music/$track.wav"
    serial=$((serial + 1))
done
echo "resources written to $out"
