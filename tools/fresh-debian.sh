#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Proves the README's two commands on a fresh Debian root, as a new user on a
# new machine would meet them.
#
#   tools/fresh-debian.sh SUITE [REPO [REV]] [--package|--windows|--web] [--refresh] [--keep]
#
# SUITE is a Debian suite the machine's own apt mirror serves (bookworm,
# trixie). The script makes a minbase root of it with debootstrap (cached
# under /var/tmp/brelvane-fresh, every run starts from a pristine copy), adds
# git, clones the committed REV (default HEAD) of REPO (default: the
# repository this script lives in) into it and, inside a chroot, runs:
#   bash tools/play.sh   under a private Xvfb of this machine: the window must
#                        appear, and the game must exit 0 on Escape;
#   bash tools/test.sh   must pass.
# With --package it instead builds the Debian package there (apt-get
# build-dep, dpkg-buildpackage -S and -b, the latter running the tests),
# checks it with that release's lintian, appstreamcli, desktop-file-validate
# (tools/lint-package.sh) and piuparts, installs the .deb with apt-get into a
# second pristine root, starts the installed game there as above and runs
# the package's autopkgtests there (the null runner).
# With --windows it instead runs `bash tools/windows.sh` there: mingw-w64
# and Wine from apt, the libraries from Debian's source packages, and the
# zip must be made. With --web it runs `bash tools/web.sh` there: emscripten
# from apt, the libraries from Debian's source packages, and the site must be
# built.
# --refresh remakes the cached root; --keep leaves the root for a look.
# It ends with a summary (versions found, time per command, result) and exits
# non-zero when anything failed. Needs root; slow, so CI runs only
# `trixie --web` (the last step of tools/test.sh).
set -eEuo pipefail

# The whole script is one block, read before any of it runs, so that editing
# the file during a run of many minutes cannot change the run.
{
usage() {
  echo "usage: $0 SUITE [REPO [REV]] [--package|--windows|--web] [--refresh] [--keep]" >&2
  exit 2
}

suite="" repo="" rev="" mode=readme refresh=0 keep=0
for arg in "$@"; do
  case "$arg" in
    --package) mode=package ;;
    --windows) mode=windows ;;
    --web) mode=web ;;
    --refresh) refresh=1 ;;
    --keep) keep=1 ;;
    -*) usage ;;
    *) if [[ -z "$suite" ]]; then suite=$arg
       elif [[ -z "$repo" ]]; then repo=$arg
       elif [[ -z "$rev" ]]; then rev=$arg
       else usage; fi ;;
  esac
done
[[ -n "$suite" && "$suite" =~ ^[a-z]+$ ]] || usage
repo=${repo:-$(cd "$(dirname "$0")/.." && pwd)}
rev=${rev:-HEAD}

if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-debian.sh: needs root (debootstrap, chroot, mounts)" >&2
  exit 1
fi

# Every mount below lives in a mount namespace of our own, so nothing can
# stay mounted on the machine, even if this script is killed.
if [[ -z "${BRELVANE_FRESH_NS:-}" ]]; then
  BRELVANE_FRESH_NS=1 exec unshare --mount --propagation private -- "$0" "$@"
fi

say() { echo "fresh-debian[$suite]: $*"; }

# --- what this machine needs to run the check --------------------------------
host_missing=()
for tool in debootstrap:debootstrap Xvfb:xvfb xdotool:xdotool git:git; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || host_missing+=("${tool#*:}")
done
if [[ ${#host_missing[@]} -gt 0 ]]; then
  say "installing on this machine: ${host_missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${host_missing[@]}" >/dev/null
fi

# --- the machine's own Debian mirror ---------------------------------------
# The first archive (not security) URI of the configured sources, deb822 or
# one-line format.
mirror_of_machine() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] || continue
    awk 'tolower($1) == "uris:" { for (i = 2; i <= NF; i++) print $i }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$f" ]] || continue
    awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; break } }' "$f"
  done
}
mirror=$(mirror_of_machine | grep -v -- '-security' | head -n1 || true)
security_mirror=$(mirror_of_machine | grep -- '-security' | head -n1 || true)
if [[ -z "$mirror" ]]; then
  echo "fresh-debian.sh: no Debian mirror found in /etc/apt/sources.list(.d)" >&2
  exit 1
fi

# --- what to clone -------------------------------------------------------------
commit=$(git -C "$repo" rev-parse --verify --quiet "$rev^{commit}") || {
  echo "fresh-debian.sh: $repo has no commit $rev" >&2
  exit 1
}
# A bundle carries refs, so REV must name one (HEAD, a branch, a tag).
ref=$(git -C "$repo" rev-parse --symbolic-full-name "$rev" -- | head -n1)
if [[ "$ref" != refs/* ]]; then
  echo "fresh-debian.sh: REV must be HEAD, a branch or a tag, not $rev" >&2
  exit 1
fi
if [[ -n "$(git -C "$repo" status --porcelain --untracked-files=no 2>/dev/null)" && "$rev" == HEAD ]]; then
  say "note: $repo has uncommitted changes; the root gets the committed HEAD only"
fi

# --- the cached pristine root ----------------------------------------------------
cache=/var/tmp/brelvane-fresh
mkdir -p "$cache"
tarball=$cache/$suite-minbase.tar
started=$(date +%s)
exec 9>"$cache/$suite.lock"
flock 9
if [[ $refresh -eq 1 || ! -s "$tarball" || "$(cat "$tarball.mirror" 2>/dev/null)" != "$mirror" ]]; then
  say "debootstrap --variant=minbase $suite from $mirror"
  fresh=$(mktemp -d "$cache/bootstrap-$suite.XXXXXX")
  if ! debootstrap --variant=minbase "$suite" "$fresh" "$mirror" >"$fresh.log" 2>&1; then
    tail -n 30 "$fresh.log" >&2
    echo "fresh-debian.sh: debootstrap of $suite failed (log: $fresh.log)" >&2
    exit 1
  fi
  chmod 755 "$fresh"  # mktemp's 0700 would keep apt's _apt user out of /
  tar -C "$fresh" --numeric-owner -cpf "$tarball.tmp" .
  mv "$tarball.tmp" "$tarball"
  echo "$mirror" >"$tarball.mirror"
  rm -rf --one-file-system "$fresh" "$fresh.log"
fi
flock -u 9

work=$(mktemp -d "$cache/run-$suite.XXXXXX")
root=$work/root
logs=$work/logs
mkdir -p "$root" "$logs"
xvfb_pid=""

# Processes whose root is one of ours were started by this run; stop them
# before unmounting so nothing holds the mounts.
stop_root_processes() {
  local p
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/root" 2>/dev/null)" == "$work"/root* ]] && kill -KILL "${p#/proc/}" 2>/dev/null || true
  done
}

cleanup() {
  set +e
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  stop_root_processes
  sleep 0.2
  for m in $(findmnt -rn -o TARGET | grep -F "$work/root" | sort -r); do
    umount -l "$m" 2>/dev/null
  done
  if findmnt -rn -o TARGET | grep -qF "$work/root"; then
    echo "fresh-debian.sh: something is still mounted under $work; not removing it" >&2
  elif [[ $keep -eq 1 ]]; then
    say "roots kept in $work"
  else
    rm -rf --one-file-system "$work"/root*
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
trap 'echo "fresh-debian.sh: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR

# A pristine root in DIR (always inside this run's directory): the cached
# minbase, one apt source (only the main component of the suite, from the
# machine's mirror), and its own /proc, /sys and /dev.
prepare_root() {  # dir
  local dir=$1
  [[ "$dir" == "$work"/root* ]] || { echo "fresh-debian.sh: refusing root $dir" >&2; exit 1; }
  mkdir -p "$dir"
  tar -C "$dir" --numeric-owner -xpf "$tarball"
  chmod 755 "$dir"
  rm -f "$dir/etc/apt/sources.list"
  cat >"$dir/etc/apt/sources.list.d/debian.sources" <<SOURCES
Types: deb
URIs: $mirror
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  # The web and Windows builds fetch source packages, whose fixed versions a
  # release's main suite may list before a mirror serves them; an installed
  # system also lists the security suite, as this root then does.
  if [[ $mode == web || $mode == windows ]] && [[ -n $security_mirror ]]; then
    cat >>"$dir/etc/apt/sources.list.d/debian.sources" <<SOURCES

Types: deb
URIs: $security_mirror
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  fi
  cp /etc/resolv.conf "$dir/etc/resolv.conf"
  # No daemons start from package scripts inside a chroot.
  printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
  chmod +x "$dir/usr/sbin/policy-rc.d"
  mount -t proc proc "$dir/proc"
  mount --rbind /sys "$dir/sys"
  mount --rbind /dev "$dir/dev"
}
prepare_root "$root"
bootstrap_seconds=$(($(date +%s) - started))

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive "$@"
}

results=()
failed=0
record() {  # name status seconds detail
  results+=("$(printf '  %-26s %-5s %6s s  %s' "$1" "$2" "$3" "$4")")
  [[ "$2" == pass ]] || failed=1
}

show_tail() {
  echo "---- last lines of $1 ----"
  tail -n 40 "$1"
  echo "----"
}

# --- git, and the clone -----------------------------------------------------------
t0=$(date +%s)
if in_root bash -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends git' \
     >"$logs/git.log" 2>&1 &&
   git -C "$repo" bundle create "$root/root/brelvane.bundle" "$ref" >>"$logs/git.log" 2>&1 &&
   in_root bash -c "git clone -q -c advice.detachedHead=false /root/brelvane.bundle /root/brelvane &&
                    git -C /root/brelvane checkout -q --detach $commit" >>"$logs/git.log" 2>&1; then
  record "git + clone" pass $(($(date +%s) - t0)) "commit ${commit:0:12}"
else
  record "git + clone" FAIL $(($(date +%s) - t0)) "see $logs/git.log"
  show_tail "$logs/git.log"
fi
rm -f "$root/root/brelvane.bundle"

# Runs a command in the clone, its output in a log; the last lines on failure.
run_logged() {  # log command...
  local log=$1; shift
  in_root bash -c "cd /root/brelvane 2>/dev/null || cd /root; $*" >"$log" 2>&1
}

# A command that must bring up the game's window: on a private Xvfb of this
# machine (the root gets no X server of its own), Escape through xdotool, and
# exit status 0.
window_check() {  # name log command
  local name=$1 log=$2 command=$3 t0 xwork display pid window="" waited status
  t0=$(date +%s)
  xwork=$work/x
  mkdir -p "$xwork"
  rm -f "$xwork/display"
  exec 3>"$xwork/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$xwork/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [[ -s "$xwork/display" ]] && break; sleep 0.05; done
  if [[ ! -s "$xwork/display" ]]; then
    record "$name" FAIL $(($(date +%s) - t0)) "Xvfb did not start"
    return
  fi
  display=$(head -n1 "$xwork/display")
  # Clients find the server by its abstract socket; the socket file too, for
  # any that look in /tmp/.X11-unix.
  mkdir -p "$root/tmp/.X11-unix"
  touch "$root/tmp/.X11-unix/X$display"
  mount --bind "/tmp/.X11-unix/X$display" "$root/tmp/.X11-unix/X$display"

  in_root bash -c "cd /root/brelvane 2>/dev/null || cd /root; DISPLAY=:$display exec $command" \
    >"$log" 2>&1 &
  pid=$!
  # Installing and building may come first: allow them twenty minutes.
  for ((waited = 0; waited < 2400; waited++)); do
    window=$(DISPLAY=:$display xdotool search --onlyvisible --name '^Brelvane Shooter$' 2>/dev/null \
               | head -n1 || true)
    [[ -n "$window" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  local to_window=$(($(date +%s) - t0))
  if [[ -z "$window" ]]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null && status=0 || status=$?
    record "$name" FAIL "$to_window" "no window (exit $status)"
    show_tail "$log"
  else
    sleep 1  # a few frames on screen
    DISPLAY=:$display xdotool windowfocus "$window" key Escape
    local esc_ms=$(date +%s%N)
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null || true
      record "$name" FAIL "$to_window" "window up; still running 10 s after Escape"
    else
      wait "$pid" && status=0 || status=$?
      local quit_ms=$((($(date +%s%N) - esc_ms) / 1000000))
      if [[ $status -eq 0 ]]; then
        record "$name" pass "$to_window" "to the window; exit 0 ${quit_ms} ms after Escape"
      else
        record "$name" FAIL "$to_window" "exit $status after Escape"
        show_tail "$log"
      fi
    fi
  fi
  umount "$root/tmp/.X11-unix/X$display"
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

readme_test() {
  local t0
  t0=$(date +%s)
  if run_logged "$logs/test.log" "bash tools/test.sh"; then
    record "test.sh" pass $(($(date +%s) - t0)) ""
  else
    record "test.sh" FAIL $(($(date +%s) - t0)) "see $logs/test.log"
    grep -E '(error|Error|FAILED|Failed|\*\*\*)' "$logs/test.log" | head -n 30 || true
    show_tail "$logs/test.log"
  fi
}

# Runs named steps in the root, each "name|command" logged to name.log; stops
# at the first that fails.
steps() {
  local step t0 name log
  for step in "$@"; do
    t0=$(date +%s)
    name=${step%%|*}
    log=$logs/${name// /-}.log
    if run_logged "$log" "${step#*|}"; then
      record "$name" pass $(($(date +%s) - t0)) ""
    else
      record "$name" FAIL $(($(date +%s) - t0)) "see $log"
      show_tail "$log"
      return 1
    fi
  done
}

# The Debian package, built as a packager builds it, from its Build-Depends
# alone: the source package, then the binary package, whose build runs the
# unit and scenario tests. Then, with this release's own tools: lintian,
# appstreamcli and desktop-file-validate (tools/lint-package.sh) and
# piuparts in the build root; in a second pristine root, where its Depends
# alone must bring what the game needs, the installed game started as above
# and the package's autopkgtests (debian/tests) with the null runner.
package_steps() {
  local deb dsc build_root=$root
  if [[ ! -d "$root/root/brelvane/debian" ]]; then
    record "package" FAIL 0 "no debian/ directory at ${commit:0:12}"
    return
  fi
  steps "build-dep|apt-get build-dep -y ./" \
        "dpkg-buildpackage -S|dpkg-buildpackage -us -uc -S" \
        "dpkg-buildpackage -b|dpkg-buildpackage -us -uc -b" || return 0
  mkdir "$root/root/package"
  mv "$root/root/"brelvane-shooter*.{dsc,tar.xz,buildinfo,changes,deb} "$root/root/package/"
  deb=$(cd "$root/root/package" && ls brelvane-shooter_*.deb)
  dsc=$(cd "$root/root/package" && ls brelvane-shooter_*.dsc)
  summarise_tests "$logs/dpkg-buildpackage--b.log"

  steps "lint tools|apt-get install -y -qq --no-install-recommends lintian appstream \
           desktop-file-utils >/dev/null" &&
    steps "lint-package|bash tools/lint-package.sh /root/package" &&
    grep -E 'accepted|no tags|Validation|no complaints' "$logs/lint-package.log" || true

  # piuparts starts from the same pristine minbase as every root here
  # (gzipped: Debian 12's piuparts reads no other tarball).
  gzip -1 -c "$tarball" >"$root/root/minbase.tgz"
  steps "piuparts|apt-get install -y -qq --no-install-recommends piuparts >/dev/null &&
           piuparts --basetgz=/root/minbase.tgz --mirror='$mirror main' --distribution=$suite \
             --no-upgrade-test /root/package/$deb" &&
    grep -E '(PASS|FAIL|ERROR):' "$logs/piuparts.log" | tail -n 3 || true
  rm -f "$root/root/minbase.tgz"

  root=$work/root-install
  prepare_root "$root"
  cp -r "$build_root/root/package" "$root/root/"
  steps "install in a new root|cd /root && apt-get update -qq && apt-get install -y ./package/$deb" ||
    return 0
  window_check "installed game" "$logs/installed-game.log" /usr/games/brelvane-shooter
  steps "autopkgtest|cd /root && apt-get install -y -qq --no-install-recommends autopkgtest dpkg-dev \
           >/dev/null && autopkgtest --output-dir=/root/autopkgtest ./package/$deb ./package/$dsc \
           -- null" || true
  sed -n '/@@@ summary/,$p' "$logs/autopkgtest.log"
  root=$build_root
}

# The test count and time of ctest's run in a build log.
summarise_tests() {  # log
  grep -E 'tests passed|Total Test time' "$1" || true
}

if [[ $failed -eq 0 ]]; then
  if [[ $mode == package ]]; then
    package_steps
  elif [[ $mode == windows ]]; then
    steps "windows.sh|BRELVANE_JOBS=${BRELVANE_JOBS:-$(nproc)} bash tools/windows.sh &&
                      ls -l build/windows/*.zip" || true
  elif [[ $mode == web ]]; then
    steps "web.sh|BRELVANE_JOBS=${BRELVANE_JOBS:-$(nproc)} bash tools/web.sh && ls -l build/web/site" ||
      true
  else
    window_check "play.sh" "$logs/play.log" "bash tools/play.sh"
    readme_test
  fi
fi

# --- summary -------------------------------------------------------------------
root=$work/root  # the versions of the root that built it
version_of() {  # package
  in_root dpkg-query -W -f='${Version}' "$1" 2>/dev/null || echo "-"
}
echo
echo "== fresh Debian root: $suite ($(cat "$root/etc/debian_version" 2>/dev/null)), $(date -u '+%Y-%m-%d %H:%M UTC') =="
echo "  mirror $mirror, commit ${commit:0:12} of $repo (${ref#refs/heads/})"
echo "  pristine root ready in ${bootstrap_seconds} s, CPUs $(nproc)"
echo "  g++ $(in_root g++ -dumpfullversion 2>/dev/null || echo -)," \
     "clang++ $(in_root clang++ -dumpversion 2>/dev/null || echo -)," \
     "cmake $(version_of cmake), SDL2 $(version_of libsdl2-dev)," \
     "SDL2_ttf $(version_of libsdl2-ttf-dev), fontconfig $(version_of fontconfig)"
if [[ $mode == windows ]]; then
  echo "  mingw-w64 g++ $(version_of g++-mingw-w64-x86-64-posix), wine $(version_of wine);" \
       "built from $({ in_root bash -c 'cat /root/.cache/brelvane-shooter/port-libs/windows-*/versions' \
                        2>/dev/null || echo nothing; } | paste -sd' ')"
fi
if [[ $mode == web ]]; then
  echo "  emscripten $(version_of emscripten), node $(in_root node --version 2>/dev/null || echo -);" \
       "built from $({ in_root bash -c 'cat /root/.cache/brelvane-shooter/port-libs/web-*/versions' \
                        2>/dev/null || echo nothing; } | paste -sd' ')"
fi
printf '%s\n' "${results[@]}"
echo "  logs: $logs"
if [[ $failed -eq 0 ]]; then
  echo "  result: PASS"
else
  echo "  result: FAIL"
fi
exit "$failed"
}
