#!/usr/bin/env bash
# Configures and builds the project into BUILD_DIR (default: build).
# TALOMIR_SANITIZE=address,undefined (or thread) builds with those sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DTALOMIR_SANITIZE="${TALOMIR_SANITIZE:-}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j "$jobs" "$@"
