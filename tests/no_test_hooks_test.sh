#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shipped game holds none of the tests' hooks: no function that the hooks
# library (brelvane_platform_hooks, src/platform/hooks/: the hooks, the window
# probe and the virtual controller) defines is linked into it, and no SDL call that
# only they make is imported.
#   tests/no_test_hooks_test.sh HOOKS_LIB GAME              passes when GAME holds none
#   tests/no_test_hooks_test.sh --expect HOOKS_LIB BINARY   passes when BINARY holds some,
#                                                           which shows the check can see them
set -euo pipefail
expect_hooks=false
if [[ ${1-} == --expect ]]; then expect_hooks=true; shift; fi
usage="usage: no_test_hooks_test.sh [--expect] HOOKS_LIB BINARY"
library=${1:?$usage}
binary=${2:?$usage}

# Every function the hooks library defines (strong text symbols; the inline
# and template code it shares with the game is weak), by its mangled name.
hook_functions=$(nm --defined-only "$library" 2>/dev/null | awk '$2 == "T" {print $3}' | sort -u)
if [[ -z $hook_functions ]]; then
  echo "no_test_hooks_test.sh: $library defines no function to look for" >&2
  exit 1
fi
defined=$(nm --defined-only "$binary" 2>/dev/null | awk '{print $3}' | sort -u || true)
# A stripped binary would pass for want of symbols: it must show the game's own.
if ! grep -q 'run_frame' <<<"$defined"; then
  echo "no_test_hooks_test.sh: $binary has no symbol table to read" >&2
  exit 1
fi
imports='^(SDL_PushEvent|SDL_GetKeyFromName|SDL_GetKeyName|SDL_JoystickAttachVirtual)$'
found=$( { comm -12 <(echo "$hook_functions") <(echo "$defined") | c++filt;
           nm -D --undefined-only "$binary" | awk '{print $2}' | sed 's/@.*//' | grep -E "$imports"; } \
         | sort -u || true)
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
