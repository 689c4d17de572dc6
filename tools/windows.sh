#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Windows build a player unpacks and runs:
#   bash tools/windows.sh
# gives build/windows/brelvane-shooter-VERSION-windows-x64.zip, one folder
# holding brelvane-shooter.exe (64-bit, statically linked: it needs only
# Windows' own DLLs), DejaVuSans-Bold.ttf beside it, README.txt with the
# keys, LICENSE.txt and licences\ (SDL2, SDL2_ttf, FreeType, HarfBuzz,
# DejaVu, the mingw-w64 runtime, GCC's runtime libraries).
#
# Installs mingw-w64 and Wine with apt where missing (Wine for the tests
# that run the .exe, tests/e2e/wine_test.py), builds the four libraries
# from Debian's sources once (tools/port-libs.sh windows, cached outside the
# clone) and cross-builds the game alone: tests and tools stay native, but
# for the port's own checks, brelvane-windows-port-test.exe beside the zip.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh packages g++-mingw-w64-x86-64-posix wine wine64 fonts-dejavu-core
prefix=$(bash tools/port-libs.sh windows)
licences=$(dirname "$prefix")/licences

version=$(sed -n 's/^project(brelvane_shooter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=brelvane-shooter-$version-windows-x64
out=build/windows
game=$out/game

# A build configured against other libraries (an older cache entry) starts
# afresh: CMake would keep what pkg-config told it then.
if ! grep -qxF "CMAKE_FIND_ROOT_PATH:UNINITIALIZED=$prefix" "$game/CMakeCache.txt" 2>/dev/null; then
  rm -rf "$game"
fi
# Only the cross-built libraries: none of this machine's own.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
cmake -S . -B "$game" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release -DBRELVANE_TESTS=OFF \
  ${BRELVANE_WERROR:+-DBRELVANE_WERROR=$BRELVANE_WERROR} >/dev/null
cmake --build "$game" -j"${BRELVANE_JOBS:-$(nproc)}" --target brelvane-shooter brelvane-windows-port-test
# The port's own checks, for the Wine test: beside the zip, never in it.
cp "$game/brelvane-windows-port-test.exe" "$out/"

# The folder as the player unpacks it. Text files with Windows line ends,
# which every Windows editor shows right.
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/licences"
x86_64-w64-mingw32-strip -o "$stage/brelvane-shooter.exe" "$game/brelvane-shooter.exe"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$stage/"
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
sed "s/@VERSION@/$version/" packaging/windows/README.txt | sed 's/\r*$/\r/' >"$stage/README.txt"
crlf LICENSE "$stage/LICENSE.txt"
crlf "$licences/libsdl2.copyright" "$stage/licences/SDL2.txt"
crlf "$licences/libsdl2-ttf.copyright" "$stage/licences/SDL2_ttf.txt"
crlf "$licences/freetype.copyright" "$stage/licences/FreeType.txt"
crlf "$licences/harfbuzz.copyright" "$stage/licences/HarfBuzz.txt"
crlf /usr/share/doc/fonts-dejavu-core/copyright "$stage/licences/DejaVu.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licences/mingw-w64.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/GCC-runtime.txt"

# The same bytes from the same sources: every file dated by the last commit.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
find "$stage" -exec touch -h -d "@$stamp" {} +
(cd "$out" && find "$name" -type f | LC_ALL=C sort >"$name.files" &&
  cmake -E tar cf "$name.zip" --format=zip --mtime="$(date -u -d "@$stamp" '+%Y-%m-%d %H:%M:%S UTC')" \
    --files-from="$name.files" &&
  rm "$name.files")
echo "made $out/$name.zip ($(stat -c %s "$out/$name.zip") bytes)"
