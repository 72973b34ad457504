#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages of the groups asked for, so each command pulls only what it
# needs: scripts/run.sh asks for build and run, scripts/test.sh for all of them. Does nothing when
# every package is present; otherwise installs non-interactively, waiting for the apt lock.
#
#   scripts/install-deps.sh [GROUP...]          installs the groups (all when none is named)
#   scripts/install-deps.sh --list [GROUP...]   prints their packages, one line, installs nothing
#
# Groups:
#   build    a plain build of both programs (the release preset, the Debian package's own build)
#   run      what the window needs on screen beyond its libraries: Qt's own Japanese button texts,
#            the Gothic and serif faces (the Debian package's dependencies, less the sound server a
#            desktop already runs; Qt's X11 plugin comes with its GUI library)
#   test     the test and asan presets and everything ctest starts: GoogleTest, Google Benchmark,
#            clang with its sanitizer runtimes and fuzzer header, private sound servers, virtual
#            displays, independent WAV readers, a Japanese locale
#   package  the Debian package: its library dependencies and build flags, lintian, the checkers
#            of its desktop entry and software-centre listing
#   cross    the arm64 check: a cross compiler, GoogleTest's source to build for arm64, the arm64
#            build of the transform library the core links (Debian's multiarch), qemu
set -euo pipefail

declare -A GROUP=(
  [build]="cmake g++ make pkg-config qt6-base-dev libpulse-dev libcli11-dev libfftw3-dev nlohmann-json3-dev"
  [run]="qt6-translations-l10n fonts-ipafont-gothic fonts-liberation2 libpulse0"
  # Frameworks and the clang build; PulseAudio, and PipeWire with its session manager, its pulse
  # server and a session bus; the stream-restore database reader; a virtual display, a window
  # manager to frame its windows, and tools to drive and photograph it; WAV readers we did not
  # write; a Japanese locale compiled on the spot with the C library's Japanese messages; the
  # window under a real Wayland compositor, natively and through XWayland; the manual pages'
  # checker.
  [test]="libgtest-dev libbenchmark-dev clang libclang-rt-dev
    pulseaudio pulseaudio-utils pipewire pipewire-bin pipewire-pulse wireplumber dbus-daemon
    dbus-session-bus-common tdb-tools
    xvfb jwm xauth x11-utils xdotool imagemagick
    sox sndfile-programs python3 python3-numpy
    locales libc-l10n
    weston xwayland qt6-wayland
    mandoc"
  [package]="dpkg-dev lintian appstream desktop-file-utils"
  [cross]="g++-aarch64-linux-gnu googletest libfftw3-dev:arm64 qemu-user-static"
)
ORDER=(build run test package cross)

list=false
if [ "${1:-}" = --list ]; then
  list=true
  shift
fi
groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=("${ORDER[@]}")

packages=()
for group in "${groups[@]}"; do
  [ -n "${GROUP[$group]:-}" ] || { echo "unknown group: $group (${ORDER[*]})" >&2; exit 2; }
  read -r -a words <<<"$(echo ${GROUP[$group]})"
  packages+=("${words[@]}")
done

if $list; then
  echo "${packages[*]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing (${groups[*]}): ${missing[*]}"
SUDO=()
[ "$(id -u)" -ne 0 ] && SUDO=(sudo)
export DEBIAN_FRONTEND=noninteractive
APT=("${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=600 -o Acquire::Retries=3)
# Packages of another architecture (name:arm64) need it among dpkg's foreign ones first.
for package in "${missing[@]}"; do
  arch=${package##*:}
  [ "$arch" = "$package" ] && continue
  dpkg --print-foreign-architectures | grep -qx "$arch" || "${SUDO[@]}" dpkg --add-architecture "$arch"
done
"${APT[@]}" update -q || true
"${APT[@]}" install -y -q --no-install-recommends "${missing[@]}"
