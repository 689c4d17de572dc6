#!/usr/bin/env bash
# Installs the Debian packages a purpose needs, only those that are missing.
#   tools/deps.sh play   what building and running the game needs
#   tools/deps.sh test   that, plus what every test and benchmark needs
# As root it uses apt-get, otherwise sudo; where neither can work it prints
# the exact command to run and stops.
set -euo pipefail

play_packages=(g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libfontconfig-dev fontconfig fonts-dejavu-core nlohmann-json3-dev)
test_packages=(libgtest-dev libbenchmark-dev xvfb xdotool x11-utils xauth
  clang libclang-rt-14-dev dpkg-dev file
  x11-apps python3 valgrind evilwm)

case "${1:-play}" in
  play) wanted=("${play_packages[@]}") ;;
  test) wanted=("${play_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 play|test" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  runner=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  runner=(sudo)
elif command -v sudo >/dev/null 2>&1 && [[ -t 0 ]]; then
  runner=(sudo)
else
  echo "Missing Debian packages. Run as root, then try again:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${runner[@]}" apt-get update -qq
"${runner[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
