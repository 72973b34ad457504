#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages Sorvel needs to build, run and test. Does nothing when all of them
# are present; otherwise installs non-interactively, waiting for the apt lock.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ make pkg-config clang libclang-rt-dev qt6-base-dev libpulse-dev libcli11-dev
  # run: Qt's Japanese button texts, the Gothic and serif faces, the sound server client libraries
  qt6-translations-l10n fonts-ipafont-gothic fonts-liberation2 libpulse0
  # test: frameworks, private sound servers (PulseAudio; PipeWire with its session manager, its
  # pulse server and a session bus), the stream-restore database reader, a virtual display,
  # independent WAV readers
  libgtest-dev libbenchmark-dev pulseaudio pulseaudio-utils pipewire pipewire-bin pipewire-pulse
  wireplumber dbus-daemon dbus-session-bus-common tdb-tools xvfb xauth x11-utils xdotool
  imagemagick sox sndfile-programs python3 python3-numpy desktop-file-utils
  # test: a Japanese locale compiled on the spot, and the C library's Japanese system messages
  locales libc-l10n
  # test: the window under a real Wayland compositor, natively and through XWayland
  weston xwayland qt6-wayland
  # packaging: the Debian package's library dependencies and build flags, its checkers
  dpkg-dev lintian appstream
  # other architectures: an arm64 cross compiler, GoogleTest's source to build for it, qemu to run it
  g++-aarch64-linux-gnu googletest qemu-user-static
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
export DEBIAN_FRONTEND=noninteractive
APT=("${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
"${APT[@]}" update -q || true
"${APT[@]}" install -y -q --no-install-recommends "${missing[@]}"
