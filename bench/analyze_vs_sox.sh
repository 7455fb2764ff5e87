#!/usr/bin/env bash
# Whole-process timings of `talomir-cli analyze PHRASE --out DIR` against sox doing a comparable job
# (`sox PHRASE out.wav reverse highpass 1000 1q lowpass 300 1q norm`) on read speech of 10 s, 60 s,
# 10 min and 1 h (espeak-ng, joined with sox). The two commands run in turn, each run into the DIR of
# the run before (an existing round is replaced, as a player's second take would), on processors 0 and 1.
# Printed per length: the medians of wall, user + system and system time and of the peak memory, the
# median of the pair-by-pair wall ratio, and the tool's wall and CPU time per audio second.
#
# Usage: bash bench/analyze_vs_sox.sh [build dir] [runs per length] [seconds between runs]  (env PIN=0,1)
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
command -v taskset >/dev/null && pin=(taskset -c "${PIN:-0,1}")

T="The old lighthouse keeper climbed the winding stairs every evening at dusk. He carried a small lamp, a flask of tea and a notebook full of weather. From the top he could see the harbour, the fishing boats and the long grey line of the coast. Some nights the fog rolled in so thickly that the beam seemed to stop a few yards from the glass. On clear nights he counted the ships and wrote their names beside the date. In the morning he walked down to the village for bread, and the children asked him about storms. He told them that the sea was never the same twice, and that this was why he loved it."
espeak-ng -s 130 -w "$work/long.wav" "$T $T"
sox "$work/long.wav" "$work/p10.wav" trim 0 10
sox "$work/long.wav" "$work/p60.wav" trim 0 60
sox "$work/p60.wav" "$work/p600.wav" repeat 9
sox "$work/p600.wav" "$work/p3600.wav" repeat 5

# The runs and the figures: each run's wall time from a monotonic clock, its user and system time and
# peak memory from the kernel's accounting of the finished child (wait4).
python3 - "$cli" "$work" "$runs" "$pause" "${pin[@]}" <<'PY'
import os, statistics, subprocess, sys, time
cli, work, runs, pause, pin = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5:]

def run(argv):
    start = time.monotonic()
    child = subprocess.Popen(pin + argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_stime, usage.ru_maxrss / 1024

print(f"{'length':<6} {'cmd':<5} {'wall s':>8} {'cpu s':>8} {'sys s':>8} {'peak MiB':>9} {'tool/sox':>9} "
      f"{'wall ms/s':>10} {'cpu ms/s':>9}")
for seconds in (10, 60, 600, 3600):
    phrase = f"{work}/p{seconds}.wav"
    tool = [cli, "analyze", phrase, "--out", f"{work}/out"]
    sox = ["sox", "-V1", phrase, f"{work}/sox.wav", "reverse", "highpass", "1000", "1q", "lowpass", "300", "1q",
           "norm"]
    n = runs if seconds < 3600 else (runs + 1) // 2
    run(tool), run(sox)  # one warm-up of each, not counted
    pairs = []
    for _ in range(n):
        time.sleep(pause)
        t = run(tool)
        time.sleep(pause)
        pairs.append((t, run(sox)))
    ratio = statistics.median(t[0] / s[0] for t, s in pairs)
    for name, rows in (("tool", [t for t, _ in pairs]), ("sox", [s for _, s in pairs])):
        wall, cpu, sys_, peak = (statistics.median(r[i] for r in rows) for i in range(4))
        line = f"{seconds:<6} {name:<5} {wall:8.3f} {cpu:8.3f} {sys_:8.3f} {peak:9.1f}"
        if name == "tool":
            line += f" {ratio:9.2f} {wall / seconds * 1e3:10.3f} {cpu / seconds * 1e3:9.3f}"
        print(line, flush=True)
PY
