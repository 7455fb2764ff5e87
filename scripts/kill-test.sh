#!/usr/bin/env bash
# Kills the tool (analyze --out, assemble), a writer of the preferences store and the game (its scene on
# the headless runtime saving its exports and settings) with SIGKILL at random moments, in turn, KILLS
# times (100 by default), and checks after each kill that every file under its final name is whole and
# that the next run ends cleanly and leaves no temporary file. CI runs 10 kills as a test.
#   bash scripts/kill-test.sh [KILLS]
# BUILD_DIR picks the build (build/ by default); it is built first. TALOMIR_KILL_SEED repeats a run.
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-100}
build_dir=${BUILD_DIR:-build}
bash scripts/build.sh >/dev/null
start=$(date +%s)
TALOMIR_KILLS=$kills "$build_dir/tests/test_kill" --gtest_brief=1
echo "kill test: $kills kills in $(( $(date +%s) - start )) s"
