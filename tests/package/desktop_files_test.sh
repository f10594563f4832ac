#!/usr/bin/env bash
# The installed desktop entry and AppStream metainfo pass their validators,
# agree with each other and with the installed launcher, and the icons are
# the window icon scaled nearest-neighbour.
#
#   desktop_files_test.sh ROOT ICON.bmp
set -euo pipefail
share=$(realpath "$1")/usr/share icon=$2
here=$(dirname "$0")

fail() { echo "FAIL: $*" >&2; exit 1; }
desktop=$(echo "$share"/applications/*.desktop)
app_id=$(basename "$desktop" .desktop)
metainfo=$share/metainfo/$app_id.metainfo.xml

desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "categories"
grep -qx 'Icon=mossfalcon' "$desktop" || fail "icon name"
# Every Exec names the launcher installed on the PATH.
grep -qx 'Exec=mossfalcon' "$desktop" || fail "no plain Exec=mossfalcon"
grep '^Exec=' "$desktop" | grep -vq '^Exec=mossfalcon\b' && fail "an Exec that is not the launcher"
[ -x "$share/../games/mossfalcon" ] || fail "no launcher for Exec"
grep -qF "<id>$app_id</id>" "$metainfo" || fail "metainfo id"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch the installed desktop entry"

for size in 32 64 128; do
    python3 "$here/images.py" icon "$share/icons/hicolor/${size}x${size}/apps/mossfalcon.png" \
        "$icon" "$size"
done
echo "desktop entry, metainfo and icons pass"
