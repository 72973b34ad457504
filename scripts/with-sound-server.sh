#!/usr/bin/env bash
# Runs a command beside a private PulseAudio server with one null sink named "out" (2 channels,
# 44100 Hz), so playback can be recorded from "out.monitor" without touching any desktop's sound.
# Every run gets its own runtime folder, so several runs may go on at once.
#
# The command sees PULSE_SERVER (the private socket), XDG_RUNTIME_DIR and SORVEL_PULSE_PID (the
# server's process id, for tests that take the server away mid-sound). The server is ended, by its
# id, when the command returns; the command's exit status is passed on.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

runtime="$(mktemp -d "${TMPDIR:-/tmp}/sorvel-pulse.XXXXXX")"
chmod 700 "$runtime"
server_pid=""

cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Nothing of the user's own sound set-up is read or written: configuration, cookie and state all
# live in the private folder.
export XDG_RUNTIME_DIR="$runtime"
export XDG_CONFIG_HOME="$runtime/config"
export PULSE_RUNTIME_PATH="$runtime/pulse"
export PULSE_STATE_PATH="$runtime/state"
export PULSE_SERVER="unix:$runtime/pulse/native"
mkdir -p "$XDG_CONFIG_HOME" "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
chmod 700 "$PULSE_RUNTIME_PATH"

# Root is allowed a per-user server here; the warning it prints about that is expected.
pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit -n \
  --enable-memfd=no --log-target=stderr --log-level=error \
  --load="module-null-sink sink_name=out rate=44100 channels=2" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$runtime/pulse/native" \
  2> >(grep -v "not intended to be run as root" >&2) &
server_pid=$!

# The server answers within a fraction of a second; give it up to ten.
for _ in $(seq 100); do
  if pactl info >/dev/null 2>&1; then break; fi
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "$0: the sound server did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "$0: the sound server does not answer" >&2
  exit 1
fi
pactl set-default-sink out >/dev/null

export SORVEL_PULSE_PID="$server_pid"
status=0
"$@" || status=$?
exit "$status"
