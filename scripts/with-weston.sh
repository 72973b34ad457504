#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command inside a private, headless Wayland compositor (weston's headless backend with the
# desktop shell, 1280x1024, CPU rendering), as a Wayland desktop session would host Sorvel.
#   scripts/with-weston.sh COMMAND [ARG...]            the command sees WAYLAND_DISPLAY
#   scripts/with-weston.sh --xwayland COMMAND [ARG...]  the command also sees the compositor's
#                                                       XWayland server as DISPLAY
# The compositor gets a private XDG_RUNTIME_DIR (mode 700) that the command shares, and is ended,
# by its id, when the command returns; the command's exit status is passed on. Set
# SORVEL_WESTON_SCALE to give the output a scale (an integer: Wayland scales outputs in whole
# steps). With SORVEL_WESTON_PROTOCOL=1 the compositor also writes every request its clients send
# to its log, $XDG_RUNTIME_DIR/weston.log (lines with "[proto]"), for the command to read.
set -euo pipefail

xwayland=0
if [ "${1:-}" = "--xwayland" ]; then
  xwayland=1
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--xwayland] COMMAND [ARG...]" >&2
  exit 2
fi

runtime="$(mktemp -d "${TMPDIR:-/tmp}/sorvel-weston.XXXXXX")"
chmod 700 "$runtime"
weston_pid=""

cleanup() {
  if [ -n "$weston_pid" ] && kill -0 "$weston_pid" 2>/dev/null; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

socket=wayland-sorvel
options=(--backend=headless-backend.so --use-pixman --width=1280 --height=1024
         --socket="$socket" --idle-time=0 --log="$runtime/weston.log")
[ -n "${SORVEL_WESTON_SCALE:-}" ] && options+=(--scale="$SORVEL_WESTON_SCALE")
[ "${SORVEL_WESTON_PROTOCOL:-0}" = 1 ] && options+=(--logger-scopes=log,proto)
[ "$xwayland" -eq 1 ] && options+=(--xwayland)

# No inherited display may leak into the compositor or the command.
unset DISPLAY WAYLAND_DISPLAY
XDG_RUNTIME_DIR="$runtime" weston "${options[@]}" >"$runtime/weston.out" 2>&1 &
weston_pid=$!

# The socket appears once the compositor accepts clients; with --xwayland its log names the X
# display once the X socket listens (XWayland itself starts on the first X client).
ready() {
  [ -S "$runtime/$socket" ] || return 1
  [ "$xwayland" -eq 0 ] || grep -q "xserver listening on display" "$runtime/weston.log"
}
for _ in $(seq 200); do
  ready && break
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "weston did not start:" >&2
    cat "$runtime/weston.out" "$runtime/weston.log" >&2 2>/dev/null || true
    exit 1
  fi
  sleep 0.05
done
if ! ready; then
  echo "weston did not come up in 10 s:" >&2
  cat "$runtime/weston.log" >&2 || true
  exit 1
fi

export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket"
if [ "$xwayland" -eq 1 ]; then
  DISPLAY="$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$runtime/weston.log" |
             head -n 1)"
  export DISPLAY
fi

status=0
"$@" || status=$?
exit "$status"
