#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs each fuzz target for a while from the committed seed corpus.
#   fuzz/run.sh BUILD_DIR SECONDS
# New inputs go to a scratch corpus under BUILD_DIR, so the committed seeds
# stay as they are; a finding is written there too and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS}

# fuzz_frames draws into one pixel, so a frame costs little more than its
# update and inputs can be hundreds of frames long. A frame drawn in full
# costs about as much as in the game itself, so fuzz_frames_drawn keeps its
# inputs to a few dozen frames to leave it many executions.
declare -A extra=([fuzz_frames]="-max_len=512" [fuzz_frames_drawn]="-max_len=48"
                  [fuzz_scenario]="-max_len=4096")
declare -A seeds=([fuzz_frames]=fuzz/corpus/frames [fuzz_frames_drawn]=fuzz/corpus/frames
                  [fuzz_scenario]=fuzz/corpus/scenario)

status=0
for target in fuzz_frames fuzz_frames_drawn fuzz_scenario; do
  work="$build/fuzz-work/$target"
  mkdir -p "$work/corpus" "$work/findings"
  log="$work/log.txt"
  # shellcheck disable=SC2086
  if "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/findings/" ${extra[$target]} \
      "$work/corpus" "${seeds[$target]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1)
    echo "$target: $runs executions in ${seconds}s, $cov, $ft, no finding"
  else
    echo "$target: FINDING (see $log and $work/findings/)"
    tail -40 "$log"
    status=1
  fi
done
exit $status
