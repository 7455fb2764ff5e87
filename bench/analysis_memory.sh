#!/usr/bin/env bash
# Peak memory of talomir-cli reading the largest analysis.json it accepts (64 MiB), whole processes:
# `solve` (the slice records) and `score --picture` (the records with the envelope, drawn). Four shapes
# of record: real slices all through, one long envelope, and a large member of no use to the tool made of
# small arrays or of numbers. The bound is 4 times the file's size plus 64 MiB.
# Usage: bash bench/analysis_memory.sh [build dir]; exits 1 when a run goes over the bound.
#
# 2027-01-02, peak MB (bound 320), reading the whole record as a tree before / as a stream now:
#   slices   solve 354 / 124, picture 363 / 133      envelope solve 1379 / 70, picture 1421 / 79
#   nested   solve 1859 / 196, picture 1890 / 206    numbers  solve 1379 / 70, picture 1389 / 80
# (nested: nlohmann's lexer keeps the text of a run of brackets until the next number or string.)
set -euo pipefail
build=${1:-build}
cli=$(realpath "$build/talomir-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size=$((64 << 20))
bound_kb=$(((4 * size + (64 << 20)) / 1024))

sox -n -r 22050 -c 1 -b 16 "$work/tone.wav" synth 1.5 sine 300 tremolo 3 90
# A round folder: original.wav, one slice and its solve, and an analysis.json of `size` bytes at most.
make_round() {
  local dir=$work/$1 shape=$1
  mkdir -p "$dir"
  cp "$work/tone.wav" "$dir/original.wav"
  cp "$work/tone.wav" "$dir/slice_00.wav"
  cp "$work/tone.wav" "$dir/solve_00.wav"
  python3 - "$dir/analysis.json" "$shape" "$size" <<'PY'
import sys
path, shape, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
slice_ = ('{"sliceFrom":0,"sliceTo":22050,"sliceCenter":11025,"sliceID":10,"pauseRight":0,'
          '"startSample":0,"endSample":22050,"lengthSample":22050,"startSegment":0,"endSegment":10,'
          '"lengthSegment":10,"leftClippedSamples":0,"rightClippedSamples":0,"srcSamplesLength":22050}')
head = '{"error":null,"threshold":0.01,'
tail = '"slices":[' + slice_ + ']}'
room = size - len(head) - len(tail) - 64
if shape == 'slices':
    n = (size - 64) // (len(slice_) + 1)
    text = head + '"envelope":[0.5],"slices":[' + ','.join([slice_] * n) + ']}'
elif shape == 'envelope':
    text = head + '"envelope":[' + ','.join(['0'] * (room // 2)) + '],' + tail
elif shape == 'nested':
    text = head + '"notes":[' + ','.join(['[]'] * (room // 3)) + '],' + tail
else:  # numbers
    text = head + '"notes":[' + ','.join(['0'] * (room // 2)) + '],' + tail
assert len(text) <= size, len(text)
open(path, 'w').write(text)
PY
}

printf '%-10s %-16s %10s %10s %s\n' record command "peak (MB)" "bound" ""
for shape in slices envelope nested numbers; do
  make_round "$shape"
  dir=$work/$shape
  for command in solve picture; do
    if [ "$command" = solve ]; then
      args=(solve "$dir" 0 "$work/tone.wav")
    else
      args=(score "$dir" --picture "$work/$shape.png")
    fi
    /usr/bin/time -f '%M' -o "$work/rss" "$cli" "${args[@]}" >/dev/null 2>"$work/err" || {
      echo "$shape $command failed: $(cat "$work/err")" >&2
      exit 1
    }
    peak_kb=$(tail -1 "$work/rss")
    verdict=ok
    [ "$peak_kb" -le "$bound_kb" ] || verdict="OVER THE BOUND"
    printf '%-10s %-16s %10d %10d %s\n' "$shape" "$command" $((peak_kb / 1024)) $((bound_kb / 1024)) "$verdict"
    [ "$verdict" = ok ] || status=1
  done
done
exit ${status:-0}
