# SPDX-License-Identifier: MIT
# tools/port-libs.sh windows: the libraries for 64-bit Windows, built with
# Debian's mingw-w64 (sourced by port-libs.sh, which documents what this
# file sets).

target_packages=(g++-mingw-w64-x86-64-posix)

windows_toolchain=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/cmake/mingw-w64-x86_64.cmake

target_toolchain_id() {
  x86_64-w64-mingw32-g++-posix --version | head -n 1
  cat "$windows_toolchain"
}

target_configure() {
  local src=$1 build=$2; shift 2
  cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" "$@"
}

# Static libraries only, so that the game's .exe needs no DLL beside it.
# SDL2main comes with SDL2 on Windows: it turns the command line into
# UTF-8 and calls the game's main.
target_options() {
  case "$1" in
    sdl2) printf '%s\n' -DSDL_SHARED=OFF -DSDL_STATIC=ON ;;
  esac
}
