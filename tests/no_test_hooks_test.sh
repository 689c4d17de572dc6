#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shipped game holds none of the tests' hooks (src/platform/hooks.hpp, the
# window probe and the virtual controller): no function of theirs is linked
# into it, and no SDL call that only they make is imported.
#   tests/no_test_hooks_test.sh GAME              passes when GAME holds none
#   tests/no_test_hooks_test.sh --expect BINARY   passes when BINARY holds some,
#                                                 which shows the check can see them
set -euo pipefail
expect_hooks=false
if [[ ${1-} == --expect ]]; then expect_hooks=true; shift; fi
binary=${1:?usage: no_test_hooks_test.sh [--expect] BINARY}

symbols=$( { nm -C "$binary" 2>/dev/null || true; nm -D -C "$binary"; } )
# A stripped binary would pass for want of symbols: it must show the game's own.
if ! grep -q 'game::run_frame\|replay::' <<<"$symbols"; then
  echo "no_test_hooks_test.sh: $binary has no symbol table to read" >&2
  exit 1
fi
hooks='platform::(Frame::)?(pixels?|surface_pixels|set_text_cache|key_from_name|key_name|inject_key_down|inject_event|controllers_running)\(|platform::VirtualPad|platform::WindowProbe|CanvasOf|\b(SDL_PushEvent|SDL_GetKeyFromName|SDL_GetKeyName|SDL_JoystickAttachVirtual)\b'
found=$(grep -E "$hooks" <<<"$symbols" | sed 's/^[0-9a-f]* *[A-Za-z] //' | sort -u || true)
if $expect_hooks; then
  [[ -n $found ]] && exit 0
  echo "no_test_hooks_test.sh: found no test hook in $binary, which links them" >&2
  exit 1
fi
if [[ -n $found ]]; then
  echo "no_test_hooks_test.sh: $binary holds test hooks:" >&2
  echo "$found" >&2
  exit 1
fi
