#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Plays the real game under valgrind's memcheck in a private X server, through
# a scripted session driven by xdotool: a level, the shop (open, buy, close),
# play (moving, turning, firing), game over, back to level select, a second
# level, game over again, back, and Escape. Each step waits, with a bound, for
# the screen it leads to, as the window tests do.
#   tools/memcheck.sh [GAME]       (default: builds build/memcheck)
# Fails on any memcheck error: invalid reads or writes, uses of undefined
# values, and definite leaks not explained in tools/valgrind.supp.
# Extra valgrind options can come in MEMCHECK_OPTS (e.g. --gen-suppressions=all).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

game=${1:-}
if [[ -z "$game" ]]; then
  cmake -S . -B build/memcheck -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRELVANE_TESTS=OFF >/dev/null
  cmake --build build/memcheck -j"$(nproc)" --target brelvane-shooter >/dev/null
  game=build/memcheck/brelvane-shooter
fi
for tool in valgrind Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "memcheck.sh: $tool is missing (tools/deps.sh test)"; exit 1; }
done

work=$(mktemp -d)
log=${MEMCHECK_LOG:-$work/memcheck.log}
xvfb_pid=""
game_pid=""
source tools/private-x.sh
end_session_on_exit "$work" game_pid
start_private_x "$work"

# shellcheck disable=SC2086
valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite --error-exitcode=99 --keep-debuginfo=yes --num-callers=40 \
  --suppressions="$root/tools/valgrind.supp" --log-file="$log" ${MEMCHECK_OPTS:-} \
  "$game" </dev/null &
game_pid=$!

# Which screen the window shows, by the same pixel checks as the window tests:
# level_select, playing, shop, game_over, or unknown (mid-draw, or no window).
screen_state() {
  xwd -silent -id "$window" 2>/dev/null | python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
from xsession import BLUE, RED, YELLOW, Pixels, SomePixel, XwdImage
try:
    image = XwdImage(sys.stdin.buffer.read())
except Exception:
    print("unknown")
    sys.exit()
if Pixels("amulet icon", YELLOW, 232, 182, 267, 237).holds(image):
    print("shop")
elif SomePixel("hit-point line", RED, 700, 40, 799, 75).holds(image):
    print("playing")
elif SomePixel("GAME OVER", RED, 200, 190, 600, 250).holds(image):
    print("game_over")
elif SomePixel("title", BLUE, 0, 90, 799, 190).holds(image):
    print("level_select")
else:
    print("unknown")
' "$root/tests/e2e"
}

# Polls until the window shows one of the named screens, for at most SECS
# seconds, and leaves the screen it saw last in `shown`.
shown=""
screen_within() {
  local secs=$1 want
  shift
  local deadline=$((SECONDS + secs))
  while :; do
    shown=$(screen_state)
    for want in "$@"; do [[ "$shown" == "$want" ]] && return 0; done
    kill -0 "$game_pid" 2>/dev/null || return 1
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# Frames are slow under valgrind, so the bound is generous; a game that ends
# or a screen that never comes fails the run, naming what the window showed.
wait_for() {
  screen_within 90 "$@" && return 0
  kill -0 "$game_pid" 2>/dev/null || { echo "memcheck.sh: the game ended while waiting for: $*"; cat "$log"; exit 1; }
  echo "memcheck.sh: no $* screen within 90 s; the window shows $shown"
  exit 1
}

# The window comes up slowly under valgrind.
window=""
deadline=$((SECONDS + 120))
while [[ -z "$window" ]] && ((SECONDS < deadline)); do
  window=$(xdotool search --onlyvisible --name '^Brelvane Shooter$' 2>/dev/null | head -1 || true)
  [[ -n "$window" ]] && break
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.5
done
[[ -n "$window" ]] || { echo "memcheck.sh: the game window never appeared"; cat "$log"; exit 1; }
xdotool windowfocus "$window"
deadline=$((SECONDS + 10))
until [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$window" ]]; do
  ((SECONDS < deadline)) || { echo "memcheck.sh: the game window never took the focus"; exit 1; }
  sleep 0.1
done
wait_for level_select

# Key-downs queue up and are handled in order, so keys that change no screen
# need no wait; a key that does is followed by a wait for the screen it leads
# to. Only `hold` and `play_for` pass time on purpose: they are play, not
# waits.
keys() { xdotool key --delay 150 "$@"; }
press() { local key=$1; shift; xdotool key "$key"; wait_for "$@"; }
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
play_for() { sleep "$1"; }
# X at the last hit point with no amulet ends the game. X does nothing on the
# game-over screen, so it is pressed again until that screen shows, whatever
# amulets and hit points are left (or an enemy ended the game first).
end_with_x() {
  local presses
  for presses in $(seq 30); do
    xdotool key x
    screen_within 5 game_over && return 0
  done
  wait_for game_over
}

press 1 playing                # level 1
# The shop comes first, while no enemy can end the game yet: the field stands
# still while it is open.
press p shop                   # open the shop
keys b b                       # buy: not enough points this early
press p playing                # close it
hold d 3                       # move right
keys Up space space Left space Down space Right space
hold w 2
hold a 2
play_for 8                     # let enemies come, fall and shoot
keys space space space
hold s 1
end_with_x                     # no amulet at the last hit point: game over
press r level_select           # back to level select
press 2 playing                # level 2
hold d 1
play_for 4
end_with_x                     # game over again
press r level_select
xdotool key Escape             # quit

status=0
deadline=$((SECONDS + 120))
while kill -0 "$game_pid" 2>/dev/null && ((SECONDS < deadline)); do
  sleep 0.2
done
if kill -0 "$game_pid" 2>/dev/null; then
  echo "memcheck.sh: the game did not exit after Escape"
  status=1
else
  wait "$game_pid" || status=$?
  game_pid=""
fi

echo "== valgrind memcheck summary =="
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|suppressed:|in use at exit|total heap usage' "$log" | sed 's/^==[0-9]*== *//'
if [[ $status -ne 0 ]]; then
  echo "memcheck.sh: the game exited with status $status; the full log follows"
  cat "$log"
  exit 1
fi
echo "memcheck.sh: clean (the game exited with status 0)"
