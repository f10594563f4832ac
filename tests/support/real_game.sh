# shellcheck shell=bash
# Sourced by the scripts that start the real game (through the launcher), so
# that a crash names its cause: the game and whatever else the script starts
# may leave a core, and glibc's reason for an abort goes to standard error.
#
#   tell_of_cores DIR PROGRAM   for each core written since this file was
#                               sourced by a process that ran in DIR, prints
#                               the backtrace of every thread (PROGRAM is
#                               the binary that crashed)
export LIBC_FATAL_STDERR_=1
ulimit -S -c "$(ulimit -H -c)" 2>/dev/null || true
real_game_since=$(date +%s)

# core_pattern as a wildcard: every specifier may be anything, since the
# process that crashed is the launcher's child, not ours; a relative name
# lands in the crashed process's working directory. A pattern that hands
# cores to a program ("|...") leaves none to find.
core_wildcard() {
    local dir=$1 pattern
    pattern=$(cat /proc/sys/kernel/core_pattern)
    case $pattern in
    '' | '|'*) return 1 ;;
    /*) ;;
    *) pattern=$dir/$pattern ;;
    esac
    pattern=${pattern//%%/$'\1'}
    pattern=$(printf '%s' "$pattern" | sed 's/%./*/g')
    printf '%s' "${pattern//$'\1'/%}"
}

tell_of_cores() {
    local dir=$1 program=$2 wildcard core IFS=$'\n'
    wildcard=$(core_wildcard "$dir") || return 0
    # Left unquoted to glob (split only at line ends). With core_uses_pid the
    # kernel adds ".PID" to a pattern without %p.
    # shellcheck disable=SC2231
    for core in $wildcard $wildcard.*; do
        if [ ! -f "$core" ] || [ "$(stat -c %Y "$core")" -lt "$real_game_since" ]; then
            continue
        fi
        echo "A process that ran in $dir crashed; the backtrace from its core, $core:" >&2
        timeout 120 gdb -batch -nx -iex 'set debuginfod enabled off' -ex 'thread apply all bt' \
            "$program" "$core" >&2 || true
    done
}
