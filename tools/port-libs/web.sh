# SPDX-License-Identifier: MIT
# tools/port-libs.sh web: the libraries as WebAssembly, built with Debian's
# emscripten (sourced by port-libs.sh, which documents what this file sets).

target_packages=(emscripten)

# Debian's emcc runs on the machine's node and needs Debian's acorn, which a
# node from elsewhere does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

target_toolchain_id() { emcc --version | head -n 1; }

# Emscripten's toolchain file confines CMake's searches to its own sysroot,
# so the libraries built before are found only when the prefix is named.
target_configure() {
  local src=$1 build=$2; shift 2
  emcmake cmake -S "$src" -B "$build" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@"
}

# The page runs on one thread: SDL without threads, and HarfBuzz not told of
# emscripten's pthreads, which would compile it for shared memory (it then
# guards its caches with std::mutex, a no-op without threads).
target_options() {
  case "$1" in
    sdl2) printf '%s\n' -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_THREADS=OFF ;;
    harfbuzz) printf '%s\n' -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON ;;
  esac
}
