#!/usr/bin/env bash
# The real game started where no display can be reached: it must say so in
# one line on stderr and exit with a failure status of its own, not crash.
set -u
bin=$(realpath "${1:?usage: binary_test.sh path/to/brelvane-shooter}")
[ -x "$bin" ] || { echo "FAIL: no executable at $bin"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ulimit -c unlimited 2>/dev/null || true

# In a sanitizer build, D-Bus (opened by SDL's video start-up) keeps a buffer
# that it never frees when that start-up fails; that is the system library's,
# not the game's, and would only add lines to stderr. Nothing else is hidden.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0"

failures=0

# run_case NAME ENV-ASSIGNMENTS...: the game with no display variables but these.
run_case() {
    local name=$1; shift
    local status=0
    rm -f "$work"/core* "$work/out" "$work/err"
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" timeout 30 "$bin" \
        >"$work/out" 2>"$work/err" </dev/null || status=$?
    local problem=""
    local lines
    lines=$(wc -l <"$work/err")
    if [ "$status" -eq 0 ]; then problem="exited with status 0"
    elif [ "$status" -eq 124 ]; then problem="still running after 30 s"
    # 128 + N is how the shell reports death by signal N (abort, segfault, ...).
    elif [ "$status" -ge 128 ]; then problem="killed by a signal (status $status)"
    elif [ "$lines" -ne 1 ]; then problem="expected exactly one line on stderr, got $lines"
    elif ! grep -qi 'display' "$work/err"; then problem="the line does not name the missing display"
    elif [ -s "$work/out" ]; then problem="unexpected output on stdout"
    elif compgen -G "$work/core*" >/dev/null; then problem="left a core dump"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL [$name]: $problem"; echo "--- stderr:"; cat "$work/err"
        failures=$((failures + 1))
    else
        echo "ok [$name]: status $status: $(cat "$work/err")"
    fi
}

run_case "no display variables"
# A display that nobody serves: SDL would otherwise fall back to its
# invisible offscreen driver and report success.
run_case "X display nobody serves" DISPLAY=:987
run_case "Wayland display nobody serves" WAYLAND_DISPLAY=brelvane-nowhere-987 XDG_RUNTIME_DIR="$work"

[ "$failures" -eq 0 ]
