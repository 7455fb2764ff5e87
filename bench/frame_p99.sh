#!/usr/bin/env bash
# p99 frame times of the game beside a bare loop, in one run: under Xvfb with Mesa's software renderer
# (llvmpipe), a 540 x 960 window, pinned to two processors. Each program runs with the frame-time shim
# preloaded (bench/shim/FrameTimes.cpp: the busy time of every presented frame, sleeps left out), and the
# game is driven by key presses (xdotool) with the file microphone:
#   - live drawing: a take of TAKE seconds recorded at the first step (Space, Space), then the frames of the
#     processing after it stops (their slowest is printed too);
#   - playback of a piece: Enter at the second step, the marker running across the piece, three times;
#   - the final view with 40 pieces: a 60-s original from a file, each piece imitated (Space, Space), put
#     together (Enter) and the result played (Enter) with the marker moving over the 40 pieces' strip.
# bench_bare_window (bench/bare_window.cpp) runs between them, as long as each; its p99 is the yardstick.
# Prints each p99 in ms, the bare loop's, and their ratios (goal: at most 1.5).
# Usage: bash bench/frame_p99.sh [build dir] [game binary]   (env: CPUS=0,1 TAKE=20 SHOTS=dir)
set -euo pipefail
if [ -z "${FRAME_P99_INNER:-}" ]; then
    FRAME_P99_INNER=1 exec xvfb-run -a -s "-screen 0 1080x1920x24" bash "$0" "$@"
fi
build=$(realpath "${1:-build}")
game=$(realpath "${2:-$build/talomir}")
bare=$build/bench/bench_bare_window
shim=$build/bench/libtalomir_frame_times.so
take=${TAKE:-20}
pin=(taskset -c "${CPUS:-0,1}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home LIBGL_ALWAYS_SOFTWARE=1 XDG_PICTURES_DIR=$work/pictures
mkdir -p "$HOME" "$XDG_PICTURES_DIR"
# The runs time the game, not its first-run guide: the store marks it seen.
export TALOMIR_PREFS_DIR=$work/prefs
mkdir -p "$TALOMIR_PREFS_DIR" && echo '{"Guide_Seen": 1}' >"$TALOMIR_PREFS_DIR/prefs.json"
espeak-ng -w "$work/phrase.wav" "hello there my good friend"
sox "$work/phrase.wav" "$work/long.wav" pad 0 0.4 repeat 40 trim 0 60

now() { date +%s.%N; }
key() { xdotool key "$1"; }
shot() {
    if [ -n "${SHOTS:-}" ]; then
        key F12
        sleep 1
        mkdir -p "$SHOTS"
        for f in "$XDG_PICTURES_DIR"/*.png; do [ -e "$f" ] && mv "$f" "$SHOTS/$1.png"; done
    fi
}
# Starts a program with the shim; its frame lines go to $1.
start() {
    local log=$1
    shift
    TALOMIR_FRAME_TIMES=$log LD_PRELOAD=$shim "${pin[@]}" "$@" >>"$work/out.log" 2>&1 &
    pid=$!
}
stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
# Busy times (ms) of the frames of file $1 presented between the wall times $2 and $3: "p99 count max".
stats() {
    awk -v a="$2" -v b="$3" '$1 >= a && $1 <= b { print $2 / 1000 }' "$1" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) { print "0 0 0"; exit }
               i = int(NR * 0.99 + 0.999); if (i > NR) i = NR; printf "%.2f %d %.2f\n", v[i], NR, v[NR] }'
}
bare_for() {
    start "$work/bare.log" "$bare" --window 540x960
    sleep 2
    local a b
    a=$(now)
    sleep "$1"
    b=$(now)
    stop
    echo "$a $b" >>"$work/bare.windows"
}

# Live drawing, then the pieces' playback.
start "$work/live.log" "$game" --window 540x960 --mic-file "$work/phrase.wav"
sleep 8
key space
live0=$(now)
sleep "$take"
shot live
live1=$(now)
key space
sleep 4
after1=$(now)
play=()
for _ in 1 2 3; do
    key Return
    sleep 0.1
    a=$(now)
    sleep 1.2
    play+=("$a $(now)")
    sleep 1.5
done
shot piece
stop
bare_for "$take"

# The final view of a round of 40 pieces.
start "$work/final.log" "$game" --window 540x960 --mic-file "$work/phrase.wav" --original "$work/long.wav"
sleep 10
for _ in $(seq 40); do
    key space
    sleep 1.0
    key space
    sleep 1.0
done
sleep 2
key Return
sleep 3
key Return
sleep 1
final0=$(now)
sleep 12
final1=$(now)
shot final
stop
bare_for 12

bare_all() {
    while read -r a b; do awk -v a="$a" -v b="$b" '$1 >= a && $1 <= b' "$work/bare.log"; done <"$work/bare.windows"
}
bare_all >"$work/bare.frames"
read -r bp bn bm < <(stats "$work/bare.frames" 0 1e12)
report() {
    local name=$1 p n m
    read -r p n m < <(stats "$2" "$3" "$4")
    printf "%-34s p99 %7.2f ms  (%5d frames, slowest %7.2f ms)  ratio to the bare loop %.2f\n" "$name" "$p" "$n" "$m" \
        "$(awk -v p="$p" -v b="$bp" 'BEGIN { print (b > 0 ? p / b : 0) }')"
}
printf "%-34s p99 %7.2f ms  (%5d frames, slowest %7.2f ms)\n" "bare loop" "$bp" "$bn" "$bm"
report "live drawing (${take}-s take)" "$work/live.log" "$live0" "$live1"
report "after the take stops (4 s)" "$work/live.log" "$live1" "$after1"
: >"$work/play.frames"
for w in "${play[@]}"; do
    read -r a b <<<"$w"
    awk -v a="$a" -v b="$b" '$1 >= a && $1 <= b' "$work/live.log" >>"$work/play.frames"
done
report "playback of a piece" "$work/play.frames" 0 1e12
report "final view, 40 pieces, playing" "$work/final.log" "$final0" "$final1"
