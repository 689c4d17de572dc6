#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the game's loop in a real window under a private Xvfb and prints, for
# level select and for play, the median / 99th percentile / maximum interval
# between presented frames, CPU time per second (user + sys), the time from
# launch to the first presented frame and peak resident memory, next to the
# same figures of a minimal SDL program that shows the level-select picture.
# Then the real brelvane-shooter binary sits on level select for the same
# time under /usr/bin/time, for its CPU and memory as the player gets them.
# Last, for each screen size of SIZES, on a server of that size with a window
# manager (evilwm): the harness on level select and in play, in its 800 x 600
# window and full screen (toggled as F11 does), side by side, with the X
# server's CPU over each run; then the real binary in its window and full
# screen by F11 from xdotool, read from /proc over the same seconds. ROUNDS
# repeats the full-screen runs, alternating, so that the load of the machine
# falls on both sides alike.
#
#   bash bench/window.sh [BUILD_DIR]      (default build/perf; FRAMES=600)
#   FULL=0 bash bench/window.sh           leaves out the full-screen runs
#   SIZES="1920x1080 3840x2160" ROUNDS=3  the screens and rounds (these and
#                                         2560x1440 by default; 1 round)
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
xvfb_pid=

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
ms_per_s() {  # TICKS NANOSECONDS
  awk -v c="$1" -v t="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", c / hz * 1000 / (t / 1e9) }'
}

# The harness in MODE (select or play), in its window or full screen: its
# own figures into NAME, the window's size into NAME.size and the X server's
# CPU, from its second second to the end, into NAME.x.
harness_on_screen() {  # NAME MODE window|full
  local name=$1 mode=$2 how=$3 pid id t0 c0 t1 c1
  if [[ $how == full ]]; then
    "$harness" "$mode" "$frames" "$(date +%s%N)" full >"$work/$name" &
  else
    "$harness" "$mode" "$frames" "$(date +%s%N)" >"$work/$name" &
  fi
  pid=$!
  id=$(window_of "$pid")
  sleep 1.5
  t0=$(date +%s%N); c0=$(ticks "$xvfb_pid")
  size_of "$id" >"$work/$name.size"
  wait "$pid"
  t1=$(date +%s%N); c1=$(ticks "$xvfb_pid")
  ms_per_s "$((c1 - c0))" "$((t1 - t0))" >"$work/$name.x"
}

# The real binary on level select, windowed or full screen by F11: prints the
# window's size and CPU ms per second, the game's and the X server's.
real_cpu() {  # window|full
  "$game" 2>>"$work/game.err" &
  local pid=$! id t0 c0 x0 t1 c1 x1
  id=$(window_of "$pid")
  if [[ $1 == full ]]; then xdotool windowfocus "$id" key F11; fi
  sleep 1
  t0=$(date +%s%N); c0=$(ticks "$pid"); x0=$(ticks "$xvfb_pid")
  sleep "$seconds"
  t1=$(date +%s%N); c1=$(ticks "$pid"); x1=$(ticks "$xvfb_pid")
  local size
  size=$(size_of "$id")
  kill -TERM "$pid"
  wait "$pid" || true
  echo "$size $(ms_per_s "$((c1 - c0))" "$((t1 - t0))") $(ms_per_s "$((x1 - x0))" "$((t1 - t0))")"
}

one_screen() {  # SIZE ROUND
  local size=$1 round=$2 dir="$work/full-$1-$2"
  mkdir "$dir"
  start_private_x "$dir" 24 "$size"
  evilwm -bw 0 -fn cursor >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  local r how
  for r in select play; do
    for how in window full; do harness_on_screen "${r}_${how}_$size" "$r" "$how"; done
  done
  local real_window real_full
  real_window=$(real_cpu window)
  real_full=$(real_cpu full)
  kill "$wm_pid" && wait "$wm_pid" 2>/dev/null || true
  wm_pid=
  kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=

  echo
  echo "screen $size (evilwm), round $round, $frames frames each:"
  printf '%-24s %10s %8s %8s %8s %12s %14s %13s\n' program window median p99 max cpu_ms_per_s \
    x_cpu_ms_per_s peak_rss_MiB
  for r in select play; do
    for how in window full; do
      local f="${r}_${how}_$size"
      printf '%-24s %10s %8s %8s %8s %12s %14s %13.1f\n' "$(field "$f" program)" "$(cat "$work/$f.size")" \
        "$(field "$f" median_ms)" "$(field "$f" p99_ms)" "$(field "$f" max_ms)" \
        "$(field "$f" cpu_ms_per_s)" "$(cat "$work/$f.x")" \
        "$(awk -v k="$(field "$f" peak_rss_kib)" 'BEGIN { print k / 1024 }')"
    done
  done
  read -r ws wc wx <<<"$real_window"
  read -r fs fc fx <<<"$real_full"
  printf 'brelvane-shooter, level select, %ss from /proc: window %s cpu_ms_per_s %s x_cpu_ms_per_s %s; full screen %s cpu_ms_per_s %s x_cpu_ms_per_s %s\n' \
    "$seconds" "$ws" "$wc" "$wx" "$fs" "$fc" "$fx"
  echo "ratios, full screen to the 800 x 600 window ($size, round $round):"
  echo "  harness, level select  $(ratio "$(field "select_full_$size" cpu_ms_per_s)" "$(field "select_window_$size" cpu_ms_per_s)")"
  echo "  harness, play          $(ratio "$(field "play_full_$size" cpu_ms_per_s)" "$(field "play_window_$size" cpu_ms_per_s)")"
  echo "  real binary            $(ratio "$fc" "$wc")"
}

for round in $(seq "${ROUNDS:-1}"); do
  for size in ${SIZES:-1920x1080 2560x1440 3840x2160}; do one_screen "$size" "$round"; done
done
