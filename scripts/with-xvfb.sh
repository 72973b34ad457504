#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on a private virtual X display: Xvfb, 1024x768 at 24 bits (SORVEL_XVFB_SCREEN
# sets another, e.g. 1600x1200x24 for scaled windows), no window manager, so a top-level window's
# client area lands exactly where the program moves it. The display number is chosen by Xvfb, so
# several runs may go on at once.
#
# The command sees DISPLAY. Xvfb is ended, by its id, when the command returns; the command's exit
# status is passed on.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

workdir="$(mktemp -d "${TMPDIR:-/tmp}/sorvel-xvfb.XXXXXX")"
xvfb_pid=""

cleanup() {
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb writes the number of the display it took to fd 3 once it accepts connections.
Xvfb -displayfd 3 -screen 0 "${SORVEL_XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$workdir/display" \
  >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!

for _ in $(seq 200); do
  [ -s "$workdir/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$workdir/display" ]; then
  echo "Xvfb gave no display number" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$workdir/display")"

status=0
"$@" || status=$?
exit "$status"
