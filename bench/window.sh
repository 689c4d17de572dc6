#!/usr/bin/env bash
# Runs the game's loop in a real window under a private Xvfb and prints, for
# level select and for play, the median / 99th percentile / maximum interval
# between presented frames, CPU time per second (user + sys), the time from
# launch to the first presented frame and peak resident memory, next to the
# same figures of a minimal SDL program that shows the level-select picture.
# Then the real brelvane-shooter binary sits on level select for the same
# time under /usr/bin/time, for its CPU and memory as the player gets them.
#
#   bash bench/window.sh [BUILD_DIR]      (default build/perf; FRAMES=600)
# The build must have been configured with -DBRELVANE_BENCH=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/perf}
frames=${FRAMES:-600}
harness=$build/bench/window_harness
minimal=$build/bench/minimal_sdl
game=$build/brelvane-shooter
for f in "$harness" "$minimal" "$game"; do
  [[ -x $f ]] || { echo "missing $f: build with -DBRELVANE_BENCH=ON first" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source tools/private-x.sh
start_private_x "$work"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

read -r face title_px small_px < <("$harness" fonts)

"$harness" select "$frames" "$(date +%s%N)" >"$work/select"
"$harness" play "$frames" "$(date +%s%N)" >"$work/play"
"$minimal" "$frames" "$(date +%s%N)" "$title_px" "$small_px" >"$work/minimal"

# The real binary, untouched: level select for as long as the runs above,
# ended by SIGTERM (which the game takes as closing its window).
seconds=$(awk -v f="$frames" 'BEGIN { printf "%.2f", f / 60 }')
/usr/bin/time -o "$work/time" -f "%e %U %S %M" "$game" 2>"$work/game.err" &
time_pid=$!
for _ in $(seq 100); do game_pid=$(pgrep -P "$time_pid" || true); [[ -n $game_pid ]] && break; sleep 0.01; done
sleep "$seconds"
kill -TERM "$game_pid"
wait "$time_pid" || true

field() { awk -v k="$2" '$1 == k { print $2 }' "$work/$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

echo "display $DISPLAY, $frames frames each, face $face ($title_px / $small_px px)"
echo "renderer SDL chose: $(field minimal renderer)"
echo "intervals between presents (and between the limiter's wake-ups), ms:"
printf '%-18s %8s %8s %8s %9s %9s %9s %12s %14s %13s\n' program median p99 max wake_med wake_p99 wake_max \
  cpu_ms_per_s first_frame_ms peak_rss_MiB
for r in select play minimal; do
  printf '%-18s %8s %8s %8s %9s %9s %9s %12s %14s %13.1f\n' "$(field $r program)" "$(field $r median_ms)" \
    "$(field $r p99_ms)" "$(field $r max_ms)" "$(field $r wake_median_ms)" "$(field $r wake_p99_ms)" \
    "$(field $r wake_max_ms)" "$(field $r cpu_ms_per_s)" "$(field $r first_frame_ms)" \
    "$(awk -v k="$(field $r peak_rss_kib)" 'BEGIN { print k / 1024 }')"
done
read -r wall user sys rss <"$work/time"
printf 'brelvane-shooter (level select, %ss): cpu_ms_per_s %s, peak_rss_MiB %.1f\n' "$wall" \
  "$(awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN { printf "%.2f", (u + s) / w * 1000 }')" \
  "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
echo "ratios to the minimal program (level select):"
echo "  cpu per second   $(ratio "$(field select cpu_ms_per_s)" "$(field minimal cpu_ms_per_s)")"
echo "  first frame      $(ratio "$(field select first_frame_ms)" "$(field minimal first_frame_ms)")"
echo "  peak memory      $(ratio "$(field select peak_rss_kib)" "$(field minimal peak_rss_kib)")"
echo "  real binary: cpu $(ratio "$(awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN { print (u + s) / w * 1000 }')" \
  "$(field minimal cpu_ms_per_s)"), memory $(ratio "$rss" "$(field minimal peak_rss_kib)")"
