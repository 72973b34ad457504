#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Screenshots of both windows at display scales 1, 1.5 and 2 (QT_SCALE_FACTOR) on a private virtual
# display, the preview in stereo so both curves show:
#   OUT/main-<scale>x.png  OUT/preview-<scale>x.png
# Usage: scripts/hidpi-screenshots.sh [PROGRAM [OUT]]
#   (defaults build/release/app/sorvel, built by run.sh, and build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."

program="${1:-build/release/app/sorvel}"
out="${2:-build/screenshots}"
if [ ! -x "$program" ]; then
  echo "no program at $program; build it first" >&2
  exit 1
fi
if [ -z "${SORVEL_ON_XVFB:-}" ]; then
  # Twice the windows' extent at scale 2 (down to the preview's bottom at 604 logical pixels) needs
  # more than the default screen.
  exec env SORVEL_ON_XVFB=1 SORVEL_XVFB_SCREEN=1600x1280x24 scripts/with-xvfb.sh "$0" "$program" "$out"
fi
mkdir -p "$out"

# Clicks the point (x, y) of the main window's client area, given in logical pixels.
click() {
  xdotool mousemove "$(awk -v s="$scale" -v v="$((207 + $1))" 'BEGIN { printf "%d", v * s }')" \
    "$(awk -v s="$scale" -v v="$((128 + $2))" 'BEGIN { printf "%d", v * s }')" click 1 mousemove 0 0
}

pid=""
trap '[ -n "$pid" ] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }' EXIT
for scale in 1 1.5 2; do
  QT_SCALE_FACTOR="$scale" "$program" &
  pid=$!
  main="$(timeout 20 xdotool search --sync --onlyvisible --name '^Sorvel Ver0\.8$' | head -n 1)"
  sleep 0.5  # let the first paint reach the screen
  import -window "$main" "$out/main-${scale}x.png"
  click 269 27  # "ステレオ": GroupBox1 at 190, 5, the button at 69, 14 in it, 61 x 17
  click 240 100  # "波形表示" (Button8) at 210, 90, 61 x 21
  graph="$(timeout 20 xdotool search --sync --onlyvisible --name '^SorvelGraph$' | head -n 1)"
  sleep 0.5
  import -window "$graph" "$out/preview-${scale}x.png"
  echo "scale $scale: main $(identify -format '%wx%h' "$out/main-${scale}x.png")," \
    "preview $(identify -format '%wx%h' "$out/preview-${scale}x.png")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
done
echo "wrote $out/main-{1,1.5,2}x.png and $out/preview-{1,1.5,2}x.png"
