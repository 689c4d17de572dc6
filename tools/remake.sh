#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes everything the scenarios make, so that none of it is edited by hand:
# each expected trace tests/scenarios/NAME.trace.jsonl from its NAME.json, and
# each README picture docs/screens/NAME.png from its NAME.json (a scenario
# that captures exactly one frame).
#   bash tools/remake.sh                 builds brelvane-replay (in build/replay,
#                                        or $BRELVANE_BUILD_DIR) and remakes them
#   bash tools/remake.sh --with REPLAY   remakes them with a replay tool already
#                                        built (a test build's, say)
#   bash tools/remake.sh --check REPLAY  makes them with REPLAY in a temporary
#                                        folder and fails, naming each, where a
#                                        committed one differs (a trace in its bytes,
#                                        a picture in its pixels; a test does this)
# A remade trace is the game's word, not a proof: check a new or changed one
# against the rules of the game before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
usage="usage: remake.sh [--with REPLAY | --check REPLAY]"
if [[ ${1-} == --check || ${1-} == --with ]]; then
  [[ $1 == --check ]] && check=true
  replay=${2:?$usage}
elif [[ $# -gt 0 ]]; then
  echo "$usage" >&2
  exit 2
else
  bash tools/deps.sh replay
  build=${BRELVANE_BUILD_DIR:-build/replay}
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=g++ -DBRELVANE_TESTS=OFF -DBRELVANE_TOOLS=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target brelvane-replay
  replay=$build/tools/brelvane-replay
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differ=()
# The pictures hold text, and another release's SDL_ttf, FreeType or
# HarfBuzz draws its edges a level apart: a picture is compared only on the
# libraries it was made with (docs/screens/made-with.txt, written with them),
# while a trace, the game's own word, is compared everywhere.
made_with=docs/screens/made-with.txt
drawing_libraries() {
  local library
  for library in sdl2 SDL2_ttf freetype2 harfbuzz; do
    echo "$library $(pkg-config --modversion "$library" 2>/dev/null || echo unknown)"
  done
}
pictures_comparable=true
if $check && [[ "$(drawing_libraries)" != "$(cat "$made_with" 2>/dev/null)" ]]; then
  pictures_comparable=false
  echo "remake.sh: the pictures were made with other drawing libraries ($(paste -sd, "$made_with" 2>/dev/null)" \
    "against $(drawing_libraries | paste -sd,)); only the traces are compared" >&2
fi

# Puts what was made in place, or, when checking, notes a committed file
# that is not what its scenario makes.
settle() {
  local made=$1 committed=$2
  if $check; then
    # A picture is its pixels: another release's PNG encoder may write the
    # same picture as other bytes.
    if [[ $committed == *.png ]]; then
      $pictures_comparable || return 0
      python3 tools/png_pixels.py "$made" "$committed" || differ+=("$committed")
    else
      cmp -s "$made" "$committed" || differ+=("$committed")
    fi
  else
    cp "$made" "$committed"
    echo "$committed"
  fi
}

for scenario in tests/scenarios/*.json; do
  name=$(basename "$scenario" .json)
  "$replay" --trace "$work/$name.trace.jsonl" "$scenario"
  settle "$work/$name.trace.jsonl" "tests/scenarios/$name.trace.jsonl"
done
for scenario in docs/screens/*.json; do
  name=$(basename "$scenario" .json)
  "$replay" --trace /dev/null --captures "$work/$name" "$scenario"
  shots=("$work/$name"/frame-*.png)
  if [[ ${#shots[@]} -ne 1 || ! -f ${shots[0]} ]]; then
    echo "remake.sh: $scenario must capture exactly one frame" >&2
    exit 1
  fi
  settle "${shots[0]}" "docs/screens/$name.png"
done

$check || { drawing_libraries >"$made_with"; echo "$made_with"; }
if [[ ${#differ[@]} -gt 0 ]]; then
  echo "remake.sh: not what their scenarios make (bash tools/remake.sh remakes them):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
