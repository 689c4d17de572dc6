#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The ported libraries' cache key (tools/port-libs.sh TARGET --key) changes
# with whatever changes what is built, so that a changed recipe never reuses
# the libraries of the old one: a target's option, the shared recipe, the
# compiler, a Debian version. The same inputs give the same key. Each case is
# a copy of the recipe with a target of its own, so no compiler is needed.
#   tests/port_libs_key_test.sh
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

versions=(libsdl2_2.26.5+dfsg-1 freetype_2.12.1+dfsg-5 harfbuzz_6.0.0+dfsg-3 libsdl2-ttf_2.20.1+dfsg-2)

# `recipe NAME OPTION COMPILER [COMMENT]`: a copy of port-libs.sh beside a
# target "probe" whose SDL2 option and compiler line are given.
recipe() {
  mkdir -p "$work/$1/port-libs"
  cp "$source_dir/tools/port-libs.sh" "$work/$1/"
  [[ -n ${4:-} ]] && echo "# $4" >>"$work/$1/port-libs.sh"
  cat >"$work/$1/port-libs/probe.sh" <<PROBE
target_packages=()
target_toolchain_id() { echo "$3"; }
target_configure() { :; }
target_options() { [[ \$1 == sdl2 ]] && echo "$2"; }
PROBE
}
key() { bash "$work/$1/port-libs.sh" probe --key "${@:2}"; }

recipe base -DSDL_STATIC=ON "probe-cc 12.2.0"
recipe again -DSDL_STATIC=ON "probe-cc 12.2.0"
recipe option -DSDL_STATIC=OFF "probe-cc 12.2.0"
recipe compiler -DSDL_STATIC=ON "probe-cc 12.3.0"
recipe shared -DSDL_STATIC=ON "probe-cc 12.2.0" "a changed line of the shared recipe"

base=$(key base "${versions[@]}")
[[ $base =~ ^[0-9a-f]{16}$ ]] || { echo "FAIL: the key is '$base', not 16 hex digits"; exit 1; }
failed=0
# name, its key, whether it must equal the base's
check() {
  if [[ ($3 == same && $2 != "$base") || ($3 == differs && $2 == "$base") ]]; then
    echo "FAIL ($1): key $2, base $base: should be $3"
    failed=1
  else
    echo "ok ($1): $2 ($3)"
  fi
}
check same_inputs "$(key again "${versions[@]}")" same
check one_target_option "$(key option "${versions[@]}")" differs
check compiler "$(key compiler "${versions[@]}")" differs
check shared_recipe "$(key shared "${versions[@]}")" differs
check debian_version "$(key base "${versions[@]:0:3}" libsdl2-ttf_2.20.2+dfsg-1)" differs
exit $failed
