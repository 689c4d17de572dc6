#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes the README's pictures: builds brelvane-replay, plays each scenario
# docs/screens/NAME.json (each captures exactly one frame) and saves that
# frame as docs/screens/NAME.png.
#   bash tools/make-screenshots.sh
# The build goes to build/replay, or to $BRELVANE_BUILD_DIR when set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh replay
build=${BRELVANE_BUILD_DIR:-build/replay}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=g++ -DBRELVANE_TESTS=OFF -DBRELVANE_TOOLS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target brelvane-replay

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for scenario in docs/screens/*.json; do
  name=$(basename "$scenario" .json)
  rm -rf "$work/$name"
  "$build/tools/brelvane-replay" --trace /dev/null --captures "$work/$name" "$scenario"
  shots=("$work/$name"/frame-*.png)
  if [[ ${#shots[@]} -ne 1 || ! -f ${shots[0]} ]]; then
    echo "make-screenshots: $scenario must capture exactly one frame" >&2
    exit 1
  fi
  cp "${shots[0]}" "docs/screens/$name.png"
  echo "docs/screens/$name.png"
done
