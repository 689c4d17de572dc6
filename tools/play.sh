#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh play
cmake -S . -B build/play -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DBRELVANE_TESTS=OFF >/dev/null
cmake --build build/play -j"$(nproc)" --target brelvane-shooter
exec ./build/play/brelvane-shooter
