#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on a private virtual X display: Xvfb, 1024x768 at 24 bits (SORVEL_XVFB_SCREEN
# sets another, e.g. 1600x1280x24 for scaled windows), no window manager, so a top-level window's
# client area lands exactly where the program moves it. The display number is chosen by Xvfb, so
# several runs may go on at once.
#   scripts/with-xvfb.sh COMMAND [ARG...]
#   scripts/with-xvfb.sh --window-manager COMMAND [ARG...]   the same with a window manager (jwm,
#                                                            bare: no menus, no panel) framing and
#                                                            placing the windows, as on a desktop
#
# The command sees DISPLAY. Xvfb (and the window manager) are ended, by their ids, when the command
# returns; the command's exit status is passed on.
set -euo pipefail

window_manager=0
if [ "${1:-}" = "--window-manager" ]; then
  window_manager=1
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [--window-manager] COMMAND [ARG...]" >&2
  exit 2
fi

workdir="$(mktemp -d "${TMPDIR:-/tmp}/sorvel-xvfb.XXXXXX")"
xvfb_pid=""
wm_pid=""

cleanup() {
  if [ -n "$wm_pid" ] && kill -0 "$wm_pid" 2>/dev/null; then
    kill "$wm_pid" 2>/dev/null || true
    wait "$wm_pid" 2>/dev/null || true
  fi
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

if [ "$window_manager" -eq 1 ]; then
  printf '<?xml version="1.0"?>\n<JWM></JWM>\n' >"$workdir/jwmrc"
  jwm -f "$workdir/jwmrc" >"$workdir/wm.log" 2>&1 &
  wm_pid=$!
  # The manager announces itself on the root window once it manages windows.
  for _ in $(seq 200); do
    case "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" in *"window id"*) break ;; esac
    if ! kill -0 "$wm_pid" 2>/dev/null; then
      echo "the window manager did not start:" >&2
      cat "$workdir/wm.log" >&2
      exit 1
    fi
    sleep 0.05
  done
fi

status=0
"$@" || status=$?
exit "$status"
