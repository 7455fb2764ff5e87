#!/bin/sh
# Makes the speech the imitation score is measured on, into OUT (once: a later run with the same recipe
# finds OUT complete and does nothing). Two engines, four voices each (men and women), two speeds:
#   OUT/<utterance>_<voice>_<speed>.wav      the utterance as spoken, its silence at both ends trimmed
#   OUT/<utterance>_<voice>_<speed>_rev.wav  the same reversed
#   OUT/<utterance>_<voice>_normal_up.wav    reversed and shifted up 400 cents (and _down: down 400)
# All 22050 Hz mono 16-bit. Needs espeak-ng, flite and sox. Usage: make-speech-set.sh OUT
set -eu
out=$1
recipe=5
mkdir -p "$out"
exec 9>"$out.lock"
flock 9
if [ "$(cat "$out/complete" 2>/dev/null)" = "$recipe" ]; then exit 0; fi
rm -f "$out"/*.wav "$out/complete"

utterances="good_morning open_the_door seven_apples thank_you blue_river hello_there my_garden coffee_time"
# Voice name, engine, engine's voice. espeak-ng's speeds are words per minute, flite's a stretch of time.
voices="em1:espeak:en-us+m1 ef2:espeak:en-us+f2 em3:espeak:en-us+m3 ef4:espeak:en-us+f4
fkal:flite:kal16 fawb:flite:awb frms:flite:rms fslt:flite:slt"

say() { # voice-spec speed text file
  engine=$(echo "$1" | cut -d: -f2)
  voice=$(echo "$1" | cut -d: -f3)
  if [ "$engine" = espeak ]; then
    if [ "$2" = slow ]; then wpm=125; else wpm=160; fi
    espeak-ng -v "$voice" -s "$wpm" -w "$4.raw.wav" "$3"
  else
    if [ "$2" = slow ]; then stretch=1.2; else stretch=0.95; fi
    flite -voice "$voice" --setf duration_stretch="$stretch" -t "$3" -o "$4.raw.wav"
  fi
  # The silence at both ends off (anything under -50 dB), then the game's rate.
  sox "$4.raw.wav" -r 22050 -c 1 -b 16 "$4" silence 1 0.01 -50d reverse silence 1 0.01 -50d reverse
  rm -f "$4.raw.wav"
}

for u in $utterances; do
  text=$(echo "$u" | tr _ ' ')
  for v in $voices; do
    name=${v%%:*}
    for speed in slow normal; do
      base="$out/${u}_${name}_${speed}"
      (say "$v" "$speed" "$text" "$base.wav" && sox "$base.wav" "${base}_rev.wav" reverse &&
        if [ "$speed" = normal ]; then
          sox "$base.wav" "${base}_up.wav" reverse pitch 400
          sox "$base.wav" "${base}_down.wav" reverse pitch -400
        fi) &
    done
  done
  wait
done
echo "$recipe" >"$out/complete"
