#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a purpose needs, only those that are missing.
#   tools/deps.sh play     what building and running the game needs
#   tools/deps.sh replay   that, plus the replay tool's (JSON reader, PNG writer)
#   tools/deps.sh test     that, plus what every test, benchmark and fuzz run needs
#   tools/deps.sh packages NAME...   exactly those (for the port scripts,
#                          whose own files name what they need)
# Every name is one that Debian 12 and Debian 13 both have; the one package
# whose name carries a version (clang's runtime libraries) is looked up on the
# running release. As root it uses apt-get, otherwise sudo; where neither can
# work it prints the exact command to run and stops.
set -euo pipefail

play_packages=(g++ cmake make pkgconf libsdl2-dev libsdl2-ttf-dev
  fontconfig fonts-dejavu-core)
replay_packages=(nlohmann-json3-dev libsdl2-image-dev)
test_packages=(libgtest-dev libbenchmark-dev libfontconfig-dev xvfb xdotool x11-utils xauth libxdamage1
  clang build-essential dpkg-dev file x11-apps python3 valgrind evilwm
  debhelper lintian appstream desktop-file-utils)

purpose=${1:-play}
[[ $# -gt 0 ]] && shift
case "$purpose" in
  play) wanted=("${play_packages[@]}") ;;
  replay) wanted=("${play_packages[@]}" "${replay_packages[@]}") ;;
  test) wanted=("${play_packages[@]}" "${replay_packages[@]}" "${test_packages[@]}") ;;
  packages) wanted=("$@") ;;
  *) echo "usage: $0 play|replay|test|packages NAME..." >&2; exit 2 ;;
esac

installed() {
  [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true) == "install ok installed" ]]
}

# apt-get, through sudo when not root; empty when neither can be used.
if [[ $(id -u) -eq 0 ]]; then
  runner=(env)
elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [[ -t 0 ]]; }; then
  runner=(sudo env)
else
  runner=()
fi

updated=no
update_once() {
  [[ $updated == yes || ${#runner[@]} -eq 0 ]] && return 0
  echo "Updating the package lists (apt-get update)" >&2
  "${runner[@]}" DEBIAN_FRONTEND=noninteractive apt-get update -qq
  updated=yes
}

# Whether apt can install the package on this release.
known() {
  local candidate
  candidate=$(apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: *//p')
  [[ -n $candidate && $candidate != "(none)" ]]
}

# Clang's runtime libraries (sanitizers and libFuzzer, libclang_rt.*.a) come
# in a package named after clang's version. Debian's llvm-defaults offers an
# unversioned `libclang-rt-dev` that follows the release's `clang`; failing
# that, the package matching the major version of the clang in use (or about
# to be installed). Sets `runtime`.
find_clang_runtime() {
  runtime=libclang-rt-dev
  installed "$runtime" && return 0
  update_once
  known "$runtime" && return 0
  local major=""
  if command -v clang >/dev/null 2>&1; then
    major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  else
    # The `clang` package's version is llvm-defaults' (1:14.0-55...), whose
    # major is clang's.
    major=$(apt-cache policy clang 2>/dev/null | sed -n 's/^ *Candidate: *\([0-9]*:\)\{0,1\}\([0-9][0-9]*\).*/\2/p')
  fi
  runtime=libclang-rt-$major-dev
  if [[ -n $major ]] && { installed "$runtime" || known "$runtime"; }; then
    return 0
  fi
  echo "deps.sh: found no package of clang's runtime libraries: neither libclang-rt-dev" \
    "nor libclang-rt-${major:-N}-dev (for clang ${major:-of unknown version}) is known to apt;" \
    "the fuzz build (clang's libFuzzer, ASan and UBSan) needs it" >&2
  return 1
}

if [[ $purpose == test ]]; then
  find_clang_runtime || exit 1
  wanted+=("$runtime")
fi

missing=()
for pkg in "${wanted[@]}"; do
  installed "$pkg" || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ ${#runner[@]} -eq 0 ]]; then
  echo "Missing Debian packages. Run as root, then try again:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
update_once
if ! "${runner[@]}" DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"; then
  unknown=()
  for pkg in "${missing[@]}"; do known "$pkg" || unknown+=("$pkg"); done
  if [[ ${#unknown[@]} -gt 0 ]]; then
    echo "deps.sh: apt knows no package named: ${unknown[*]}" >&2
  fi
  exit 1
fi
