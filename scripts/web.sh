#!/usr/bin/env bash
# The browser build, into build-web/: the game's page (index.html, talomir.js/.wasm/.worker.js/.data, the
# manifest, the icons and the service worker) and the headless tests.
#
#   bash scripts/web.sh [TARGET...]      build (everything, or the targets named)
#   bash scripts/web.sh test [ARGS...]   build, then run the tests under node (ARGS go to ctest)
#   bash scripts/web.sh serve [PORT]     serve build-web/ on 127.0.0.1 (default port 8080) with the headers
#                                        that let the page use threads; open /index.html
#   bash scripts/web.sh browser-test     build the page, then play a whole round in headless chromium
#                                        (tests/web/run.sh; screenshots in build-web/browser-round/)
#
# The first run builds the wasm libraries from Debian's source packages (scripts/web/deps.sh) into a
# prefix under ${XDG_CACHE_HOME:-~/.cache}/talomir-web, which later runs reuse while the versions stay the
# same. Needs Debian's emscripten, dpkg-dev (apt-get source), cmake, ninja and node (the browser round
# also chromium and npm), which scripts/setup.sh installs when they are missing (with the rest of the
# desktop build's packages, whose versions the browser build takes).
# JOBS: parallel jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${1:-} == serve ]]; then
  exec python3 scripts/web/serve.py build-web "${2:-8080}"
fi
bash scripts/setup.sh
for tool in emcc dpkg-source cmake ninja node; do
  command -v "$tool" >/dev/null ||
    { echo "web.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
# shellcheck source=web/env.sh
source scripts/web/env.sh
jobs=${JOBS:-$(nproc)}

prefix=$(JOBS=$jobs bash scripts/web/deps.sh | tail -1)
export TALOMIR_WEB_PREFIX=$prefix
# A new prefix (other versions, a changed deps.sh) means a fresh configure: the cache holds the paths of
# every library found in the old one, which would go on being linked.
fresh=()
if [[ -f build-web/CMakeCache.txt ]] &&
  ! grep -qxF "TALOMIR_WEB_PREFIX:PATH=$prefix" build-web/CMakeCache.txt; then
  fresh=(--fresh)
fi
cmake --preset web "${fresh[@]}" -DTALOMIR_WEB_PREFIX="$prefix" >/dev/null

if [[ ${1:-} == browser-test ]]; then
  cmake --build build-web -j "$jobs" --target talomir
  exec bash tests/web/run.sh build-web
elif [[ ${1:-} == test ]]; then
  shift
  cmake --build build-web -j "$jobs"
  cd build-web && ctest -j "$jobs" --output-on-failure "$@"
else
  cmake --build build-web -j "$jobs" ${1:+--target "$@"}
fi
