#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the four libraries the game links (SDL2, FreeType, HarfBuzz,
# SDL2_ttf) for another platform, from Debian's own source packages, and
# prints the folder they are installed in (the only line on stdout).
#   tools/port-libs.sh web        WebAssembly, with Debian's emscripten
#   tools/port-libs.sh windows    64-bit Windows, with Debian's mingw-w64
#   tools/port-libs.sh TARGET --key SOURCE_VERSION...
#                                 only prints the cache key those source
#                                 versions (libsdl2_2.26.5+dfsg-1 ...) have
#                                 with this recipe and compiler
# What differs by platform lives in tools/port-libs/TARGET.sh; this file is
# what they share: fetching the sources, the common options, the cache.
#
# The sources come with `apt-get source` from the mirror and suites this
# machine already uses, through apt files of our own (a sources list and a
# lists folder given with -o), so the machine's apt configuration is left as
# it was. The libraries are built once per set of Debian versions, recipe and
# compiler into ${XDG_CACHE_HOME:-~/.cache}/brelvane-shooter/port-libs/, outside
# any clone, so a new clone or a second run reuses them.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
target=${1:-}
if [[ -z $target || ! -f $here/port-libs/$target.sh ]]; then
  known=$(cd "$here/port-libs" && ls -- *.sh | sed 's/\.sh$//' | paste -sd'|')
  echo "usage: $0 $known" >&2
  exit 2
fi

say() { echo "port-libs: $*" >&2; }
die() { say "$*"; exit 1; }

jobs=${BRELVANE_JOBS:-$(nproc)}
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/brelvane-shooter
apt_dir=$cache_root/apt
libs_dir=$cache_root/port-libs
source_packages=(libsdl2 freetype harfbuzz libsdl2-ttf)

# The target's file sets `target_packages` (what apt must install for it)
# and defines:
#   target_toolchain_id         one line naming the compiler, part of the key
#   target_configure SRC BUILD  cmake's configure step for the target, with
#                               the extra arguments given after BUILD
#   target_options LIBRARY      the target's own cmake options for one of
#                               sdl2, freetype, harfbuzz, sdl2_ttf (one a line)
# It may read $prefix, the folder the libraries are installed into.
# shellcheck source=/dev/null
source "$here/port-libs/$target.sh"

# The key of a build in the cache: the Debian versions, this recipe and the
# target's, and the compiler. Whatever changes what is built changes it.
cache_key() {
  {
    printf '%s\n' "$@"
    target_toolchain_id
    cat "$0" "$here/port-libs/$target".*
  } | sha256sum | cut -c1-16
}
if [[ ${2:-} == --key ]]; then
  cache_key "${@:3}"
  exit 0
fi

bash "$here/deps.sh" packages dpkg-dev cmake make pkg-config xz-utils "${target_packages[@]}" >&2

# --- the sources ------------------------------------------------------------

# The machine's Debian entries as "keyring uri suite components" lines, from
# the deb822 file that Debian 12 and 13 install and from a classic
# sources.list. Other vendors' lists are left out: only Debian's sources are
# wanted.
machine_entries() {
  local deb822=/etc/apt/sources.list.d/debian.sources classic=/etc/apt/sources.list
  if [[ -f $deb822 ]]; then
    awk '
      function flush() {
        n = 0
        if (types ~ /(^| )deb( |$)/ && enabled != "no" && uris != "") {
          n = split(uris, u, " "); m = split(suites, s, " ")
        }
        for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
          print (key == "" ? "-" : key), u[i], s[j], comps
        types = uris = suites = comps = key = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { next }  # continuation lines: an inline key, not a path
      {
        field = tolower($1); sub(/:$/, "", field); $1 = ""; sub(/^ +/, "")
        if (field == "types") types = $0
        else if (field == "uris") uris = $0
        else if (field == "suites") suites = $0
        else if (field == "components") comps = $0
        else if (field == "enabled") enabled = tolower($0)
        else if (field == "signed-by" && $0 ~ /^\//) key = $0
      }
      END { flush() }' "$deb822"
  fi
  if [[ -f $classic ]]; then
    sed -n 's/^[ \t]*deb[ \t]\+//p' "$classic" | awk '{
      key = "-"
      if ($1 ~ /^\[/) {
        opts = ""
        while ($1 !~ /\]$/) { opts = opts " " $1; $1 = ""; $0 = $0 }
        opts = opts " " $1; $1 = ""; $0 = $0
        if (match(opts, /signed-by=[^] ]+/)) key = substr(opts, RSTART + 10, RLENGTH - 10)
      }
      uri = $1; suite = $2; $1 = $2 = ""; sub(/^ +/, "")
      print key, uri, suite, $0
    }'
  fi
}

# apt with files of our own in place of the machine's: its sources list, its
# package lists, its caches and an empty dpkg status.
private_apt() {
  local command=$1; shift
  "$command" -q -o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts=- \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
    -o Dir::State::status=/dev/null -o APT::Sandbox::User="$(id -un)" "$@"
}

update_source_lists() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local entries
  entries=$(machine_entries)
  [[ -n $entries ]] || die "found no Debian entry in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list"
  while read -r key uri suite comps; do
    if [[ $key == - ]]; then
      echo "deb-src $uri $suite $comps"
    else
      echo "deb-src [signed-by=$key] $uri $suite $comps"
    fi
  done <<<"$entries" >"$apt_dir/sources.list"
  say "updating the source package lists of: $(awk '{print $2, $3}' <<<"$entries" | paste -sd, | sed 's/,/, /g')"
  private_apt apt-get update >/dev/null || die "apt-get update of the source lists failed (see above)"
}

# The versions of a source package that the lists offer, newest first.
source_versions() {
  local versions=() v i j
  mapfile -t versions < <(private_apt apt-cache showsrc --only-source "$1" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -u)
  for ((i = 0; i < ${#versions[@]}; i++)); do
    for ((j = i + 1; j < ${#versions[@]}; j++)); do
      if dpkg --compare-versions "${versions[j]}" gt "${versions[i]}"; then
        v=${versions[i]} versions[i]=${versions[j]} versions[j]=$v
      fi
    done
  done
  printf '%s\n' "${versions[@]}"
}

# The newest version of a source package whose description the mirror
# actually serves: a mirror that is being updated, or a proxy that keeps only
# some of it, can list a version before (or without) its files. Fetching the
# small .dsc alone tells.
available_version() {
  local package=$1 version probe
  probe=$(mktemp -d)
  while read -r version; do
    [[ -n $version ]] || continue
    if (cd "$probe" && private_apt apt-get source --dsc-only --download-only "$package=$version" \
          >/dev/null 2>&1); then
      rm -rf "$probe"
      echo "$version"
      return 0
    fi
    say "the mirror lists $package $version but does not serve it; trying an older one"
  done < <(source_versions "$package")
  rm -rf "$probe"
  return 1
}

fetch_sources() {
  local into=$1 i package
  for i in "${!source_packages[@]}"; do
    package=${source_packages[i]}
    mkdir -p "$into/$package"
    (cd "$into/$package" && private_apt apt-get source "$package=${versions[i]}" >/dev/null \
        2>"$into/$package.log") ||
      { cat "$into/$package.log" >&2; die "apt-get source $package=${versions[i]} failed"; }
  done
}

# The one unpacked source folder of a package.
source_folder() {
  local folder
  folder=$(find "$1/$2" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [[ -n $folder ]] || die "no unpacked source of $2"
  echo "$folder"
}

# --- the build ----------------------------------------------------------------

# Options every target shares. Static libraries only; SDL2_ttf shapes with
# HarfBuzz as Debian's native build does (without it the title's letter
# spacing differs); FreeType without the compression and PNG libraries, which
# a TrueType face never needs, and without HarfBuzz, which only its
# auto-hinter would use.
common_options() {
  case "$1" in
    sdl2) printf '%s\n' -DSDL_TEST=OFF ;;
    freetype) printf '%s\n' -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
      -DFT_DISABLE_PNG=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON ;;
    harfbuzz) printf '%s\n' -DBUILD_SHARED_LIBS=OFF -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF \
      -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
      -DHB_BUILD_TESTS=OFF ;;
    sdl2_ttf) printf '%s\n' -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF \
      -DSDL2TTF_HARFBUZZ=ON ;;
  esac
}

build_library() {
  local name=$1 src=$2 work=$3 options=()
  mapfile -t options < <(common_options "$name"; target_options "$name")
  say "building $name ($(basename "$src"))"
  local log=$work/$name.log
  if ! {
    target_configure "$src" "$work/build-$name" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "${options[@]}" &&
      cmake --build "$work/build-$name" -j"$jobs" && cmake --install "$work/build-$name"
  } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "building $name failed; the whole log is $log"
  fi
}

# SDL2_ttf writes its pkg-config file only for a shared build; the static one
# gets the file the shared build would have, so that the game finds all four
# libraries the same way (pkg-config --static names what SDL2_ttf needs).
write_sdl2_ttf_pkgconfig() {
  local version=$1
  cat >"$prefix/lib/pkgconfig/SDL2_ttf.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: SDL2_ttf
Description: TrueType font library for SDL2, static
Version: $version
Requires: sdl2
Requires.private: freetype2 harfbuzz
Libs: -L\${libdir} -lSDL2_ttf
Cflags: -I\${includedir}/SDL2
PC
}

update_source_lists
versions=()
descriptions=()
for package in "${source_packages[@]}"; do
  version=$(available_version "$package") || die "the mirror serves no source of $package"
  versions+=("$version")
  descriptions+=("${package}_$version")
done

key=$(cache_key "${descriptions[@]}")
built=$libs_dir/$target-$key
prefix=$built/prefix

mkdir -p "$libs_dir"
exec 9>"$libs_dir/$target.lock"
flock 9  # one build of a target at a time; a second run waits, then reuses it
if [[ ! -f $built/done ]]; then
  say "building for $target: ${descriptions[*]}"
  work=$libs_dir/work-$target-$key
  rm -rf "$work" "$built"
  mkdir -p "$work" "$prefix"
  fetch_sources "$work/sources"
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig
  export PKG_CONFIG_PATH=
  build_library sdl2 "$(source_folder "$work/sources" libsdl2)" "$work"
  build_library freetype "$(source_folder "$work/sources" freetype)" "$work"
  build_library harfbuzz "$(source_folder "$work/sources" harfbuzz)" "$work"
  build_library sdl2_ttf "$(source_folder "$work/sources" libsdl2-ttf)" "$work"
  ttf_version=${versions[3]#*:}
  write_sdl2_ttf_pkgconfig "${ttf_version%%[+-]*}"
  # The licence texts go with the libraries, for whoever ships a build.
  mkdir -p "$built/licences"
  for package in "${source_packages[@]}"; do
    cp "$(source_folder "$work/sources" "$package")/debian/copyright" "$built/licences/$package.copyright"
  done
  printf '%s\n' "${descriptions[@]}" >"$built/versions"
  rm -rf "$work"
  touch "$built/done"
  say "built into $prefix"
fi
echo "$prefix"
