#!/usr/bin/env bash
# The installed launcher played by real key presses: a game lost, then the
# stage cleared by a driver that reads the game's trace as it is written
# and steers by key presses. Each run must be recorded, verify as what was
# played, and the clear must become the best time.
#
#   play_test.sh PREFIX
here=$(dirname "$(realpath "$0")")
. "$here/display.sh"
own_display 1024x768x24 "$@"
set -euo pipefail
. "$here/common.sh"
trap clean_up EXIT
prefix=$(realpath "$1")
export XDG_STATE_HOME=$state HOME=$scratch/home SDL_AUDIODRIVER=dummy MOSSFALCON_SEED=7
runs=$state/mossfalcon/runs best=$state/mossfalcon/best.txt

# goal|the verifier's line for the run starts with
for row in "game-over|GAME OVER" "clear|GAME CLEAR"; do
    IFS='|' read -r goal outcome <<<"$row"
    before=$(ls "$runs" 2>/dev/null || true)
    started=$(date +%s)
    MOSSFALCON_TRACE=$scratch/$goal.jsonl start_launcher
    python3 "$here/drive.py" "$scratch/$goal.jsonl" "$window" "$goal" ||
        fail "$goal not reached by key presses"
    quit_and_wait
    echo "$goal: $(($(date +%s) - started)) s"
    [ $status -eq 0 ] || fail "$goal: the launcher's exit status is $status"
    quiet

    new=$(comm -13 <(echo "$before") <(ls "$runs"))
    [ "$(echo "$new" | wc -l)" -eq 1 ] && [ -s "$runs/$new" ] || fail "$goal: new runs: '$new'"
    lines=$("$prefix/games/mossfalcon-verify" "$runs/$new")
    echo "$new: $lines"
    [ "$(echo "$lines" | head -n 1 | cut -d' ' -f1-2)" = "$outcome" ] || fail "$goal: verified as $lines"

    if [ "$goal" = clear ]; then
        time=$(echo "$lines" | head -n 1 | cut -d' ' -f3)
        [ "$(cat "$out")" = $'dVesk system quit.\nNew best: '"$time" ] ||
            fail "after the clear: $(cat "$out")"
        cmp -s "$runs/$new" "$best" || fail "best.txt is not the clear's run"
        [ "$("$prefix/games/mossfalcon" --best)" = "Best: $time in $best" ] || fail "--best"
    else
        [ "$(cat "$out")" = "dVesk system quit." ] || fail "after the game over: $(cat "$out")"
        [ ! -e "$best" ] || fail "a best from a game over"
        [ "$("$prefix/games/mossfalcon" --best)" = "No best time yet: clear the stage to set one." ] ||
            fail "--best after a game over"
    fi
done
echo "lost and cleared by key presses, both recorded, the clear kept as the best"
