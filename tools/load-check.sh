#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real-time tests on a busy machine: the end-to-end tests (ctest label
# e2e), the browser test and the Wine test, RUNS times in a row, each beside
# LOOPS busy loops at the tests' own priority. Those tests check only what
# load cannot break (upper bounds on rates, whole 7-pixel steps, states
# waited for with generous bounds; the pacing itself on scripted clocks), so
# they must pass here as on a quiet machine.
#   bash tools/load-check.sh [BUILD_DIR]
# BUILD_DIR: the native build with its tests (default build/test). RUNS=3,
# LOOPS=2 x nproc, JOBS=6 (ctest's), LIMIT=900 (seconds for each group in a
# run), CPUS (a taskset list such as 0-1: the tests and the loops all run on
# those processors alone, as on a small machine; LOOPS is then 2 x their
# number). Needs what they test, built from this commit: the site and
# puppeteer-core of tools/web-test.sh and the zip of tools/windows.sh (the
# Wine test checks that the zip's dates are the commit's). Every group's
# output is kept in build/load-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
runs=${RUNS:-3}
# On CPUS alone, when given: every process started below inherits it.
if [[ -n ${CPUS:-} ]]; then
  taskset -pc "$CPUS" $$ >/dev/null
fi
loops=${LOOPS:-$((2 * $(nproc)))}
limit=${LIMIT:-900}
version=$(sed -n 's/^project(brelvane_shooter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=build/windows/brelvane-shooter-$version-windows-x64.zip
capture=build/web-test/level-select/frame-00000.png
for need in "$build/brelvane-shooter" build/web/site/index.html build/web-test/node_modules "$capture" "$zip"; do
  [[ -e $need ]] || { echo "load-check: $need is missing: build it first (see the header)" >&2; exit 2; }
done
# The browser test as it is in this tree, beside its puppeteer-core.
cp tests/web/*.mjs build/web-test/
logs=build/load-check
mkdir -p "$logs"

busy=()
stop_load() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_load EXIT
trap "exit 130" INT TERM
start_load() {
  for _ in $(seq "$loops"); do
    (while :; do :; done) &
    busy+=($!)
  done
}

group() {
  local name=$1 run=$2; shift 2
  local log=$logs/run-$run-$name.log started status=0
  started=$(date +%s)
  timeout --kill-after=10 "$limit" "$@" >"$log" 2>&1 || status=$?
  printf 'load-check: run %d, %-7s %s after %3d s (load average %s)\n' "$run" "$name" \
    "$([[ $status -eq 0 ]] && echo passed || echo "FAILED ($status)")" "$(($(date +%s) - started))" \
    "$(cut -d' ' -f1 /proc/loadavg)"
  if [[ $status -ne 0 ]]; then
    { grep -E 'FAIL|Failure|timed out|Error' "$log" | head -n 20; tail -n 5 "$log"; } | sed 's/^/    /'
    return 1
  fi
  # The rates it measured: figures, not checks.
  grep -E 'a second while|7-pixel steps|frames/s' "$log" | sed 's/^ */    /' || true
}

failed=0
start_load
echo "load-check: $loops busy loops beside the tests, $runs runs, $(nproc) processors"
for run in $(seq "$runs"); do
  group e2e "$run" ctest --test-dir "$build" -L e2e -V -j"${JOBS:-6}" || failed=1
  group browser "$run" node build/web-test/browser_test.mjs build/web/site "$capture" || failed=1
  group wine "$run" python3 tests/e2e/wine_test.py "$zip" "$build/brelvane-shooter" || failed=1
done
stop_load
[[ $failed -eq 0 ]] && echo "load-check: every run passed" || { echo "load-check: failures above" >&2; exit 1; }
