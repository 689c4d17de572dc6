#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs every test: the README's install recipe as a
# user builds it (g++ and clang++), the Debian package as Debian builds it
# and its checks (tools/package-check.sh), a normal build
# with the tests and benchmarks, the web build and its tests
# (tools/web-test.sh), the Windows zip (tools/windows.sh) tested under
# Wine, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, short fuzz runs, and the web build on a fresh
# Debian 13 root (tools/fresh-debian.sh trixie --web). Every build here treats a
# compiler warning as an error (BRELVANE_WERROR); a user's build never does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test
jobs=$(nproc)
werror=-DBRELVANE_WERROR=ON

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=g++ "$werror" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

# What the game binary may link: SDL2, SDL2_ttf and the C and C++
# runtimes. Anything else (SDL2_image above all) belongs to the developer tools.
check_game_links() {
  local game=$1 needed extra
  needed=$(readelf -d "$game" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  extra=$(grep -v -E '^(libSDL2-2\.0|libSDL2_ttf-2\.0|libstdc\+\+|libm|libgcc_s|libc)\.so' \
    <<<"$needed" || true)
  if [[ -n $extra ]]; then
    echo "test.sh: $game links libraries a player does not need: $extra" >&2
    return 1
  fi
}

echo "== the README's install recipe (Release, no tests), g++ and clang++ =="
for compiler in gcc:g++ clang:clang++; do
  dir=build/release-${compiler%%:*}
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBRELVANE_TESTS=OFF \
    -DCMAKE_CXX_COMPILER="${compiler#*:}" "$werror" >/dev/null
  cmake --build "$dir" -j"$jobs"
  check_game_links "$dir/brelvane-shooter"
  bash tests/no_test_hooks_test.sh "$dir/libbrelvane_platform_hooks.a" "$dir/brelvane-shooter"
done
echo "== the Debian package (dpkg-buildpackage, lintian, appstreamcli, desktop-file-validate) =="
bash tools/package-check.sh

echo "== tests =="
build_and_test build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== the web build (emscripten): replays under node, the site in headless chromium =="
bash tools/web-test.sh build/test/tools/brelvane-replay
echo "== the Windows build (tools/windows.sh), run under Wine against the native build =="
BRELVANE_WERROR=ON bash tools/windows.sh
version=$(sed -n 's/^project(brelvane_shooter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
python3 tests/e2e/wine_test.py "build/windows/brelvane-shooter-$version-windows-x64.zip" \
  build/test/brelvane-shooter
echo "== tools/port-libs.sh under attack: offline, three at once, a broken cache, a full disk =="
bash tests/port_libs_test.sh windows
echo "== tests under ASan + UBSan =="
build_and_test build/asan -DCMAKE_BUILD_TYPE=Debug -DBRELVANE_SANITIZE=ON
echo "== short fuzz runs (clang, libFuzzer + ASan + UBSan) =="
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DBRELVANE_FUZZ=ON -DBRELVANE_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" >/dev/null
cmake --build build/fuzz -j"$jobs" --target fuzz_frames fuzz_frames_drawn fuzz_scenario
bash fuzz/run.sh build/fuzz 25
echo "== the web build on a fresh Debian 13 root (tools/fresh-debian.sh trixie --web) =="
# Debian 13's emscripten and pkg-config are not this machine's: the web build
# once broke there alone. Six to eleven minutes: the root and its libraries
# are built cold.
bash tools/fresh-debian.sh trixie --web
