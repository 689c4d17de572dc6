#!/usr/bin/env bash
# Builds everything and runs every test: first a normal build, then the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test
jobs=$(nproc)

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=g++ "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== tests =="
build_and_test build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRELVANE_BENCH=ON
echo "== tests under ASan + UBSan =="
build_and_test build/asan -DCMAKE_BUILD_TYPE=Debug -DBRELVANE_SANITIZE=ON
echo "== short fuzz runs (clang, libFuzzer + ASan + UBSan) =="
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DBRELVANE_FUZZ=ON -DBRELVANE_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j"$jobs" --target fuzz_frames fuzz_scenario
bash fuzz/run.sh build/fuzz 25
