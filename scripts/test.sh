#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest.
# Extra arguments go to ctest (for example -R Preferences).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cd "$build_dir"
ctest --output-on-failure --no-tests=error -j "$jobs" "$@"
