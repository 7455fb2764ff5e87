#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game. Without a display it shows how to use the
# command-line tool instead. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
CMAKE_ARGS="-DTALOMIR_TESTS=OFF -DTALOMIR_BENCH=OFF" BUILD_DIR=${BUILD_DIR:-build-run} \
  bash scripts/build.sh
build_dir=${BUILD_DIR:-build-run}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "No display found: here is the command-line tool instead ($build_dir/talomir-cli)."
  exec "$build_dir/talomir-cli" --help
fi
exec "$build_dir/talomir" "$@"
