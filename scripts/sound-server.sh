#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts or stops the private sound server of one test run, inside the environment that
# with-sound-server.sh sets up (XDG_RUNTIME_DIR, XDG_CONFIG_HOME, XDG_STATE_HOME, PULSE_SERVER).
# Tests call it to take the server away and bring it back on the same socket, as a restart,
# a crash or logging out and in would.
#
#   sound-server.sh start   starts the server and returns once "out" is the default sink
#   sound-server.sh stop    ends every process of the server by its id and waits for them to go
#   sound-server.sh pid     prints the id of the process that speaks the pulse protocol
#
# SORVEL_SOUND_SERVER chooses the server: pulseaudio (the default) or pipewire (pipewire,
# wireplumber and pipewire-pulse; the session bus they expect must already be running).
set -euo pipefail

kind="${SORVEL_SOUND_SERVER:-pulseaudio}"
: "${XDG_RUNTIME_DIR:?run inside with-sound-server.sh}"
state="$XDG_RUNTIME_DIR/sorvel-sound-server"
pids="$state/pids"  # one "name pid" line per process, in start order
log="$state/server.log"

# A process that has ended but not been reaped (its parent may be an init that never reaps)
# counts as gone: it holds no socket any more.
alive() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  [ "${stat%% *}" != Z ]
}

# The server is what the tests record: on a machine busy with builds it must not be the process
# that waits for the CPU. Where real-time scheduling is allowed (root with CAP_SYS_NICE, which a
# container may withhold), it gets a low real-time priority, below its audio threads' own.
if chrt --fifo 5 true 2>/dev/null; then
  priority=(chrt --fifo 5)
else
  priority=()
fi

launch() {
  local name=$1
  shift
  "${priority[@]}" "$@" </dev/null >>"$log" 2>&1 &
  echo "$name $!" >>"$pids"
}

fail() {
  echo "sound-server.sh: $*" >&2
  tail -n 20 "$log" >&2 || true
  stop
  exit 1
}

# Waits up to ten seconds for a command to succeed while the server's processes stay up.
await() {
  local what=$1
  shift
  for _ in $(seq 200); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    while read -r name pid; do
      alive "$pid" || fail "$name ended while waiting for $what"
    done <"$pids"
    sleep 0.05
  done
  fail "no $what after ten seconds"
}

default_sink_is_out() {
  [ "$(pactl get-default-sink 2>/dev/null)" = out ]
}

start_pulseaudio() {
  mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  chmod 700 "$PULSE_RUNTIME_PATH"
  # norewinds: a stream joining the sink while it already plays (the recorder's silence keeps it
  # playing) would otherwise lose its first milliseconds from the monitor.
  launch pulseaudio pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit \
    -n --enable-memfd=no --log-target=stderr --log-level=error \
    --load="module-null-sink sink_name=out rate=44100 channels=2 norewinds=1" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=${PULSE_SERVER#unix:}" \
    --load="module-stream-restore restore_device=false"
  await "answer from pulseaudio" pactl info
  pactl set-default-sink out
}

start_pipewire() {
  launch pipewire pipewire
  await "pipewire socket" test -S "$XDG_RUNTIME_DIR/pipewire-0"
  launch wireplumber wireplumber
  launch pipewire-pulse pipewire-pulse
  await "answer from pipewire-pulse" pactl info
  # The sink is made by pipewire itself (see with-sound-server.sh); the default is wireplumber's
  # choice, remembered in the state folder across restarts.
  await "sink out" sh -c 'pactl list short sinks | grep -q "^[0-9]*[[:space:]]out[[:space:]]"'
  await "wireplumber" pactl set-default-sink out
  await "out as the default sink" default_sink_is_out
}

start() {
  mkdir -p "$state"
  if [ -s "$pids" ]; then stop; fi
  : >"$pids"
  case "$kind" in
    pulseaudio) start_pulseaudio ;;
    pipewire) start_pipewire ;;
    *)
      echo "sound-server.sh: unknown SORVEL_SOUND_SERVER '$kind' (pulseaudio or pipewire)" >&2
      exit 2
      ;;
  esac
}

stop() {
  [ -f "$pids" ] || return 0
  local listed=() name pid
  while read -r name pid; do listed=("$pid" "${listed[@]}"); done <"$pids"
  # Clients first, the graph last, the way a session ends.
  for pid in "${listed[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${listed[@]}"; do
    for _ in $(seq 100); do
      alive "$pid" || break
      sleep 0.05
    done
    if alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
  : >"$pids"
}

pulse_pid() {
  local name pid
  while read -r name pid; do
    case "$name" in pulseaudio | pipewire-pulse) echo "$pid" ;; esac
  done <"$pids"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  pid) pulse_pid ;;
  *)
    echo "usage: $0 start|stop|pid" >&2
    exit 2
    ;;
esac
