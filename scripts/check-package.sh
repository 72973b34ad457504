#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package (scripts/build-deb.sh) and installs it on a clean Debian 12 root made
# with debootstrap, with what it depends on and nothing it only recommends, then starts both
# programs there: sorvel-render must write the same image as the build tree's, and sorvel must open
# its window on a virtual display. Needs root, debootstrap and
# network access to the Debian mirror. Usage: scripts/check-package.sh [ROOT_DIR]
# (default /var/tmp/sorvel-root)
set -euo pipefail
cd "$(dirname "$0")/.."
root=${1:-/var/tmp/sorvel-root}
mirror=http://deb.debian.org/debian

scripts/install-deps.sh
scripts/build-deb.sh
deb=$(ls build/package/sorvel_*_amd64.deb)
echo "== package: $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

if [ ! -x "$root/usr/bin/apt-get" ]; then
  echo "== making a clean Debian 12 root in $root"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >/dev/null
fi

mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
bind() { mkdir -p "$root$1"; mount --bind "$1" "$root$1"; mounted+=("$root$1"); }
mount -t proc proc "$root/proc"; mounted+=("$root/proc")
bind /dev
bind /tmp/.X11-unix 2>/dev/null || { mkdir -p /tmp/.X11-unix; bind /tmp/.X11-unix; }
cp /etc/resolv.conf "$root/etc/resolv.conf"

echo "== installing the package on the clean root, without what it only recommends"
cp "$deb" "$root/tmp/"
chroot "$root" apt-get -q update >/dev/null
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  "/tmp/$(basename "$deb")" | tail -n 3
# Qt's X11 display plugin is libqt6gui6's; qt6-qpa-plugins (VNC and touch) is not needed.
if chroot "$root" dpkg-query -W -f='${Status}' qt6-qpa-plugins 2>/dev/null | grep -q "ok installed"; then
  echo "qt6-qpa-plugins was installed: the window's run below would not show it is not needed"
  exit 1
fi

echo "== sorvel-render on the clean root"
args=(--channels 2 --bits 16 --rate 44100 --seconds 2 --freq-l 466.16 --wave-r sawtooth)
chroot "$root" sorvel-render "${args[@]}" -o /tmp/installed.wav
build/package/cli/sorvel-render "${args[@]}" -o /tmp/built.wav
cmp "$root/tmp/installed.wav" /tmp/built.wav && echo "identical to the build tree's image"
chroot "$root" sorvel-render --version

echo "== sorvel on the clean root, under Xvfb"
Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
chroot "$root" env DISPLAY=:77 sorvel &
app=$!
for _ in $(seq 100); do
  DISPLAY=:77 xdotool search --name "Sorvel Ver0.8" >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY=:77 xdotool search --name "Sorvel Ver0.8" >/dev/null || { echo "no window"; exit 1; }
DISPLAY=:77 import -window root /tmp/package-screenshot.png
echo "window \"Sorvel Ver0.8\" is up; screenshot in /tmp/package-screenshot.png"
kill "$app"
wait "$app" 2>/dev/null || true
echo "== package OK"
