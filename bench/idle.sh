#!/usr/bin/env bash
# Whole-process figures of the game beside a bare SDL + GL ES 3 window (bench_bare_window, built with the
# benchmarks), under Xvfb with Mesa's software renderer, a 540 x 960 window, on processors 0 and 1:
#   - idle CPU at the first step: the share of one core used over IDLE seconds after SETTLE seconds of
#     start-up (the phrase in the file microphone heard out, the first notices faded);
#   - resident memory at rest: VmRSS of each process at the end of that idle window (and its peak, VmHWM);
#   - start-up to the first frame and exit (--frames 1), RUNS pairs run in turn: the median wall times
#     and the median of the pairs' ratios.
# Mesa's shader cache is off (every start compiles its shaders, as a first start does) unless SHADER_CACHE=1:
# then it is on in the script's own HOME and warmed by the first run, as on a player's second start.
# Usage: bash bench/idle.sh [build dir] [game binary]   (env: IDLE=10 SETTLE=12 RUNS=9 SHADER_CACHE=0 AUDIO=
# PIN=0,1: the processors)
set -euo pipefail
if [ -z "${IDLE_SH_INNER:-}" ]; then
    IDLE_SH_INNER=1 exec xvfb-run -a -s "-screen 0 1080x1920x24" bash "$0" "$@"
fi
build=$(realpath "${1:-build}")
game=$(realpath "${2:-$build/talomir}")
bare=$build/bench/bench_bare_window
idle=${IDLE:-10} settle=${SETTLE:-12} runs=${RUNS:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home LIBGL_ALWAYS_SOFTWARE=1
# Audio as the machine has it (here: no device, the game says so once and goes on); AUDIO=dummy gives SDL's
# dummy device, whose close at exit waits for its thread's sleep of one buffer or more.
if [ -n "${AUDIO:-}" ]; then export SDL_AUDIODRIVER=$AUDIO; fi
if [ "${SHADER_CACHE:-0}" = 1 ]; then unset MESA_SHADER_CACHE_DISABLE; else export MESA_SHADER_CACHE_DISABLE=true; fi
mkdir -p "$HOME"
# The first step is measured idle, without the first-run guide over it: the store marks it seen.
export TALOMIR_PREFS_DIR=$work/prefs
mkdir -p "$TALOMIR_PREFS_DIR" && echo '{"Guide_Seen": 1}' >"$TALOMIR_PREFS_DIR/prefs.json"
espeak-ng -w "$work/phrase.wav" "hello there my good friend"
pin=(taskset -c "${PIN:-0,1}")
ticks=$(getconf CLK_TCK)

# CPU seconds (user + system, all threads) of a running process.
cpu_of() { awk -v t="$ticks" '{ printf "%.4f", ($14 + $15) / t }' "/proc/$1/stat"; }

# Share of one core (%) a command uses over $idle seconds once $settle seconds have passed.
idle_share() {
    local name=$1
    shift
    "${pin[@]}" "$@" >"$work/out.log" 2>&1 &
    local pid=$!
    sleep "$settle"
    local a b
    a=$(cpu_of "$pid")
    sleep "$idle"
    b=$(cpu_of "$pid")
    awk '/^VmRSS|^VmHWM/ { printf "%s %.1f ", $1, $2 / 1024 }' "/proc/$pid/status" >"$work/rss.$name"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v s="$idle" 'BEGIN { printf "%.2f", (b - a) / s * 100 }'
}

# Wall milliseconds of one run of a command.
wall_ms() {
    local t0 t1
    t0=$(date +%s%N)
    "${pin[@]}" "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000 ))
}

echo "== idle CPU at the first step, % of one core over ${idle} s (after ${settle} s)"
g=$(idle_share game "$game" --window 540x960 --mic-file "$work/phrase.wav")
b=$(idle_share bare "$bare" --window 540x960)
echo "game $g %   bare window $b %   ratio $(awk -v g="$g" -v b="$b" 'BEGIN { printf "%.2f", (b > 0 ? g / b : 0) }')"
echo "== resident memory at rest (end of the idle window), MiB"
gr=$(awk '{ print $2 }' "$work/rss.game") br=$(awk '{ print $2 }' "$work/rss.bare")
echo "game $(cat "$work/rss.game")  bare window $(cat "$work/rss.bare")  ratio (VmRSS) $(
    awk -v g="$gr" -v b="$br" 'BEGIN { printf "%.2f", g / b }')"
echo "== start-up to the first frame and exit (--frames 1), $runs pairs in turn"
"${pin[@]}" "$game" --window 540x960 --frames 1 --mic-file "$work/phrase.wav" >/dev/null 2>&1  # warm caches
# The two in turn, game then bare window, $runs pairs: on a shared machine each pair sees about the same
# load, so the median of the pairs' ratios is steadier than the ratio of the two medians.
for _ in $(seq "$runs"); do
    echo "$(wall_ms "$game" --window 540x960 --frames 1 --mic-file "$work/phrase.wav") $(
        wall_ms "$bare" --window 540x960 --frames 1)"
done >"$work/pairs"
awk '{ g[NR] = $1 / 1000; b[NR] = $2 / 1000; r[NR] = $1 / $2 }
     function median(a, n,   i, j, t) {
         for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
         return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
     }
     END { printf "game %.1f ms   bare window %.1f ms   ratio of the medians %.2f   median of the pair ratios %.2f\n",
                  median(g, NR), median(b, NR), median(g, NR) / median(b, NR), median(r, NR) }' "$work/pairs"
