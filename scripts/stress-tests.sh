#!/usr/bin/env bash
# Runs the test suite RUNS times (10 by default) while stress-ng keeps every processor busy, and reports
# each failure with the run it happened in; exits 1 when any test failed in any run.
#   bash scripts/stress-tests.sh [RUNS] [CTEST ARGUMENTS...]
#   bash scripts/stress-tests.sh 10 -L "e2e|gl|recording|outreach"
# The arguments after RUNS go to ctest (-L LABELS to take some areas only, -R NAMES, -E ...); the labels are
# the test folders' names (app, audio, cli, display, display_gl, dsp, e2e, kill, lab, lab_gl, outreach,
# platform, recording, render, render_gl, storage, ui, uisdl, util: `ctest --print-labels` lists them).
# BUILD_DIR picks the build (build/ by default; it is built first), JOBS ctest's parallel tests (the number of
# processors by default), STRESS_WORKERS stress-ng's busy workers (the number of processors by default).
# The output of a run with failures is kept in BUILD_DIR/stress-logs/run-N.log.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    runs=$1
    shift
fi
if [ "$runs" -lt 1 ]; then
    echo "stress-tests: RUNS must be at least 1" >&2
    exit 2
fi
if ! command -v stress-ng >/dev/null; then
    echo "stress-tests: stress-ng is not installed (bash scripts/setup.sh installs it)" >&2
    exit 2
fi
build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
workers=${STRESS_WORKERS:-$(nproc)}

bash scripts/build.sh >/dev/null
logs="$build_dir/stress-logs"
rm -rf "$logs"
mkdir -p "$logs"

# The load: one busy worker per processor, for as long as the runs take (ended at exit, however it comes).
stress-ng --cpu "$workers" --quiet &
stress_pid=$!
stop_stress() {
    kill "$stress_pid" 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
}
trap stop_stress EXIT
trap 'exit 130' INT TERM

failures=()
for run in $(seq 1 "$runs"); do
    log="$logs/run-$run.log"
    start=$(date +%s)
    status=0
    (cd "$build_dir" && ctest --no-tests=error -j "$jobs" --output-on-failure "$@") >"$log" 2>&1 || status=$?
    seconds=$(($(date +%s) - start))
    # ctest lists the failed tests after this line as "  NNN - Name (Failed)" (a case of a parameterised
    # suite with "  # GetParam() = ..." after its name).
    mapfile -t failed < <(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log" |
        sed 's/  # GetParam().*//')
    summary=$(grep -E '^[0-9]+% tests passed' "$log" || true)
    if [ "$status" -ne 0 ] && [ ${#failed[@]} -eq 0 ]; then
        failed=("(ctest exited $status: $(tail -n 1 "$log"))")
    fi
    echo "run $run/$runs: ${summary:-no summary} in $seconds s"
    for name in "${failed[@]}"; do
        echo "  FAILED in run $run: $name"
        failures+=("run $run: $name")
    done
    if [ ${#failed[@]} -eq 0 ]; then rm -f "$log"; fi
done

if [ ${#failures[@]} -gt 0 ]; then
    echo "stress-tests: ${#failures[@]} failure(s) in $runs run(s) (logs in $logs):"
    printf '  %s\n' "${failures[@]}"
    exit 1
fi
echo "stress-tests: no failure in $runs run(s)"
