#!/usr/bin/env bash
# Whole-process timings of `talomir-cli analyze PHRASE --out DIR` against sox doing a comparable job
# (`sox PHRASE out.wav reverse highpass 1000 1q lowpass 300 1q norm`) on read speech of 10 s, 60 s,
# 10 min and 1 h (espeak-ng, joined with sox). The two commands run in turn, each run into the DIR of
# the run before (an existing round is replaced, as a player's second take would), on processors 0 and 1.
# Printed per length: the medians of wall, user + system and system time and of the peak memory, the
# median of the pair-by-pair wall ratio, and the tool's wall and CPU time per audio second.
#
# Usage: bash bench/analyze_vs_sox.sh [build dir] [runs per length] [seconds between runs]
# A pause between runs (the third argument, e.g. 3) measures each run as a lone one: the pages the last
# run freed are then no longer at hand (a virtual machine may have given them back to its host).
set -euo pipefail
build=${1:-build}
runs=${2:-9}
pause=${3:-0}
cli=$(realpath "$build/talomir-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0,1)

T="The old lighthouse keeper climbed the winding stairs every evening at dusk. He carried a small lamp, a flask of tea and a notebook full of weather. From the top he could see the harbour, the fishing boats and the long grey line of the coast. Some nights the fog rolled in so thickly that the beam seemed to stop a few yards from the glass. On clear nights he counted the ships and wrote their names beside the date. In the morning he walked down to the village for bread, and the children asked him about storms. He told them that the sea was never the same twice, and that this was why he loved it."
espeak-ng -s 130 -w "$work/long.wav" "$T $T"
sox "$work/long.wav" "$work/p10.wav" trim 0 10
sox "$work/long.wav" "$work/p60.wav" trim 0 60
sox "$work/p60.wav" "$work/p600.wav" repeat 9
sox "$work/p600.wav" "$work/p3600.wav" repeat 5

# One run: "wall user sys peakKiB" appended to $2.
timed() {
  local out=$1
  shift
  /usr/bin/time -f '%e %U %S %M' -a -o "$out" "${pin[@]}" "$@" >/dev/null 2>&1
}

printf '%-6s %-6s %9s %9s %9s %9s %10s %12s %12s\n' length cmd "wall s" "cpu s" "sys s" "peak MiB" \
  "tool/sox" "wall ms/s" "cpu ms/s"
for seconds in 10 60 600 3600; do
  phrase=$work/p$seconds.wav
  rm -f "$work/tool.txt" "$work/sox.txt"
  n=$runs
  [ "$seconds" -ge 3600 ] && n=$(((runs + 1) / 2))
  # One warm-up of each, not counted.
  "$cli" analyze "$phrase" --out "$work/out" >/dev/null
  sox "$phrase" "$work/sox.wav" reverse highpass 1000 1q lowpass 300 1q norm
  for ((i = 0; i < n; i++)); do
    sleep "$pause"
    timed "$work/tool.txt" "$cli" analyze "$phrase" --out "$work/out"
    sleep "$pause"
    timed "$work/sox.txt" sox "$phrase" "$work/sox.wav" reverse highpass 1000 1q lowpass 300 1q norm
  done
  python3 - "$seconds" "$work/tool.txt" "$work/sox.txt" <<'PY'
import statistics, sys
seconds = float(sys.argv[1])
def rows(path):
    return [[float(v) for v in line.split()] for line in open(path) if line.strip() and line[0].isdigit()]
tool, sox = rows(sys.argv[2]), rows(sys.argv[3])
ratio = statistics.median(t[0] / s[0] for t, s in zip(tool, sox) if s[0] > 0)
for name, r in (("tool", tool), ("sox", sox)):
    wall = statistics.median(x[0] for x in r)
    cpu = statistics.median(x[1] + x[2] for x in r)
    sys_ = statistics.median(x[2] for x in r)
    peak = statistics.median(x[3] for x in r) / 1024
    extra = (f"{ratio:10.2f} {wall / seconds * 1e3:12.3f} {cpu / seconds * 1e3:12.3f}" if name == "tool"
             else "")
    print(f"{int(seconds):<6} {name:<6} {wall:9.3f} {cpu:9.3f} {sys_:9.3f} {peak:9.1f} {extra}")
PY
done
