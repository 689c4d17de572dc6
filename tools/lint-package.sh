#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a built Debian package of the game with the tools of the release it
# runs on (tools/package-check.sh here, tools/fresh-debian.sh --package in a
# fresh root of each release):
#   - lintian -I --pedantic on the source .changes (and so the .dsc) and on
#     the binary .changes (and so each .deb): any tag fails the check;
#   - appstreamcli validate --no-net on the packaged metainfo: any error,
#     warning or info fails it;
#   - desktop-file-validate on the packaged desktop entry;
#   - the package's Depends names no image library (the game links none).
# The one exception is where an older release's tool has not heard of what
# the newer one asks for (docs/packaging.md, "Two releases"): lintian's
# newer-standards-version and appstreamcli 0.16's unknown-tag for the
# <developer> element, both reported as accepted rather than hidden.
#   bash tools/lint-package.sh DIR     DIR holds the .dsc, the source and
#                                      binary .changes and the .debs
set -euo pipefail
dir=${1:?usage: $0 DIR}
cd "$dir"

shopt -s nullglob
source_changes=(./*_source.changes)
binary_changes=()
for changes in ./*.changes; do
  [[ $changes == *_source.changes ]] || binary_changes+=("$changes")
done
if [[ ${#source_changes[@]} -ne 1 || ${#binary_changes[@]} -ne 1 ]]; then
  echo "lint-package: $dir must hold one source and one binary .changes" >&2
  exit 1
fi
debs=()
for deb in ./brelvane-shooter_*.deb; do debs+=("$deb"); done
if [[ ${#debs[@]} -ne 1 ]]; then
  echo "lint-package: $dir must hold one brelvane-shooter_*.deb" >&2
  exit 1
fi
deb=${debs[0]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=no

# Splits a tool's complaints into those accepted (matching the extended
# regular expression `accepted`, empty for none) and the rest, which fail:
# sets `rejected` and `allowed` to their numbers.
judge() {  # tool report accepted
  local tool=$1 report=$2 accepted=$3 line
  rejected=0 allowed=0
  while IFS= read -r line; do
    if [[ -n $accepted && $line =~ $accepted ]]; then
      echo "$tool: accepted, an older release's view: ${line#"${line%%[! ]*}"}"
      allowed=$((allowed + 1))
    else
      echo "$line" >&2
      rejected=$((rejected + 1))
      failed=yes
    fi
  done <"$report"
}

# Lintian says on stderr that it would rather not run as root; tags go to stdout.
lintian_version=$(lintian --print-version)
for changes in "${source_changes[0]}" "${binary_changes[0]}"; do
  lintian -I --pedantic "$changes" >"$work/lintian" 2>"$work/lintian.err" || true
  if grep -v 'running with root privileges is not recommended' "$work/lintian.err" | grep -q .; then
    cat "$work/lintian.err" >&2
    echo "lint-package: lintian could not check $changes" >&2
    failed=yes
  fi
  judge lintian "$work/lintian" ': newer-standards-version '
  if [[ $rejected -eq 0 ]]; then
    echo "lintian $lintian_version -I --pedantic ${changes#./}: no tags$( ((allowed == 0)) || echo " but the accepted one(s) above")"
  else
    echo "lint-package: lintian -I --pedantic ${changes#./} found $rejected tags" >&2
  fi
done

dpkg-deb -x "$deb" "$work/tree"
app=org.brelvane_shooter.BrelvaneShooter
metainfo=$work/tree/usr/share/metainfo/$app.metainfo.xml
appstream_version=$(appstreamcli --version | sed -n 's/^AppStream version: *//p')
accepted=""
if dpkg --compare-versions "$appstream_version" lt 1.0; then
  accepted=': unknown-tag developer$'
fi
appstreamcli validate --no-net "$metainfo" >"$work/as" 2>&1 && status=0 || status=$?
grep -E '^ *[EWI]: ' "$work/as" >"$work/as.notes" || true
judge appstreamcli "$work/as.notes" "$accepted"
if [[ $status -ne 0 || $rejected -ne 0 ]]; then
  cat "$work/as" >&2
  echo "lint-package: appstreamcli $appstream_version validate --no-net: not clean" >&2
  failed=yes
else
  echo "appstreamcli $appstream_version validate --no-net: $(grep -v '^$' "$work/as" | tail -n 1)"
fi

if desktop-file-validate "$work/tree/usr/share/applications/$app.desktop"; then
  echo "desktop-file-validate $app.desktop: no complaints"
else
  failed=yes
fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
if [[ $depends == *image* ]]; then
  echo "lint-package: the package depends on an image library: $depends" >&2
  failed=yes
fi
[[ $failed == no ]]
