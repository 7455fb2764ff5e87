#!/usr/bin/env bash
# Whole-process figures of the game (farm-bench): start-up to the first frame, and the resident memory of
# a 60-s round (an original of 60 s from a file, processed and laid out, with the 61-s capture running)
# beside the same frames without one.
# Runs under SDL's offscreen driver, or with XVFB=1 in an X window under Xvfb, as on a desktop (offscreen,
# Mesa's software renderer holds about 45 MB more heap in blocks of 64 KiB made in the draws); speech
# from espeak-ng. Usage: bash bench/game_process.sh [build dir]
set -euo pipefail
if [ "${XVFB:-0}" = 1 ] && [ -z "${GAME_PROCESS_INNER:-}" ]; then
    GAME_PROCESS_INNER=1 exec xvfb-run -a -s "-screen 0 1080x1920x24" bash "$0" "$@"
fi
build=${1:-build}
game=$(realpath "$build/talomir")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home MESA_SHADER_CACHE_DISABLE=true
if [ "${XVFB:-0}" != 1 ]; then export SDL_VIDEODRIVER=offscreen; fi
mkdir -p "$HOME"
# The runs time the game, not its first-run guide: the store marks it seen.
export TALOMIR_PREFS_DIR=$work/prefs
mkdir -p "$TALOMIR_PREFS_DIR" && echo '{"Guide_Seen": 1}' >"$TALOMIR_PREFS_DIR/prefs.json"
espeak-ng -w "$work/phrase.wav" "hello there my good friend"
sox "$work/phrase.wav" "$work/long.wav" pad 0 0.4 repeat 40 trim 0 60
echo "== start-up to the first frame (the whole process: --frames 1)"
farm-bench -n 10 -- "$game" --frames 1 --mic-file "$work/phrase.wav"
echo "== a 60-s round: 300 frames with a 60-s original from a file"
farm-bench -n 3 --timeout 300 -- "$game" --frames 300 --mic-file "$work/phrase.wav" --original "$work/long.wav"
# The round's growth is its peak less this one's: the same 300 frames at the first step, with no original.
echo "== the same 300 frames with no original (the yardstick of the round's growth)"
farm-bench -n 3 --timeout 300 -- "$game" --frames 300 --mic-file "$work/phrase.wav"
