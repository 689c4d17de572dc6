#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the real game in a private X server for a while (10 minutes by
# default) and prints its resident memory every 30 seconds, while xdotool
# keeps it busy: levels are started, the ship moves and fires, the shop opens
# and closes, games end and start again. Not part of CI: it takes minutes.
#   tools/rss-watch.sh [GAME] [SECONDS] [INTERVAL]
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/play/brelvane-shooter}
seconds=${2:-600}
interval=${3:-30}
[[ -x "$game" ]] || { echo "rss-watch.sh: no game at $game (build it first)"; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
driver_pid=""
source tools/private-x.sh
end_session_on_exit "$work" driver_pid game_pid
start_private_x "$work"

"$game" </dev/null &
game_pid=$!
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Brelvane Shooter$' 2>/dev/null | head -1 || true)
  [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || { echo "rss-watch.sh: the game window never appeared"; exit 1; }
xdotool windowfocus "$window"

# One round of play, about 14 seconds; repeated until the window closes.
play() {
  while true; do
    xdotool key 1 2>/dev/null || return
    for dir in Up Left Right Down; do
      xdotool key "$dir" keydown d sleep 0.6 keyup d key space space keydown a sleep 0.6 keyup a \
        key space 2>/dev/null || return
    done
    xdotool key p sleep 0.5 key b b sleep 0.5 key p 2>/dev/null || return
    xdotool keydown w sleep 0.5 keyup w keydown s sleep 0.5 keyup s 2>/dev/null || return
    sleep 3
    xdotool key x sleep 1 key r sleep 0.5 2>/dev/null || return
  done
}
play &
driver_pid=$!

rss_kb() { awk '/^VmRSS:/{print $2}' "/proc/$game_pid/status"; }
echo "seconds  rss_kib"
start=$(date +%s)
while true; do
  now=$(( $(date +%s) - start ))
  kill -0 "$game_pid" 2>/dev/null || { echo "rss-watch.sh: the game ended early"; exit 1; }
  printf '%7d  %7d\n' "$now" "$(rss_kb)"
  (( now >= seconds )) && break
  sleep "$interval"
done
kill "$driver_pid" 2>/dev/null || true
wait "$driver_pid" 2>/dev/null || true
driver_pid=""
xdotool key Escape
for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game_pid" 2>/dev/null; then echo "rss-watch.sh: the game did not exit on Escape"; exit 1; fi
wait "$game_pid"
echo "rss-watch.sh: the game exited with status $?"
game_pid=""
