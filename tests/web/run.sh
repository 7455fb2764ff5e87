#!/usr/bin/env bash
# The browser round (round.js) over a built page: puppeteer-core installed with `npm ci` from this
# folder's lock file into a cache outside the checkout (reused while the lock stays the same), the fake
# microphone's speech made now with espeak-ng and sox, the screenshots and the page's console into
# BUILD_DIR/browser-round/. Called by `bash scripts/web.sh browser-test`, which builds the page first.
#
# usage: bash tests/web/run.sh [BUILD_DIR]   (default build-web)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build-web}")
[[ -f $build/talomir.wasm && -f $build/index.html ]] ||
  { echo "run.sh: no built page in $build (bash scripts/web.sh builds it)" >&2; exit 1; }

# shellcheck source=install.sh
source "$here/install.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A phrase and a second of silence; chromium loops the file as the microphone's sound.
espeak-ng -s 150 -w "$work/phrase.wav" "hello there my good friend"
sox "$work/phrase.wav" -r 48000 -c 1 -b 16 "$work/mic.wav" pad 0 1

out=$build/browser-round
rm -rf "$out"
echo "== the browser round (screenshots and the console in $out)"
NODE_PATH=$TALOMIR_WEB_NODE_MODULES timeout -k 10 900 node "$here/round.js" "$build" "$work/mic.wav" "$out"
