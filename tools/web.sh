#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the game for a browser: a static folder, build/web/site/, that any
# web server can serve (index.html, the game's .js, .wasm and .data, and the
# licence texts of everything in it).
#   tools/web.sh              build the site
#   tools/web.sh --serve      build it, then serve it on 127.0.0.1 only (the
#                             address is printed once it is served;
#                             BRELVANE_WEB_PORT, 1 to 65535, default 8000,
#                             picks the port)
#   tools/web.sh --replay     also build the replay tool for node (the tests'
#                             trace comparison), in build/web
#   tools/web.sh --werror     compiler warnings are errors (the test command)
# Everything comes from Debian: emscripten, the libraries' source packages
# (tools/port-libs.sh web, built once into ~/.cache/brelvane-shooter) and the
# DejaVu font.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=no replay=OFF werror=OFF
for arg in "$@"; do
  case "$arg" in
    --serve) serve=yes ;;
    --replay) replay=ON ;;
    --werror) werror=ON ;;
    *) echo "usage: $0 [--serve] [--replay] [--werror]" >&2; exit 2 ;;
  esac
done

# The port is checked before the build, so that a wrong one costs no minute.
port=${BRELVANE_WEB_PORT:-8000}
if [[ $serve == yes ]]; then
  if [[ ! $port =~ ^[0-9]{1,5}$ ]] || ((10#$port < 1 || 10#$port > 65535)); then
    echo "web.sh: BRELVANE_WEB_PORT must be a port number from 1 to 65535, not $(printf '%q' "${port:0:40}")" >&2
    exit 2
  fi
  port=$((10#$port))
fi

packages=(emscripten cmake make pkg-config fonts-dejavu-core python3)
[[ $replay == ON ]] && packages+=(nlohmann-json3-dev)
bash tools/deps.sh packages "${packages[@]}"
prefix=$(bash tools/port-libs.sh web)

# Debian's emcc runs on the machine's node, which may be one from outside
# Debian that does not look for Debian's acorn.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# pkg-config finds only the libraries built for the web. Newer emscripten
# (Debian 13's) points PKG_CONFIG_LIBDIR at its own sysroot in its CMake
# toolchain file, so the folder is named in PKG_CONFIG_PATH too, which
# pkg-config searches first.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
build=build/web
# CMake keeps what pkg-config found: libraries rebuilt into a new prefix (a
# new Debian version, a changed recipe) need a fresh configuration.
if [[ -f $build/CMakeCache.txt && $(cat "$build/libraries" 2>/dev/null) != "$prefix" ]]; then
  rm -f "$build/CMakeCache.txt"
fi
mkdir -p "$build"
echo "$prefix" >"$build/libraries"
emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DBRELVANE_TESTS=OFF -DBRELVANE_TOOLS="$replay" -DBRELVANE_WERROR="$werror" >/dev/null
targets=(brelvane-shooter)
[[ $replay == ON ]] && targets+=(brelvane-replay)
cmake --build "$build" -j"${BRELVANE_JOBS:-$(nproc)}" --target "${targets[@]}"

site=$build/site
rm -rf "$site"
mkdir -p "$site/licences"
cp web/index.html "$site/"
cp packaging/icons/hicolor/48x48/apps/brelvane-shooter.png "$site/icon.png"
cp "$build"/brelvane-shooter.{js,wasm,data} "$site/"
cp LICENSE "$site/licences/brelvane-shooter.txt"
for library in libsdl2 libsdl2-ttf freetype harfbuzz; do
  cp "$prefix/../licences/$library.copyright" "$site/licences/$library.txt"
done
cp /usr/share/doc/fonts-dejavu-core/copyright "$site/licences/fonts-dejavu-core.txt"
# The C and C++ runtimes and the page's JavaScript glue are emscripten's.
cp /usr/share/doc/emscripten/copyright "$site/licences/emscripten.txt"
# An installable web app: its manifest and icons (the icon tool's), and the
# service worker that keeps every file of the site for offline play, in a
# cache named by the files' content hash: a new build is new bytes in sw.js,
# which is what makes a browser take the new files.
cp web/manifest.webmanifest "$site/"
for size in 192 512; do cp "packaging/icons/web/brelvane-shooter-$size.png" "$site/icon-$size.png"; done
cp packaging/icons/hicolor/scalable/apps/brelvane-shooter.svg "$site/icon.svg"
mapfile -t files < <(cd "$site" && find . -type f -printf '%P\n' | LC_ALL=C sort)
hash=$(cd "$site" && sha256sum -- "${files[@]}" | sha256sum | cut -c1-16)
list='"./"'
for file in "${files[@]}"; do list+=", \"$file\""; done
sed -e "s/@CONTENT_HASH@/$hash/" -e "s|@SITE_FILES@|$list|" web/sw.js >"$site/sw.js"
echo "web.sh: the site is in $site ($(du -sh "$site" | cut -f1))"

# The server is Python's, bound to the loopback address here rather than
# through http.server's command line, so that nothing in the port can move it
# elsewhere; the address printed is the one the socket holds, and a port in
# use is one line.
if [[ $serve == yes ]]; then
  exec python3 - "$site" "$port" <<'SERVE'
import functools, http.server, sys
site, port = sys.argv[1], int(sys.argv[2])
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=site)
try:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
except OSError as error:
    sys.exit(f"web.sh: cannot serve on 127.0.0.1:{port}: {error.strerror}")
host, port = server.server_address[:2]
print(f"web.sh: serving it at http://{host}:{port}/ (Ctrl+C stops)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
SERVE
fi
