#!/usr/bin/env bash
# Starts Sorvel on a private virtual display and writes screenshots of its two windows:
#   docs/main-window.png     the main window as it starts
#   docs/preview-window.png  the preview window, opened by clicking "波形表示" as a person would
# Usage: scripts/screenshots.sh [PROGRAM]   (default build/release/app/sorvel, built by run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

program="${1:-build/release/app/sorvel}"
if [ ! -x "$program" ]; then
  echo "no program at $program; build it first" >&2
  exit 1
fi
if [ -z "${SORVEL_ON_XVFB:-}" ]; then
  exec env SORVEL_ON_XVFB=1 scripts/with-xvfb.sh "$0" "$program"
fi

mkdir -p docs
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

# Both windows place themselves; without a window manager the client areas are exactly there.
main="$(timeout 20 xdotool search --sync --onlyvisible --name '^Sorvel Ver0\.8$' | head -n 1)"
sleep 0.5  # let the first paint reach the screen
xdotool getwindowgeometry "$main"
import -window "$main" docs/main-window.png

# "波形表示" (Button8) is at 210, 90, 61 x 21 in the client area that starts at 207, 128.
xdotool mousemove 447 228 click 1 mousemove 0 0
graph="$(timeout 20 xdotool search --sync --onlyvisible --name '^SorvelGraph$' | head -n 1)"
sleep 0.5
xdotool getwindowgeometry "$graph"
import -window "$graph" docs/preview-window.png

echo "wrote docs/main-window.png and docs/preview-window.png"
