#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes the desktop icons under packaging/icons from the game's icon
# rectangles (src/game/icon.hpp): the PNGs at each size and the SVG.
#   bash tools/make-icons.sh
# The build goes to build/replay, or to $BRELVANE_BUILD_DIR when set.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh replay
build=${BRELVANE_BUILD_DIR:-build/replay}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=g++ -DBRELVANE_TOOLS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target brelvane-make-icons
"$build/tools/brelvane-make-icons" packaging/icons
