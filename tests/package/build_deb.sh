#!/usr/bin/env bash
# Builds the Debian package from the build tree with cpack and unpacks it
# into WORK/root for the tests that run it.
#
#   build_deb.sh BUILD_DIR WORK
#
# cpack stages and writes only under WORK, so the build tree the other tests
# use is left as it is.
set -euo pipefail
build=$1 work=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
fi
debs=("$work"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}
dpkg-deb --info "$deb"

[ "$(dpkg-deb -f "$deb" Package)" = mossfalcon ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
# Each runtime library the program links, by its Debian package name, and
# jq, with which the launcher reads the verifier.
depends=$(dpkg-deb -f "$deb" Depends)
named=$(sed 's/[,|]/\n/g' <<<"$depends" | awk '{ print $1 }')
for package in libsdl1.2-compat-shim libsdl-mixer1.2 libgl1 libglu1-mesa libc6 libstdc++6 jq; do
    grep -qxF "$package" <<<"$named" || fail "Depends lacks $package: $depends"
done

# Nothing outside /usr, nothing writable by others, and root owns it all.
dpkg-deb --contents "$deb" >"$work/contents.txt"
awk '$6 !~ /^\.\/(usr\/.*)?$/ { print; bad = 1 } END { exit bad }' "$work/contents.txt" ||
    fail "paths outside /usr"
awk 'substr($1, 9, 1) == "w" || $2 != "root/root" { print; bad = 1 } END { exit bad }' \
    "$work/contents.txt" || fail "wrong owner or world-writable"

dpkg -x "$deb" "$work/root"
# The package's program is stripped; the build's, which cpack packed, keeps
# the symbols a crash's backtrace needs (run_game_test.sh).
ln -s "$(realpath "$build")/mossfalcon" "$work/mossfalcon-with-symbols"
root=$work/root/usr
for file in games/mossfalcon games/mossfalcon-verify lib/games/mossfalcon/mossfalcon; do
    [ -x "$root/$file" ] || fail "$file missing or not executable"
done
for file in font/font.bmp vesk.bmp sound/falcon.wav sound/damage.wav sound/destroy1.wav \
    sound/bgm1.ogg sound/bgm2.ogg sound/bgm3.ogg; do
    cmp "$root/share/games/mossfalcon/resource/$file" "$(dirname "$0")/../../resource/$file" ||
        fail "resource/$file not installed as it is in the repository"
done
# The browser version, which the installed board serves under /play/.
for file in index.html page.js mossfalcon.js mossfalcon.wasm mossfalcon.data replays/index.txt; do
    [ -s "$root/share/games/mossfalcon/site/$file" ] || fail "site/$file missing from the package"
done
desktops=("$root"/share/applications/*.desktop)
[ ${#desktops[@]} -eq 1 ] && [ -f "${desktops[0]}" ] || fail "expected one desktop entry"
app_id=$(basename "${desktops[0]}" .desktop)
for file in "metainfo/$app_id.metainfo.xml" \
    icons/hicolor/{32x32,64x64,128x128}/apps/mossfalcon.png doc/mossfalcon/{copyright,changelog.gz} \
    doc/mossfalcon/examples/mossfalcon-board.nginx man/man6/mossfalcon.6.gz; do
    [ -f "$root/share/$file" ] || fail "share/$file missing"
done
# The program's libraries resolve on this machine from the packaged binary.
if ldd "$root/lib/games/mossfalcon/mossfalcon" | grep 'not found'; then
    fail "unresolved libraries"
fi
# The packaged verifier runs on its own, with no display and no sound.
outcome=$(env -u DISPLAY -u SDL_AUDIODRIVER "$root/games/mossfalcon-verify" \
    "$(dirname "$0")/../../replays/clear-seed-7.txt") || fail "the packaged verifier failed"
[ "$outcome" = "GAME CLEAR 00:53:516 frame 3271" ] || fail "packaged verifier printed: $outcome"
echo "built and unpacked $(basename "$deb")"
