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
# it was. The libraries are built once per recipe and compiler into
# ${XDG_CACHE_HOME:-~/.cache}/brelvane-shooter/port-libs/, outside any clone,
# so a new clone or a second run reuses them, and the source packages are
# kept beside them (sources/), so a rebuild downloads nothing again.
#
# A cached build is used with no look-up at all, so it serves offline: the
# mirror is asked only when the cache misses. Each entry records the Debian
# versions it was built from and a digest of every file it holds; an entry
# whose files no longer match is built again. One run at a time touches a
# target's entry (a second waits, then reuses it), and one at a time the
# source lists and the downloaded sources, which the targets share.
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
sources_dir=$cache_root/sources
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
# The compiler is asked once a run.
cache_key() {
  [[ -n ${toolchain_id:-} ]] || toolchain_id=$(target_toolchain_id)
  {
    printf '%s\n' "$@"
    printf '%s\n' "$toolchain_id"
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
  local entries key uri suite comps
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
  # apt-get update says only "W:" when a list cannot be fetched, and goes on
  # with the old one: with no network, that is where it shows.
  local log=$apt_dir/update.log failed
  private_apt apt-get update >"$log" 2>&1 || die "apt-get update of the source lists failed: $(reason_in "$log")"
  failed=$(sed -n 's/^W: Failed to fetch [^ ]*  *//p' "$log" | head -n 1)
  [[ -z $failed ]] || die "cannot update the source package lists ($failed): libraries that are not cached yet need the network"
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

# The last lines of a log on stderr, ended by a newline even where the log
# is cut short in a line (as on a full disk), so that the next line is whole.
log_tail() { tail -n "$1" "$2" | sed -e '$a\' >&2; }

# The line of a tool's log that says why it failed: the system's own reason
# (a full disk, a refused permission) where the tool gives one, else its last
# line.
reason_in() {
  local reason
  reason=$(grep -m 1 -E 'No space left on device|Disk quota exceeded|Read-only file system|Permission denied|Input/output error|Cannot allocate memory' "$1" ||
    grep -v '^[[:space:]]*$' "$1" | tail -n 1)
  echo "${reason:-no reason given}"
}

# The .dsc of a package's version in the sources folder (Debian's file names
# leave the epoch out).
dsc_of() { echo "$sources_dir/${1}_${2#*:}.dsc"; }

# Downloads the source packages that the sources folder does not hold yet.
# Each is downloaded whole into a folder of its own and only then moved in,
# so the folder never holds half a download.
download_sources() {
  local i package download log reason
  mkdir -p "$sources_dir"
  for i in "${!source_packages[@]}"; do
    package=${source_packages[i]}
    [[ ! -f $(dsc_of "$package" "${versions[i]}") ]] || continue
    download=$(mktemp -d "$sources_dir/.download-XXXXXX")
    log=$download.log
    if ! (cd "$download" && private_apt apt-get source --download-only "$package=${versions[i]}") >"$log" 2>&1; then
      log_tail 20 "$log"
      reason=$(reason_in "$log")
      rm -rf "$download" "$log"
      die "apt-get source $package=${versions[i]} failed: $reason"
    fi
    mv "$download"/* "$sources_dir/"
    rm -rf "$download" "$log"
  done
}

# Unpacks each source package into a folder of its own under $1, with
# Debian's patches applied, and prints nothing; a failure shows the
# unpacker's own reason.
unpack_sources() {
  local into=$1 i package log
  mkdir -p "$into"
  for i in "${!source_packages[@]}"; do
    package=${source_packages[i]}
    log=$work/unpack-$package.log
    if ! dpkg-source -x "$(dsc_of "$package" "${versions[i]}")" "$into/$package" >"$log" 2>&1; then
      log_tail 20 "$log"
      die "unpacking $package ${versions[i]} failed: $(reason_in "$log"); the whole log is $log"
    fi
  done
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

# cmake's configure, build and install of one library into the prefix.
make_library() {
  local name=$1 src=$2 build=$3 options=()
  mapfile -t options < <(common_options "$name"; target_options "$name")
  target_configure "$src" "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "${options[@]}" &&
    cmake --build "$build" -j"$jobs" && cmake --install "$build"
}

# The same with its output in a log, whose end and reason a failure shows.
build_library() {
  local name=$1 src=$2 work=$3 log=$3/$1.log
  say "building $name ($(basename "$src"))"
  if ! make_library "$name" "$src" "$work/build-$name" >"$log" 2>&1; then
    log_tail 40 "$log"
    die "building $name failed: $(reason_in "$log"); the whole log is $log"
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

# Everything that makes the libraries, from the unpacked sources to the
# finished prefix.
build_libraries() {
  unpack_sources "$work/sources"
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig
  export PKG_CONFIG_PATH=
  build_library sdl2 "$work/sources/libsdl2" "$work"
  build_library freetype "$work/sources/freetype" "$work"
  build_library harfbuzz "$work/sources/harfbuzz" "$work"
  build_library sdl2_ttf "$work/sources/libsdl2-ttf" "$work"
  local ttf_version=${versions[3]#*:} package
  write_sdl2_ttf_pkgconfig "${ttf_version%%[+-]*}"
  # The licence texts go with the libraries, for whoever ships a build.
  mkdir -p "$built/licences"
  for package in "${source_packages[@]}"; do
    cp "$work/sources/$package/debian/copyright" "$built/licences/$package.copyright"
  done
}

# --- the cache ----------------------------------------------------------------

# The entry of this recipe and compiler that the cache holds, if any: one
# whose recorded versions give its own key. Found with no look-up, so a
# cached build is served offline; of several (older Debian versions), the
# one made last.
cached_entry() {
  local entry recorded newest=""
  for entry in "$libs_dir/$target"-*/; do
    entry=${entry%/}
    [[ -f $entry/done && -f $entry/versions ]] || continue
    mapfile -t recorded <"$entry/versions"
    [[ $entry == "$libs_dir/$target-$(cache_key "${recorded[@]}")" ]] || continue
    [[ -z $newest || $entry/done -nt $newest/done ]] && newest=$entry
  done
  echo "$newest"
}

# Whether the entry holds what it held when it was made: every file against
# the digests written then. Says which file does not, when one does not.
entry_holds() {
  [[ -f $1/done && -f $1/digests ]] || return 1
  local report
  report=$(cd "$1" && sha256sum --strict --quiet -c digests 2>&1) && return 0
  say "the cached libraries in $1 do not hold ($(head -n 1 <<<"$report")); building them again"
  return 1
}

# The versions to build: those an entry that did not hold recorded, when
# their sources are kept, so that its rebuild needs no network either;
# otherwise the newest that the mirror serves.
choose_versions() {
  local recorded=$1 line i=0
  versions=()
  if [[ -n $recorded && -f $recorded/versions ]]; then
    while read -r line; do
      [[ $line == "${source_packages[i]}_"* && -f $(dsc_of "${source_packages[i]}" "${line#*_}") ]] || break
      versions+=("${line#*_}")
      i=$((i + 1))
    done <"$recorded/versions"
    [[ ${#versions[@]} -eq ${#source_packages[@]} ]] && return 0
    versions=()
  fi
  update_source_lists
  local package version
  for package in "${source_packages[@]}"; do
    version=$(available_version "$package") || die "the mirror serves no source of $package"
    versions+=("$version")
  done
}

# A build that stops half-way leaves no entry and no sources behind, only
# the logs that say why.
leave_no_half_build() {
  [[ -f $built/done ]] && return
  rm -rf "$built"
  if [[ -n ${work:-} && -d $work ]]; then
    find "$work" -mindepth 1 -maxdepth 1 ! -name '*.log' -exec rm -rf {} +
  fi
}

toolchain_id=$(target_toolchain_id)
mkdir -p "$libs_dir"
exec 9>"$libs_dir/$target.lock"
flock 9  # one run of a target at a time; a second waits, then reuses its entry
built=$(cached_entry)
if [[ -z $built ]] || ! entry_holds "$built"; then
  # The source lists and the downloads are shared by every target.
  exec 8>"$cache_root/sources.lock"
  flock 8
  choose_versions "$built"
  download_sources
  flock -u 8
  descriptions=()
  for i in "${!source_packages[@]}"; do descriptions+=("${source_packages[i]}_${versions[i]}"); done
  key=$(cache_key "${descriptions[@]}")
  built=$libs_dir/$target-$key
  prefix=$built/prefix
  say "building for $target: ${descriptions[*]}"
  work=$libs_dir/work-$target-$key
  trap leave_no_half_build EXIT
  rm -rf "$work" "$built"
  mkdir -p "$work" "$prefix"
  build_libraries
  printf '%s\n' "${descriptions[@]}" >"$built/versions"
  (cd "$built" && find . -type f ! -name digests ! -name done -printf '%P\n' | LC_ALL=C sort |
    xargs -d '\n' sha256sum >digests)
  rm -rf "$work"
  touch "$built/done"
  say "built into $prefix"
fi
echo "$built/prefix"
