#!/usr/bin/env bash
# Installs the build tree into PREFIX, afresh, as a player's install would be.
#
#   install.sh BUILD_DIR PREFIX
set -euo pipefail
rm -rf "$2"
cmake --install "$1" --prefix "$2" >/dev/null
for file in games/mossfalcon games/mossfalcon-verify lib/games/mossfalcon/mossfalcon; do
    [ -x "$2/$file" ] || { echo "FAIL: $file not installed" >&2; exit 1; }
done
echo "installed into $2"
