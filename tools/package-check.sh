#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package the way Debian builds it, in a clean copy of the
# last commit (uncommitted changes are not in it), and checks it:
#   - dpkg-buildpackage -us -uc -S (the source package), then -b (the
#     binary package, whose build runs the headless unit and scenario
#     tests), after dpkg-checkbuilddeps; then the README's nocheck build
#     as it is written there;
#   - tools/lint-package.sh: lintian -I --pedantic on the source and the
#     binary .changes, appstreamcli and desktop-file-validate on what the
#     package installs, and no image library in its Depends.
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

# The README's build of the game alone, run as it is written there (with the
# job count added), so that a command that does not work cannot be documented:
# it must build the package without configuring a test, and docs/packaging.md
# must give the same command.
run_documented_nocheck_build() {
  local tree=$1 command log=$root/build/package/build-nocheck.log
  command=$(sed -n '/^```sh$/,/^```$/{/^DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage /p}' "$tree/README.md")
  if [[ -z $command || $command == *$'\n'* ]]; then
    echo "package-check: the README gives no one nocheck build in a sh block" >&2
    return 1
  fi
  if ! grep -qF "\`$command\`" "$tree/docs/packaging.md"; then
    echo "package-check: docs/packaging.md does not give the README's nocheck build, $command" >&2
    return 1
  fi
  echo "$command (the README's; log: build/package/${log##*/})"
  if ! (cd "$tree" && bash -c "$command -j$(nproc)") >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "package-check: the README's nocheck build failed: $command" >&2
    return 1
  fi
  if ! grep -q -- '-DBRELVANE_TESTS=OFF' "$log"; then
    echo "package-check: the README's nocheck build configured the tests: $command" >&2
    return 1
  fi
}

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
mkdir -p "$root/build/package"
rm -f "$root/build/package/"brelvane-shooter*
for kind in S b; do
  log=$root/build/package/build-$kind.log
  echo "dpkg-buildpackage -us -uc -$kind (log: build/package/${log##*/})"
  if ! dpkg-buildpackage -us -uc -"$kind" -j"$(nproc)" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "package-check: dpkg-buildpackage -$kind failed" >&2
    exit 1
  fi
done
cd "$work"
cp ./*.dsc ./*.tar.* ./*.buildinfo ./*.changes ./*.deb "$root/build/package/"
run_documented_nocheck_build "$work/brelvane-shooter"
bash "$root/tools/lint-package.sh" "$root/build/package"
version=$(dpkg-parsechangelog -l brelvane-shooter/debian/changelog -S Version)
deb=brelvane-shooter_${version}_$(dpkg --print-architecture).deb
echo "build/package/$deb"

if [[ $install == yes ]]; then
  app=org.brelvane_shooter.BrelvaneShooter
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends "$root/build/package/$deb" >/dev/null
  exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$app.desktop")
  command=$(PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games command -v "${exec_line%% *}")
  echo "installed; the menu entry runs $command"
  python3 "$root/tests/e2e/window_icon_test.py" "$command"
fi
