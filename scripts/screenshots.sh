#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts Sorvel on a private virtual display and writes screenshots of its two windows:
#   docs/main-window.png     the main window as it starts
#   docs/preview-window.png  the preview window, opened by clicking "波形表示" as a person would
#   docs/save-dialog.png     the save dialog after a Play, on a folder holding one saved tone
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
program="$(realpath "$program")"
# The save dialog opens on the program's working folder: one with a saved tone in it.
folder="$(mktemp -d "${TMPDIR:-/tmp}/sorvel-shots.XXXXXX")"
mkdir "$folder/tones"
sox -n -r 22050 -b 8 -c 1 "$folder/tones/tone-440.wav" synth 3 sine 440 vol 0.3
# The program as a Japanese desktop runs it: a ja_JP.UTF-8 locale, compiled into the scratch
# folder when the system has none, so that dates and sizes read as they do there.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  mkdir -p "$folder/locale" && localedef -i ja_JP -f UTF-8 "$folder/locale/ja_JP.UTF-8" 2>/dev/null &&
    export LOCPATH="$folder/locale"
fi
(cd "$folder/tones" && LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 exec "$program") &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$folder"' EXIT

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

# "再生" (Bt_Gen) at 210, 65 and "保存" (Button2) at 210, 115, both 61 x 21.
xdotool mousemove 447 203 click 1
sleep 1  # the build of the default tone
xdotool mousemove 447 253 click 1 mousemove 0 0
dialog="$(timeout 20 xdotool search --sync --onlyvisible --name '保存' | head -n 1)"
sleep 1  # the folder's listing
xdotool getwindowgeometry "$dialog"
import -window "$dialog" docs/save-dialog.png

echo "wrote docs/main-window.png, docs/preview-window.png and docs/save-dialog.png"
