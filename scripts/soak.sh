#!/usr/bin/env bash
# Plays ROUNDS rounds back to back on the headless runtime (500 by default) and checks after each that
# nothing was left behind; prints the resident memory over the rounds. CI runs 20 rounds as a test.
#   bash scripts/soak.sh [ROUNDS]
# BUILD_DIR picks the build (build/ by default); it is built first.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-500}
build_dir=${BUILD_DIR:-build}
bash scripts/build.sh >/dev/null
rss_file=$(mktemp)
trap 'rm -f "$rss_file"' EXIT
start=$(date +%s)
TALOMIR_SOAK_ROUNDS=$rounds TALOMIR_SOAK_RSS_FILE=$rss_file \
    "$build_dir/tests/test_recording" --gtest_filter='Soak.*' --gtest_brief=1
seconds=$(( $(date +%s) - start ))
played=$(wc -l <"$rss_file")
echo "soak: $played rounds in $seconds s"
# Resident memory: the first round, rounds 20-40, and the last 100 rounds (mean and highest).
awk -v rounds="$played" '
    function mib(b) { return sprintf("%.1f MiB", b / 1048576) }
    { rss[$1] = $2 }
    END {
        if (rounds < 1) exit
        print "resident after round 1: " mib(rss[1])
        for (r = 1; r <= rounds; r += (rounds > 10 ? int(rounds / 10) : 1)) line = line " " r ":" mib(rss[r])
        print "resident by round:" line " " rounds ":" mib(rss[rounds])
        if (rounds < 140) { print "(the 5 % comparison needs 140 rounds or more)"; exit }
        for (r = 20; r <= 40; ++r) { base += rss[r] }
        base /= 21
        top = 0
        for (r = rounds - 99; r <= rounds; ++r) { last += rss[r]; if (rss[r] > top) top = rss[r] }
        last /= 100
        printf "rounds 20-40 mean %s; last 100 rounds mean %s (%+.2f %%), highest %s (%+.2f %%)\n",
            mib(base), mib(last), (last / base - 1) * 100, mib(top), (top / base - 1) * 100
        if (top > base * 1.05) { print "soak: the last 100 rounds are more than 5 % above rounds 20-40"; exit 1 }
    }' "$rss_file"
