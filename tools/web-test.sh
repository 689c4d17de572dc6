#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web build's tests, run by tools/test.sh after the native tests:
#   tools/web-test.sh NATIVE_REPLAY
#  - the replay tool built for the web, run under node on the real file
#    system, writes the native build's trace byte for byte for every scenario
#    in tests/scenarios and docs/screens (captures stay native: the web build
#    has no PNG writer);
#  - the site in Debian's chromium, headless (tests/web/browser_test.mjs):
#    the level select against NATIVE_REPLAY's capture of it (also at pixel
#    ratios 1 to 2.75, phone, tablet and wide sizes, in a collapsed iframe:
#    tests/web/sizes.mjs), the keys, 7 px
#    a frame and never more than 60 frames a second at the display's rate and
#    unbounded, hiding the page, a gamepad, Escape and Play again, a file
#    that does not load, the game's own failure line and an error in play
#    (tests/web/page.mjs), the touch controls on an emulated phone
#    (touch.mjs), the page's loading line, keys and noscript (explains.mjs),
#    offline play and installability (offline.mjs), and the pacing on a scripted clock
#    (tests/web/pacing.mjs);
#  - the site's licences: one for each library the port recipe builds.
set -euo pipefail
cd "$(dirname "$0")/.."
native_replay=${1:?usage: $0 NATIVE_REPLAY}

bash tools/web.sh --replay --werror
# npm only when the machine has none: a node from elsewhere brings its own,
# which Debian's npm would conflict with.
wanted=(chromium)
command -v npm >/dev/null 2>&1 || wanted+=(npm)
bash tools/deps.sh packages "${wanted[@]}"

work=build/web-test
rm -rf "$work/scenarios"
mkdir -p "$work/scenarios"

echo "web-test: replays under node against the native build"
# The web replay tool finds the face in the folder it runs in.
cp /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf build/web/
replay_js=$(realpath build/web/tools/brelvane-replay.js)
differ=0
for scenario in tests/scenarios/*.json docs/screens/*.json; do
  name=$(basename "$(dirname "$scenario")")-$(basename "$scenario" .json)
  native=$work/scenarios/$name.native.jsonl
  web=$work/scenarios/$name.web.jsonl
  "$native_replay" --trace "$native" "$scenario"
  (cd build/web && node --no-experimental-fetch "$replay_js" --trace "$(realpath -m "../../$web")" \
    "$(realpath "../../$scenario")")
  if cmp -s "$native" "$web"; then
    echo "ok   $scenario: $(wc -l <"$native") frames, the same trace"
  else
    echo "FAIL $scenario: the web trace differs from the native one:" >&2
    diff "$native" "$web" | head -n 10 >&2 || true
    differ=1
  fi
done
[[ $differ -eq 0 ]] || exit 1

echo "web-test: the site's licences"
# One for each library of the port recipe (tools/port-libs.sh), besides the
# game's own, the face's and emscripten's runtime, as the Wine test checks the
# zip's.
read -ra recipe_libraries <<<"$(sed -n 's/^source_packages=(\(.*\))$/\1/p' tools/port-libs.sh)"
[[ ${#recipe_libraries[@]} -gt 0 ]] || { echo "FAIL: no source_packages in tools/port-libs.sh" >&2; exit 1; }
wanted_licences=$(printf '%s.txt\n' brelvane-shooter fonts-dejavu-core emscripten "${recipe_libraries[@]}" | LC_ALL=C sort)
shipped_licences=$(ls build/web/site/licences | LC_ALL=C sort)
if [[ $shipped_licences != "$wanted_licences" ]]; then
  echo "FAIL: the site's licences/ differ from the recipe's libraries:" >&2
  diff <(echo "$wanted_licences") <(echo "$shipped_licences") >&2 || true
  exit 1
fi
echo "ok   licences/: $(echo "$wanted_licences" | paste -sd' ')"

echo "web-test: the site in headless chromium"
# The test beside its node_modules, where node looks for puppeteer-core.
cp tests/web/package.json tests/web/package-lock.json tests/web/*.mjs "$work/"
(cd "$work" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
rm -rf "$work/level-select"
"$native_replay" --captures "$work/level-select" docs/screens/level-select.json >/dev/null
node "$work/browser_test.mjs" build/web/site "$work/level-select/frame-00000.png"

echo "web-test: tools/web.sh --serve with the ports a user might give"
python3 tests/web_serve_test.py --replay --werror
