#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command beside a private sound server with one null sink named "out" (2 channels,
# 44100 Hz), so playback can be recorded from "out.monitor" without touching any desktop's sound.
# Every run gets its own runtime folder, so several runs may go on at once.
#
# SORVEL_SOUND_SERVER chooses the server: "pulseaudio" (the default) or "pipewire" (pipewire,
# wireplumber and pipewire-pulse, beside a private session bus, with the graph held at 44100 Hz so
# what the sink hears is the image bit for bit).
#
# The command sees PULSE_SERVER (the private socket), XDG_RUNTIME_DIR, SORVEL_SOUND_SERVER,
# SORVEL_PULSE_PID (the process speaking the pulse protocol, for tests that take the server away
# mid-sound) and SORVEL_SOUND_SERVER_CONTROL (scripts/sound-server.sh, to stop the server and start
# it again on the same socket). Every process is ended, by its id, when the command returns; the
# command's exit status is passed on.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

export SORVEL_SOUND_SERVER="${SORVEL_SOUND_SERVER:-pulseaudio}"
control="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sound-server.sh"
runtime="$(mktemp -d "${TMPDIR:-/tmp}/sorvel-sound.XXXXXX")"
chmod 700 "$runtime"
bus_pid=""

cleanup() {
  XDG_RUNTIME_DIR="$runtime" "$control" stop || true
  if [ -n "$bus_pid" ]; then
    kill "$bus_pid" 2>/dev/null || true
    wait "$bus_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Nothing of the user's own sound set-up is read or written: configuration, cookie and state all
# live in the private folder.
export XDG_RUNTIME_DIR="$runtime"
export XDG_CONFIG_HOME="$runtime/config"
export XDG_STATE_HOME="$runtime/state"
export PULSE_RUNTIME_PATH="$runtime/pulse"
export PULSE_STATE_PATH="$runtime/state/pulse"
export PULSE_SERVER="unix:$runtime/pulse/native"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_STATE_HOME"

if [ "$SORVEL_SOUND_SERVER" = pipewire ]; then
  # The graph runs at the sink's rate only, so nothing is resampled on the way to the monitor,
  # and the sink is part of the graph's own configuration, so it is back after every restart.
  # The graph's cycle is fixed and long (186 ms): on a machine busy with builds a shorter one
  # misses its deadline now and then, and the sink then hears a cycle of silence in the middle of
  # a stream, whoever plays it (seen with paplay and the player alike at 1024 and 2048 frames).
  # SORVEL_PIPEWIRE_QUANTUM sets another, e.g. PipeWire's usual 1024 for timing measurements.
  quantum="${SORVEL_PIPEWIRE_QUANTUM:-8192}"
  mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
  cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/sorvel-test.conf" <<EOF
context.properties = {
  default.clock.rate = 44100
  default.clock.allowed-rates = [ 44100 ]
  default.clock.quantum = $quantum
  default.clock.min-quantum = $quantum
  default.clock.max-quantum = $quantum
}
context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = "out"
      node.description = "out"
      media.class = "Audio/Sink"
      audio.position = [ FL FR ]
      audio.rate = 44100
      monitor.channel-volumes = true
    }
  }
]
EOF
  # Only the null sink: no sound cards, cameras or Bluetooth of the machine are opened.
  mkdir -p "$XDG_CONFIG_HOME/wireplumber/main.lua.d" "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
  cat >"$XDG_CONFIG_HOME/wireplumber/main.lua.d/51-sorvel-test.lua" <<'EOF'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
EOF
  echo "bluez_monitor.enabled = false" \
    >"$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/51-sorvel-test.lua"

  export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
  dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
    </dev/null >/dev/null 2>&1 &
  bus_pid=$!
  for _ in $(seq 100); do
    [ -S "$runtime/bus" ] && break
    sleep 0.05
  done
fi

"$control" start
export SORVEL_PULSE_PID
SORVEL_PULSE_PID="$("$control" pid)"
export SORVEL_SOUND_SERVER_CONTROL="$control"

status=0
"$@" || status=$?
exit "$status"
