#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tools/port-libs.sh where it is hard on it: the real script, on a private
# HOME in a tmpfs of its own, with no network (a network namespace of its
# own), its cache a copy of this machine's built one, which is only read:
#   - cached: the libraries come from the cache with no look-up, so offline;
#   - three runs at once, cached: all three succeed with the same prefix;
#   - three runs at once, nothing cached: each says in one line that the
#     look-up needs the network, and none trips over another's apt lock;
#   - a truncated libSDL2.a in an entry marked done: named, not trusted;
#   - that entry rebuilt on a full disk: the unpacker's own reason, and
#     nothing left half-made (no entry, no sources unpacked, the space back).
#   tests/port_libs_test.sh TARGET [PORT_LIBS_SH]
# It runs where the target's libraries were built (tools/web.sh or
# tools/windows.sh once), and says it skips otherwise. PORT_LIBS_SH, by
# default tools/port-libs.sh, is the script under test.
set -uo pipefail
target=${1:?usage: port_libs_test.sh TARGET [PORT_LIBS_SH]}
root=$(cd "$(dirname "$0")/.." && pwd)
script=$(realpath "${2:-$root/tools/port-libs.sh}")
machine_cache=${XDG_CACHE_HOME:-$HOME/.cache}/brelvane-shooter

if [[ -z ${PORT_LIBS_TEST_PRIVATE:-} ]]; then
  entries=("$machine_cache/port-libs/$target"-*/digests)
  if [[ ! -f ${entries[0]} ]]; then
    echo "port-libs test: skipped: no built $target libraries in $machine_cache/port-libs (tools/$target.sh builds them)"
    exit 0
  fi
  if [[ $(id -u) -ne 0 ]]; then
    echo "port-libs test: skipped: needs root for a mount and a network namespace of its own"
    exit 0
  fi
  exec env PORT_LIBS_TEST_PRIVATE=1 unshare --mount --net --propagation private bash "$0" "$target" "$script"
fi

space=$(mktemp -d)
home=$space/home
cache=$home/.cache/brelvane-shooter
failures=0
trap 'umount "$space" 2>/dev/null; rm -rf "$space"' EXIT

check() {
  if [[ $1 == ok ]]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}
holds() { if eval "$1"; then echo ok; else echo no; fi; }

# A fresh tmpfs of SIZE holding a private HOME with a copy of the machine's
# built entries of the target and, with "sources", of its kept sources.
fresh_home() {
  local size=$1 what=${2:-}
  umount "$space" 2>/dev/null
  mount -t tmpfs -o "size=$size" tmpfs "$space"
  mkdir -p "$cache/port-libs"
  if [[ $what == *entries* ]]; then
    local entry
    for entry in "$machine_cache/port-libs/$target"-*/; do
      [[ -f $entry/digests ]] && cp -a "$entry" "$cache/port-libs/"
    done
  fi
  [[ $what == *sources* && -d $machine_cache/sources ]] && cp -a "$machine_cache/sources" "$cache/"
  return 0
}

# The script as a user runs it, in that HOME; its output in $space/runN.
run() {
  local n=$1
  HOME=$home XDG_CACHE_HOME="" timeout 300 bash "$script" "$target" >"$space/run$n.out" 2>"$space/run$n.err"
  echo $? >"$space/run$n.status"
}
status() { cat "$space/run$1.status"; }
last_line() { tail -n 1 "$space/run$1.err"; }
# Keeps, of the copied entries, only the one the script serves (the others
# are of recipes before this one).
keep_served_entry() {
  run 0
  local served entry
  [[ -s $space/run0.out ]] || return 0
  served=$(dirname "$(cat "$space/run0.out")")
  for entry in "$cache/port-libs/$target"-*; do
    [[ $entry == "$served" ]] || rm -rf "$entry"
  done
}

# Cuts the copied entries' libSDL2.a to half its length.
truncate_libraries() {
  local library
  for library in "$cache/port-libs/$target"-*/prefix/lib/libSDL2.a; do
    [[ -f $library ]] || continue
    truncate -s "$(($(stat -c %s "$library") / 2))" "$library"
  done
}

echo "== cached, no network"
fresh_home 512m entries
start=$SECONDS
run 1
check "$(holds '[[ $(status 1) -eq 0 ]]')" "cached: status 0 (got $(status 1); $(last_line 1))"
check "$(holds '[[ $(cat "$space/run1.out") == "$cache/port-libs/$target"-*/prefix && -d $(cat "$space/run1.out") ]]')" \
  "cached: the one line on stdout is the cached prefix ($(cat "$space/run1.out"))"
check "$(holds '[[ ! -s $space/run1.err ]]')" "cached: nothing on stderr, no look-up ($(head -c 300 "$space/run1.err"))"
check "$(holds '(( SECONDS - start < 60 ))')" "cached: done within 60 s ($((SECONDS - start)) s)"
cached_prefix=$(cat "$space/run1.out")

echo "== three runs at once, cached"
for n in 1 2 3; do run "$n" & done
wait
for n in 1 2 3; do
  check "$(holds '[[ $(status $n) -eq 0 && $(cat "$space/run$n.out") == "$cached_prefix" ]]')" \
    "three at once, cached: run $n succeeds with the prefix (status $(status "$n"); $(last_line "$n"))"
done

echo "== three runs at once, nothing cached, no network"
fresh_home 512m
for n in 1 2 3; do run "$n" & done
wait
for n in 1 2 3; do
  check "$(holds '[[ $(status $n) -eq 1 ]]')" "three at once, uncached: run $n has status 1 (got $(status "$n"))"
  check "$(holds 'last_line $n | grep -q "^port-libs: cannot update the source package lists (.*): libraries that are not cached yet need the network$"')" \
    "three at once, uncached: run $n ends on the network's line ($(last_line "$n"))"
  check "$(holds '! grep -q "Could not get lock" "$space/run$n.err"')" "three at once, uncached: run $n met no apt lock"
done
check "$(holds '[[ -z $(find "$cache/port-libs" -mindepth 1 -maxdepth 1 ! -name "*.lock") ]]')" \
  "three at once, uncached: no entry or work folder is left ($(ls "$cache/port-libs"))"

echo "== a truncated libSDL2.a in an entry marked done, no network"
fresh_home 512m entries
keep_served_entry
truncate_libraries
run 2
check "$(holds '[[ $(status 2) -eq 1 ]]')" "truncated: status 1 (got $(status 2))"
check "$(holds '[[ ! -s $space/run2.out ]]')" "truncated: the entry is not served ($(cat "$space/run2.out"))"
check "$(holds 'grep -q "do not hold (prefix/lib/libSDL2.a: FAILED); building them again$" "$space/run2.err"')" \
  "truncated: the archive is named ($(head -n 1 "$space/run2.err"))"

echo "== that entry rebuilt on a full disk, no network"
if [[ ! -d $machine_cache/sources ]]; then
  echo "skip full disk: no kept sources in $machine_cache/sources (a build by this script keeps them)"
else
  fresh_home 512m "entries sources"
  keep_served_entry
  truncate_libraries
  # The tmpfs made 4 MiB larger than what it holds: too small to unpack SDL2.
  used=$(du -sk "$space" | cut -f1)
  mkdir -p "$space.copy" && cp -a "$home" "$space.copy/"
  fresh_home "$((used + 4096))k"
  rm -rf "$home" && cp -a "$space.copy/home" "$space/" && rm -rf "$space.copy"
  before=$(df --output=used -k "$space" | tail -n 1)
  run 2
  check "$(holds '[[ $(status 2) -eq 1 ]]')" "full disk: status 1 (got $(status 2))"
  check "$(holds 'last_line 2 | grep -q "^port-libs: unpacking libsdl2 .* failed: .*No space left on device"')" \
    "full disk: the last line gives the unpacker's reason ($(last_line 2))"
  check "$(holds '[[ -z $(find "$cache/port-libs" -mindepth 1 -maxdepth 1 -name "$target-*") ]]')" \
    "full disk: no entry is left half-made ($(ls "$cache/port-libs"))"
  check "$(holds '[[ -z $(find "$cache/port-libs" -mindepth 2 ! -name "*.log") ]]')" \
    "full disk: nothing but logs is left of the build ($(find "$cache/port-libs" -mindepth 2 | head -n 3))"
  after=$(df --output=used -k "$space" | tail -n 1)
  check "$(holds '(( after <= before ))')" "full disk: the space is given back ($before KiB used before, $after after)"
  check "$(holds '[[ -z $(find "$cache/sources" -name ".download-*") && -n $(find "$cache/sources" -name "libsdl2_*.dsc") ]]')" \
    "full disk: the kept sources are as they were"
fi

if [[ $failures -eq 0 ]]; then
  echo "port-libs test ($target): every check holds"
else
  echo "port-libs test ($target): $failures checks failed"
  exit 1
fi
