#!/usr/bin/env python3
# Two builds' Google Benchmark programs run in turn (A B A B ...), N rounds: for every benchmark the
# median of its real time per iteration in each, and the median of the round-by-round ratios A/B.
#
#   taskset -c 12,13 python3 bench/pair_bench.py 5 BUILD_A/bench/bench_display BUILD_B/bench/bench_display [ARGS...]
import json
import statistics
import subprocess
import sys


def run(program, args):
    out = subprocess.run([program, "--benchmark_format=json", *args], check=True, capture_output=True, text=True)
    return {b["name"]: b["real_time"] for b in json.loads(out.stdout)["benchmarks"] if b.get("run_type") != "aggregate"}


def main():
    n, a, b, args = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
    ra, rb = [], []
    for _ in range(n):
        ra.append(run(a, args))
        rb.append(run(b, args))
    med = statistics.median
    for name in ra[0]:
        xa = [r[name] for r in ra]
        xb = [r[name] for r in rb]
        print("%-58s A %8.2f  B %8.2f  A/B %.2f" % (name, med(xa), med(xb), med(x / y for x, y in zip(xa, xb))))


if __name__ == "__main__":
    main()
