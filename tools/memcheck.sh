#!/usr/bin/env bash
# Plays the real game under valgrind's memcheck in a private X server, through
# a scripted session driven by xdotool: a level, play (moving, turning,
# firing), the shop (open, buy, close), game over, back to level select, a
# second level, game over again, back, and Escape.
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
cleanup() {
  [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source tools/private-x.sh
start_private_x "$work"

# shellcheck disable=SC2086
valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite --error-exitcode=99 --keep-debuginfo=yes --num-callers=40 \
  --suppressions="$root/tools/valgrind.supp" --log-file="$log" ${MEMCHECK_OPTS:-} \
  "$game" </dev/null &
game_pid=$!

# The window comes up slowly under valgrind.
window=""
for _ in $(seq 240); do
  window=$(xdotool search --onlyvisible --name '^Brelvane Shooter$' 2>/dev/null | head -1 || true)
  [[ -n "$window" ]] && break
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.5
done
[[ -n "$window" ]] || { echo "memcheck.sh: the game window never appeared"; cat "$log"; exit 1; }
xdotool windowfocus "$window"
sleep 2

# Frames run slowly under valgrind, so every step waits long enough for the
# game to see it; key-downs queue up and are handled in order anyway.
press() { xdotool key --delay 150 "$@"; sleep 1.5; }
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; sleep 0.5; }

press 1                        # level 1
hold d 3                       # move right
press Up space space Left space Down space Right space
hold w 2
hold a 2
sleep 8                        # let enemies come, fall and shoot
press space space space
press p                        # open the shop
press b b                      # buy (not enough points, most likely)
press p                        # close it
hold s 1
press x                        # no amulet at the last hit point: game over
sleep 2
press r                        # back to level select
press 2                        # level 2
hold d 1
sleep 4
press x                        # game over again
press r
press Escape                   # quit

status=0
for _ in $(seq 240); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.5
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
