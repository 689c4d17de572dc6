#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package the way Debian builds it, in a clean copy of the
# last commit (uncommitted changes are not in it), and checks it:
#   - dpkg-buildpackage -us -uc -b, after dpkg-checkbuilddeps;
#   - lintian -I --pedantic on the .changes (and so on each .deb): any tag
#     down to the pedantic ones fails the check;
#   - appstreamcli validate --no-net on the packaged metainfo and
#     desktop-file-validate on the packaged desktop entry;
#   - the package's Depends names no image library (the game links none).
#   bash tools/package-check.sh [--install]
# The package is left in build/package/. With --install (as root) it is also
# installed with apt-get (dpkg -i plus its dependencies), and the command of
# its installed menu entry is started under a private Xvfb, which must show
# the window's icon and quit on Escape.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
install=no
case "${1:-}" in
  "") ;;
  --install) install=yes ;;
  *) echo "usage: $0 [--install]" >&2; exit 2 ;;
esac

if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "package-check: note: uncommitted changes are not in the package (it is built from HEAD)" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/brelvane-shooter"
git archive HEAD | tar -x -C "$work/brelvane-shooter"
cd "$work/brelvane-shooter"

if ! dpkg-checkbuilddeps 2>"$work/builddeps"; then
  cat "$work/builddeps" >&2
  echo "package-check: install the build dependencies first: apt-get build-dep ./ (as root)," \
    "or bash tools/deps.sh test" >&2
  exit 1
fi
echo "dpkg-buildpackage -us -uc -b (log: build/package/build.log)"
mkdir -p "$root/build/package"
if ! dpkg-buildpackage -us -uc -b -j"$(nproc)" >"$root/build/package/build.log" 2>&1; then
  tail -n 30 "$root/build/package/build.log" >&2
  echo "package-check: dpkg-buildpackage failed" >&2
  exit 1
fi
cd "$work"
version=$(dpkg-parsechangelog -l brelvane-shooter/debian/changelog -S Version)
arch=$(dpkg --print-architecture)
deb=brelvane-shooter_${version}_${arch}.deb
changes=brelvane-shooter_${version}_${arch}.changes
cp ./*.deb "$changes" "$root/build/package/"

failed=no
# Lintian says on stderr that it would rather not run as root; tags go to stdout.
lintian -I --pedantic "$changes" >"$work/lintian" 2>"$work/lintian.err" || true
if [[ -s $work/lintian ]]; then
  cat "$work/lintian" >&2
  echo "package-check: lintian -I --pedantic found $(grep -cE '^[EWIPX]: ' "$work/lintian") tags" >&2
  failed=yes
else
  echo "lintian -I --pedantic $changes: no tags (errors 0, warnings 0, info 0, pedantic 0)"
fi
if grep -v 'running with root privileges is not recommended' "$work/lintian.err" | grep -q .; then
  cat "$work/lintian.err" >&2
  echo "package-check: lintian could not check the package" >&2
  failed=yes
fi

dpkg-deb -x "$deb" "$work/tree"
app=org.brelvane_shooter.BrelvaneShooter
if appstreamcli validate --no-net "$work/tree/usr/share/metainfo/$app.metainfo.xml" >"$work/as" 2>&1; then
  echo "appstreamcli validate --no-net: $(tail -n 1 "$work/as")"
else
  cat "$work/as" >&2
  failed=yes
fi
if desktop-file-validate "$work/tree/usr/share/applications/$app.desktop"; then
  echo "desktop-file-validate $app.desktop: no complaints"
else
  failed=yes
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
if [[ $depends == *image* ]]; then
  echo "package-check: the package depends on an image library: $depends" >&2
  failed=yes
fi
[[ $failed == no ]] || exit 1
echo "build/package/$deb"

if [[ $install == yes ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends "$root/build/package/$deb" >/dev/null
  exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$app.desktop")
  command=$(PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games command -v "${exec_line%% *}")
  echo "installed; the menu entry runs $command"
  python3 "$root/tests/e2e/window_icon_test.py" "$command"
fi
