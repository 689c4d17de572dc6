#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the game's loop in a real window under a private Xvfb and prints, for
# level select and for play, the median / 99th percentile / maximum interval
# between presented frames, CPU time per second (user + sys), the time from
# launch to the first presented frame and peak resident memory, next to the
# same figures of a minimal SDL program that shows the level-select picture.
# Then the real brelvane-shooter binary sits on level select for the same
# time under /usr/bin/time, for its CPU and memory as the player gets them.
# Last, on a 1920 x 1080 server with a window manager (evilwm), the same
# runs full screen (the harness toggles it as F11 does; the real binary gets
# F11 from xdotool), next to the real binary in its 800 x 600 window on the
# same server, both read from /proc over the same seconds.
#
#   bash bench/window.sh [BUILD_DIR]      (default build/perf; FRAMES=600)
#   FULL=0 bash bench/window.sh           leaves out the full-screen runs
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
wm_pid=
cleanup() {
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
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

[[ ${FULL:-1} == 1 ]] || exit 0
for tool in evilwm xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "missing $tool (bash tools/deps.sh test)" >&2; exit 1; }
done
kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null || true
mkdir "$work/full"
start_private_x "$work/full" 24 1920x1080
evilwm -bw 0 -fn cursor >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

window_of() {  # PID: the id of its mapped window, waited for
  local id=""
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1 || true)
    [[ -n $id ]] && break
    sleep 0.05
  done
  [[ -n $id ]] || { echo "no window of process $1" >&2; return 1; }
  echo "$id"
}
size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The harness, full screen: its window's size is read while it runs.
for r in select play; do
  "$harness" "$r" "$frames" "$(date +%s%N)" full >"$work/${r}_full" &
  pid=$!
  id=$(window_of "$pid")
  sleep 2
  size_of "$id" >"$work/${r}_full.size"
  wait "$pid"
done

# The real binary on level select, windowed and then full screen by F11.
real_cpu() {  # window|full: prints the window's size and CPU ms per second
  "$game" 2>>"$work/game.err" &
  local pid=$! id t0 c0 t1 c1
  id=$(window_of "$pid")
  if [[ $1 == full ]]; then xdotool windowfocus "$id" key F11; fi
  sleep 1
  t0=$(date +%s%N); c0=$(ticks "$pid")
  sleep "$seconds"
  t1=$(date +%s%N); c1=$(ticks "$pid")
  local size
  size=$(size_of "$id")
  kill -TERM "$pid"
  wait "$pid" || true
  awk -v c="$((c1 - c0))" -v t="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" -v s="$size" \
    'BEGIN { printf "%s %.2f\n", s, c / hz * 1000 / (t / 1e9) }'
}
read -r real_window_size real_window_cpu < <(real_cpu window)
read -r real_full_size real_full_cpu < <(real_cpu full)

echo
echo "full screen on display $DISPLAY (1920 x 1080, evilwm), $frames frames each:"
printf '%-24s %10s %8s %8s %8s %12s %13s\n' program window median p99 max cpu_ms_per_s peak_rss_MiB
for r in select_full play_full; do
  printf '%-24s %10s %8s %8s %8s %12s %13.1f\n' "$(field $r program)" "$(cat "$work/$r.size")" \
    "$(field $r median_ms)" "$(field $r p99_ms)" "$(field $r max_ms)" "$(field $r cpu_ms_per_s)" \
    "$(awk -v k="$(field $r peak_rss_kib)" 'BEGIN { print k / 1024 }')"
done
printf 'brelvane-shooter, level select, %ss from /proc: window %s cpu_ms_per_s %s; full screen %s cpu_ms_per_s %s\n' \
  "$seconds" "$real_window_size" "$real_window_cpu" "$real_full_size" "$real_full_cpu"
echo "ratios, full screen to the 800 x 600 window:"
echo "  harness, level select  $(ratio "$(field select_full cpu_ms_per_s)" "$(field select cpu_ms_per_s)")"
echo "  harness, play          $(ratio "$(field play_full cpu_ms_per_s)" "$(field play cpu_ms_per_s)")"
echo "  real binary            $(ratio "$real_full_cpu" "$real_window_cpu")"
