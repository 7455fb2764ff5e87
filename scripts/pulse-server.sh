#!/usr/bin/env bash
# A PulseAudio server of our own, for the sound-server tests and for trying the game on a sound server
# without touching the desktop's: a user-mode daemon whose socket, runtime and state folders all lie in
# DIR. Its devices:
#   speakers    a null sink, the default output; what is played there can be recorded from
#               "speakers.monitor" (parec -d speakers.monitor)
#   voice       a null sink; play speech into it (pacat -d voice) and the microphone hears it
#   microphone  the default input: the monitor of "voice", remapped (module-remap-source), so it is a
#               source of its own that can be unloaded and loaded again as a microphone is unplugged and
#               plugged back (mic-off / mic-on)
# The speakers run as a desktop's do (44.1 kHz stereo: the game's 22.05 kHz mono is converted on the
# way); "voice" and the microphone run at 22.05 kHz mono float, so a 22.05 kHz file played into them
# reaches a capture at that rate sample for sample. A silent stream into "voice" keeps the microphone
# delivering from the start, as a real one does (see start).
#
#   scripts/pulse-server.sh start DIR [OWNER_PID]  starts it, waits until it answers, and prints the
#                       environment a client needs as shell lines (eval "$(scripts/pulse-server.sh start
#                       DIR)"); with OWNER_PID it also ends when that process ends, however it ends
#   scripts/pulse-server.sh stop DIR               stops it and waits for it to be gone
#   scripts/pulse-server.sh env DIR                prints the environment only
#   scripts/pulse-server.sh mic-off DIR            unloads the microphone's module
#   scripts/pulse-server.sh mic-on DIR             loads it again (same name and description)
#
# Works as root, with no session bus and no other server: --system=no keeps it a per-user daemon, the
# clients it serves never spawn one of their own (autospawn is off in DIR/client.conf) and none of its
# modules needs D-Bus. Exit status: 0 done; 1 bad use; 2 pulseaudio is not installed; 3 it did not start
# (its log is DIR/pulse.log).
set -euo pipefail

usage() {
  echo "usage: $0 start|stop|env|mic-off|mic-on DIR [OWNER_PID]" >&2
  exit 1
}
[ $# -ge 2 ] || usage
command=$1
dir=$2
owner=${3:-}
if [ -d "$dir" ]; then dir=$(cd "$dir" && pwd); fi

mic_module=(module-remap-source source_name=microphone master=voice.monitor format=float32le rate=22050
  channels=1 source_properties=device.description=Microphone)

print_env() {
  cat <<EOF
export PULSE_SERVER='unix:$dir/run/native'
export PULSE_RUNTIME_PATH='$dir/run'
export PULSE_STATE_PATH='$dir/state'
export PULSE_CLIENTCONFIG='$dir/client.conf'
export PULSE_COOKIE='$dir/cookie'
EOF
}

# pactl against this server only.
ctl() {
  PULSE_SERVER="unix:$dir/run/native" PULSE_CLIENTCONFIG="$dir/client.conf" PULSE_COOKIE="$dir/cookie" \
    pactl "$@"
}

answers() { ctl info >/dev/null 2>&1; }

# True once the microphone gives samples (at most 30 s).
microphone_delivers() {
  local got
  got=$( (PULSE_SERVER="unix:$dir/run/native" PULSE_CLIENTCONFIG="$dir/client.conf" \
    PULSE_COOKIE="$dir/cookie" timeout 30 parec --device=microphone --latency-msec=20 --raw \
    --format=float32le --rate=22050 --channels=1 2>/dev/null || true) | head -c 8192 | wc -c)
  [ "$got" -eq 8192 ]
}

start() {
  command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; exit 2; }
  mkdir -p "$dir/run" "$dir/state" "$dir/home"
  chmod 700 "$dir" "$dir/run"
  dir=$(cd "$dir" && pwd)
  printf 'autospawn = no\n' >"$dir/client.conf"
  if [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
    echo "a server already runs in $dir" >&2
    exit 1
  fi
  # Its own home and runtime folders, no session bus, no desktop server to find or to start.
  env -u DBUS_SESSION_BUS_ADDRESS -u PULSE_SERVER -u DISPLAY \
    HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/home/.config" \
    PULSE_RUNTIME_PATH="$dir/run" PULSE_STATE_PATH="$dir/state" PULSE_CLIENTCONFIG="$dir/client.conf" \
    PULSE_COOKIE="$dir/cookie" \
    setsid pulseaudio --daemonize=no --system=no --fail=yes --exit-idle-time=-1 --disallow-exit=yes \
    --use-pid-file=no --realtime=no --high-priority=no --log-target="file:$dir/pulse.log" -n \
    --load="module-native-protocol-unix socket=$dir/run/native auth-anonymous=1" \
    --load="module-null-sink sink_name=speakers sink_properties=device.description=Speakers" \
    --load="module-null-sink sink_name=voice format=float32le rate=22050 channels=1 sink_properties=device.description=Voice" \
    --load="${mic_module[*]}" \
    </dev/null >/dev/null 2>&1 &
  local pid=$!
  echo "$pid" >"$dir/pid"
  # A busy machine may take a while to start it: wait up to 30 s for an answer.
  for _ in $(seq 300); do
    if answers; then break; fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if ! answers; then
    echo "pulseaudio did not start; its log:" >&2
    cat "$dir/pulse.log" >&2 || true
    kill "$pid" 2>/dev/null || true
    rm -f "$dir/pid"
    exit 3
  fi
  ctl set-default-sink speakers >/dev/null
  ctl set-default-source microphone >/dev/null
  # An idle null sink renders in blocks of up to 2 s, so its monitor (the microphone) would deliver its
  # first samples that late. A real microphone delivers at once and steadily: a silent stream of low
  # latency into "voice" keeps the sink's blocks short (it ends with the server).
  PULSE_SERVER="unix:$dir/run/native" PULSE_CLIENTCONFIG="$dir/client.conf" PULSE_COOKIE="$dir/cookie" \
    setsid pacat --playback --device=voice --latency-msec=10 --raw --format=float32le --rate=22050 \
    --channels=1 --client-name=keep-voice-running /dev/zero </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/keeper.pid"
  for _ in $(seq 300); do
    [ -n "$(ctl list short sink-inputs 2>/dev/null)" ] && break
    sleep 0.1
  done
  # The block the sink began before that stream came still runs out first: ready once the microphone
  # delivers.
  microphone_delivers || echo "the microphone of $dir delivers nothing yet" >&2
  if [ -n "$owner" ]; then
    # Ends the server when its owner ends (a test that crashed leaves no daemon behind).
    # shellcheck disable=SC2016 # the watcher's own arguments
    setsid bash -c 'while kill -0 "$1" 2>/dev/null && kill -0 "$2" 2>/dev/null; do sleep 1; done
                    kill "$2" "$3" 2>/dev/null' watch "$owner" "$pid" "$(cat "$dir/keeper.pid")" \
      </dev/null >/dev/null 2>&1 &
  fi
  print_env
}

stop() {
  if [ -f "$dir/keeper.pid" ]; then
    kill "$(cat "$dir/keeper.pid")" 2>/dev/null || true
    rm -f "$dir/keeper.pid"
  fi
  [ -f "$dir/pid" ] || return 0
  local pid
  pid=$(cat "$dir/pid")
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/pid"
}

case $command in
  start) start ;;
  stop) stop ;;
  env) print_env ;;
  mic-off) ctl unload-module module-remap-source ;;
  mic-on)
    ctl load-module "${mic_module[@]}" >/dev/null
    ctl set-default-source microphone
    microphone_delivers
    ;;
  *) usage ;;
esac
