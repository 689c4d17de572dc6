#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web build's figures, in one run on one machine: what the page loads
# (each file and gzip -9), the first frame after the navigation starts in
# headless chromium, CPU per second of the page against the anchor page (a
# plain 2D canvas page drawing the same pictures whole every frame, and the
# same page listening for gamepads), on level select and in level 1, in turn
# for ROUNDS rounds, with the ratios page / anchor; then the native game in a
# window under a private Xvfb.
#   bash bench/web.sh [NATIVE_BUILD_DIR]   (default build/test; SECONDS_EACH=10, ROUNDS=3,
#                                          SITE=build/web/site)
# Play is kept play: R then 1 every half second does nothing during a level
# and starts level 1 again after a game over.
# Needs the site and the test's puppeteer-core: run tools/web-test.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/test}/brelvane-shooter
site=${SITE:-build/web/site}
seconds=${SECONDS_EACH:-10}
[[ -x $native && -f $site/index.html && -d build/web-test/node_modules ]] ||
  { echo "bench/web.sh: run tools/web-test.sh first (and build $native)" >&2; exit 1; }

echo "== what the page loads =="
total=0
for f in index.html brelvane-shooter.js brelvane-shooter.wasm brelvane-shooter.data icon.png; do
  size=$(stat -c %s "$site/$f")
  packed=$(gzip -9c "$site/$f" | wc -c)
  total=$((total + packed))
  printf '%-24s %9d bytes, gzip -9 %9d\n' "$f" "$size" "$packed"
done
printf 'total, gzip -9: %d bytes (%.2f MB)\n' "$total" "$(echo "$total / 1000000" | bc -l)"

echo "== headless chromium =="
# The site and the anchor page, served from one folder.
served=$(mktemp -d)
for f in "$site"/*; do ln -s "$(realpath "$f")" "$served/"; done
cp bench/anchor.html "$served/"
python3 -m http.server --bind 127.0.0.1 --directory "$served" 0 >"${TMPDIR:-/tmp}/brelvane-web-bench.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$served"' EXIT
port=
for _ in $(seq 50); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "${TMPDIR:-/tmp}/brelvane-web-bench.log" | head -n 1)
  [[ -n $port ]] && break
  sleep 0.1
done
cp bench/web_figures.mjs build/web-test/
BENCH_SECONDS="$seconds" ROUNDS="${ROUNDS:-3}" node build/web-test/web_figures.mjs "http://127.0.0.1:$port/"

echo "== the native game in an 800 x 600 window (Xvfb 1024 x 768 x 24) =="
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
xvfb=$!
trap 'kill $server $xvfb 2>/dev/null || true; rm -rf "$displayfile" "$served"' EXIT
for _ in $(seq 50); do [[ -s $displayfile ]] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$displayfile")
"$native" 2>/dev/null &
game=$!
trap 'kill $server $game $xvfb ${keeper:-} 2>/dev/null || true; rm -rf "$displayfile" "$served"' EXIT
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
keep_playing() { while :; do xdotool key r 1; sleep 0.5; done; }
for what in "level select" "play, level 1"; do
  if [[ $what == play* ]]; then
    xdotool key 1
    keep_playing &
    keeper=$!
  fi
  g0=$(ticks "$game") x0=$(ticks "$xvfb")
  sleep "$seconds"
  g1=$(ticks "$game") x1=$(ticks "$xvfb")
  [[ -n ${keeper:-} ]] && kill "$keeper"
  echo "brelvane-shooter, $what: $(((g1 - g0) * 10 / seconds)) ms CPU per second; Xvfb $(((x1 - x0) * 10 / seconds)); load $(cut -d' ' -f1-3 /proc/loadavg)"
done
