#!/usr/bin/env python3
# Whole-process timing of two commands run in turn (A B A B ...): one warm-up each, then N counted runs;
# prints the medians of wall and CPU time (user + system of the process and its threads, from wait4) and
# the median of the pair-by-pair ratios A/B.
#
#   taskset -c 0,1 python3 bench/pair.py 40 CMD_A ... -- CMD_B ...
import os
import statistics
import subprocess
import sys
import time


def run(cmd):
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: " + " ".join(cmd))
    return wall, usage.ru_utime + usage.ru_stime


def main():
    n = int(sys.argv[1])
    rest = sys.argv[2:]
    split = rest.index("--")
    a, b = rest[:split], rest[split + 1:]
    run(a)
    run(b)
    ra, rb = [], []
    for _ in range(n):
        ra.append(run(a))
        rb.append(run(b))
    med = statistics.median
    print("A wall %.1f ms  B wall %.1f ms  A/B wall %.2f   A cpu %.1f ms  B cpu %.1f ms  A/B cpu %.2f" % (
        1000 * med(x[0] for x in ra), 1000 * med(x[0] for x in rb), med(x[0] / y[0] for x, y in zip(ra, rb)),
        1000 * med(x[1] for x in ra), 1000 * med(x[1] for x in rb), med(x[1] / y[1] for x, y in zip(ra, rb))))


if __name__ == "__main__":
    main()
