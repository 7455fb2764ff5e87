#!/usr/bin/env bash
# The browser build's figures beside the desktop build's, in one run:
#   - the page's download, each file gzipped (-9) as a server would send it, and the sum;
#   - navigation to the first drawn frame on loopback in headless chromium (a fresh profile each run, so
#     nothing comes from a cache), median of RUNS; beside it the desktop game's start-up to its first
#     frame and exit (--frames 1, Xvfb), median of RUNS;
#   - frame intervals (ms from one frame to the next, as each build's frame loop paces them) at
#     540 x 960 while an original of 8 s is recorded and while its first piece plays six times, p50 and
#     p99: the page under SwiftShader (WebGL2 in chromium), the desktop under Xvfb with Mesa's llvmpipe,
#     driven by xdotool's key presses (Space records, Enter plays the piece), its intervals written by
#     the game's frame log (TALOMIR_FRAME_LOG); for the page also the time its thread spends in each frame's
#     callback (the rest of an interval is the browser's: compositing, SwiftShader's raster, waiting).
# Both hear the same speech (espeak-ng), looped. Run it where nothing else is busy, e.g. under
# `taskset -c 2-14`. Usage: bash bench/web_figures.sh [desktop build dir] [web build dir]  (env: RUNS=5)
set -euo pipefail
cd "$(dirname "$0")/.."
desktop=$(realpath "${1:-build}")
web=$(realpath "${2:-build-web}")
runs=${RUNS:-5}
for f in "$desktop/talomir" "$web/talomir.wasm"; do
  [[ -e $f ]] || { echo "web_figures.sh: $f is missing (scripts/build.sh, scripts/web.sh build them)" >&2; exit 1; }
done
# shellcheck source=../tests/web/install.sh
source tests/web/install.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
espeak-ng -s 150 -w "$work/phrase.wav" "hello there my good friend"
sox "$work/phrase.wav" "$work/loop.wav" pad 0 1 repeat 20
sox "$work/phrase.wav" -r 48000 -c 1 -b 16 "$work/mic.wav" pad 0 1

echo "== the page's download, gzipped (-9)"
total=0
for f in "$web"/{index.html,talomir.js,talomir.wasm,talomir.data,talomir.worker.js,service-worker.js} \
  "$web"/{manifest.webmanifest,icon.svg,icon-192.png,icon-512.png}; do
  [[ -f $f ]] || continue
  raw=$(stat -c %s "$f")
  gz=$(gzip -9c "$f" | wc -c)
  total=$((total + gz))
  printf '  %-22s %9d bytes   gzipped %9d\n' "${f#"$web"/}" "$raw" "$gz"
done
awk -v t="$total" 'BEGIN { printf "  total gzipped          %.2f MB (%d bytes; goal at most 2 MB)\n", t / 1e6, t }'

echo "== the browser (headless chromium, SwiftShader): first frame and frame intervals"
browser=$(NODE_PATH=$TALOMIR_WEB_NODE_MODULES node tests/web/figures.js "$web" "$work/mic.wav" "$runs" | tail -1)

# The desktop game under Xvfb at 540 x 960, the same round driven by keys.
cat >"$work/desktop.sh" <<'EOF'
set -euo pipefail
game=$1 work=$2 runs=$3
export HOME=$work/home MESA_SHADER_CACHE_DISABLE=true LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy
export TALOMIR_PREFS_DIR=$work/prefs
mkdir -p "$HOME" "$TALOMIR_PREFS_DIR"
echo '{"Guide_Seen": 1}' >"$TALOMIR_PREFS_DIR/prefs.json"
times=()
for _ in $(seq "$runs"); do
  t0=$(date +%s%N)
  "$game" --window 540x960 --frames 1 --mic-file "$work/loop.wav" >/dev/null 2>&1
  times+=("$(( ($(date +%s%N) - t0) / 1000000 ))")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print "start", v[int((NR + 1) / 2)] }'
TALOMIR_FRAME_LOG=$work/desktop-frames.txt "$game" --window 540x960 --mic-file "$work/loop.wav" \
  >"$work/desktop.log" 2>&1 &
pid=$!
window=$(xdotool search --sync --name Talomir | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 3
xdotool key --window "$window" space
sleep 8
xdotool key --window "$window" space
sleep 4
for _ in 1 2 3 4 5 6; do
  xdotool key --window "$window" Return
  sleep 2.5
done
kill -TERM "$pid"
wait "$pid" || true
EOF
echo "== the desktop (Xvfb, llvmpipe): start-up and frame intervals"
desk_start=$(xvfb-run -a -s "-screen 0 1080x1920x24" bash "$work/desktop.sh" "$desktop/talomir" "$work" "$runs" |
  awk '/^start/ { print $2 }')
[[ -s $work/desktop-frames.txt ]] || { echo "web_figures.sh: the desktop game wrote no frame log" >&2; exit 1; }

# p50 and p99 (nearest rank) of one phase of the desktop's log.
desk() {
  awk -v phase="$1" '$1 == phase { print $2 }' "$work/desktop-frames.txt" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "n 0"; exit }
           i50 = int(NR * 0.50 + 0.999999); i99 = int(NR * 0.99 + 0.999999)
           printf "n %d p50 %.1f p99 %.1f", NR, v[i50], v[i99] }'
}
web_figure() {
  node -e 'const f = JSON.parse(process.argv[1])[process.argv[2]];
    console.log(`n ${f.n} p50 ${f.p50.toFixed(1)} p99 ${f.p99.toFixed(1)}`)' "$browser" "$1"
}
first=$(node -e 'const f = JSON.parse(process.argv[1]).firstFrameMs; console.log(`${Math.round(f.median)} (runs: ${f.all.join(", ")})`)' "$browser")
echo "  navigation to the first drawn frame (browser): $first ms; goal at most 3000"
echo "  start-up to the first frame and exit (desktop): $desk_start ms"
echo "  frame intervals, ms          browser (SwiftShader)          desktop (llvmpipe)"
printf '  while recording             %-30s %s\n' "$(web_figure recording)" "$(desk rec)"
printf '  while playing               %-30s %s\n' "$(web_figure playing)" "$(desk play)"
echo "  (goal: p99 at most 33 ms)"
echo "  the page thread's work in a frame (the game's frame callback), both phases: $(web_figure work)"
