#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (build-fuzz/) and runs them.
#
#   bash scripts/fuzz.sh [TARGET] [SECONDS]    one target (or every one, one after the other) for SECONDS
#                                              each (60 by default); SECONDS 0 runs each seed once and stops
#
# Each target starts from its seeds in fuzz/corpus/TARGET/ and a few generated ones, and keeps what it
# finds in build-fuzz/corpus/TARGET/; a crash is saved as build-fuzz/crash-TARGET-* and fails the script.
# FUZZ_JOBS (default 1) runs that many processes of a target side by side; FUZZ_PARALLEL=1 runs every
# target at once (with TARGET all), each logging to build-fuzz/TARGET.log.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-fuzz}
target=${1:-all}
seconds=${2:-60}
targets=$(sed -n 's/^talomir_fuzz_target(\(.*\))$/\1/p' fuzz/CMakeLists.txt)
if [ "$target" != all ] && ! grep -qx "$target" <<<"$targets"; then
  echo "no fuzz target '$target' (targets: $(echo $targets))" >&2
  exit 1
fi

CC=clang CXX=clang++ BUILD_DIR="$build_dir" \
  CMAKE_ARGS="-DTALOMIR_FUZZ=ON -DTALOMIR_TESTS=OFF -DTALOMIR_BENCH=OFF ${CMAKE_ARGS:-}" \
  bash scripts/build.sh --target fuzz

# Seeds that are easier made than kept: small audio files of several formats.
seed_audio() {
  local dir=$1
  command -v sox >/dev/null || return 0
  sox -n -r 8000 -c 1 -b 8 "$dir/tone8k.wav" synth 0.05 sine 440 2>/dev/null || true
  sox -n -r 22050 -c 2 -b 16 "$dir/stereo.flac" synth 0.1 sine 300 2>/dev/null || true
  sox -n -r 11025 -c 1 -b 16 "$dir/tone.aiff" synth 0.05 sine 500 2>/dev/null || true
  sox -n -r 16000 -c 1 "$dir/tone.ogg" synth 0.2 sine 700 2>/dev/null || true
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0}
# A record with 60,000 arrays nested in a member before its slices (120 KB): too large to keep as a seed.
seed_deep_record() {
  local file=$1/deep-nesting.json
  [ -s "$file" ] && return 0
  { printf '{"notes":'; head -c 60000 /dev/zero | tr '\0' '['; head -c 60000 /dev/zero | tr '\0' ']'
    printf ',"error":null,"slices":[]}'; } >"$file"
}

run_target() {
  local t=$1
  local corpus="$build_dir/corpus/$t"
  mkdir -p "$corpus"
  if [ "$t" = audio_file ]; then seed_audio "$corpus"; fi
  # The analysis records take inputs as long as the deep-nesting seed, 128 KiB; the others 4 KiB.
  local max_len=4096
  case $t in
    analysis_record | picture_record)
      seed_deep_record "$corpus"
      max_len=131072
      ;;
  esac
  local flags=(-rss_limit_mb=2048 -timeout=60 -max_len="${FUZZ_MAX_LEN:-$max_len}" -close_fd_mask=3
    -artifact_prefix="$build_dir/crash-$t-")
  echo "== fuzz_$t (${seconds} s) =="
  if [ "$seconds" = 0 ]; then
    # Every seed once: what CI runs.
    "$build_dir/fuzz/fuzz_$t" "${flags[@]}" -runs=0 "$corpus" "fuzz/corpus/$t"
  else
    local jobs=()
    if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS"); fi
    "$build_dir/fuzz/fuzz_$t" "${flags[@]}" "${jobs[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      "$corpus" "fuzz/corpus/$t"
  fi
}

status=0
if [ "$target" = all ] && [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for t in $targets; do
    run_target "$t" >"$build_dir/$t.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  for t in $targets; do
    echo "== fuzz_$t: $(grep -E '^Done|^stat::number_of_executed_units' "$build_dir/$t.log" | tail -1)"
  done
  exit $status
fi
for t in $targets; do
  if [ "$target" != all ] && [ "$t" != "$target" ]; then continue; fi
  run_target "$t" || status=1
done
exit $status
