#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks an installed tree (scripts/build-deb.sh unpacks the Debian package it built into one) for
# what a desktop and a shell find there: both programs, the player helper where the renderer looks
# for it, a valid desktop entry, the icons and the manual pages; that the installed renderer writes
# the same image as REFERENCE_RENDERER (a developer's build, or the package's own build tree); and
# that without a sound server --play still reaches the installed player, which says so.
# Usage: install_test.sh ROOT REFERENCE_RENDERER
set -euo pipefail
root=${1:?usage: install_test.sh ROOT REFERENCE_RENDERER}
reference=${2:?usage: install_test.sh ROOT REFERENCE_RENDERER}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-installed.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for file in usr/bin/sorvel usr/bin/sorvel-render usr/libexec/sorvel/sorvel-play; do
  [ -x "$root/$file" ] || fail "$file is not installed as a program"
done
for file in usr/share/applications/io.github.sorvel.Sorvel.desktop \
            usr/share/icons/hicolor/scalable/apps/sorvel.svg \
            usr/share/icons/hicolor/48x48/apps/sorvel.png usr/share/icons/hicolor/128x128/apps/sorvel.png \
            usr/share/man/man1/sorvel.1.gz usr/share/man/man1/sorvel-render.1.gz \
            usr/share/sorvel/FromSorvel.html; do
  [ -s "$root/$file" ] || fail "$file is missing"
done
# The package's documents: its own short README (the repository's README.md links files it does not
# ship), the copyright and the changelog.
[ "$(ls "$root/usr/share/doc/sorvel" | tr '\n' ' ')" = "README changelog.Debian.gz copyright " ] ||
  fail "documents: $(ls "$root/usr/share/doc/sorvel")"
desktop-file-validate "$root/usr/share/applications/io.github.sorvel.Sorvel.desktop" || fail "desktop entry"
zcat "$root/usr/share/man/man1/sorvel-render.1.gz" | grep -q "^.SH EXAMPLES" || fail "manual page"

"$root/usr/bin/sorvel-render" --bits 16 --wave-l triangle -o "$scratch/installed.wav"
"$reference" --bits 16 --wave-l triangle -o "$scratch/reference.wav"
cmp "$scratch/installed.wav" "$scratch/reference.wav" || fail "installed renderer differs from $reference"
"$root/usr/bin/sorvel-render" --version | grep -qx "sorvel-render [0-9.]*" || fail "--version"
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/sorvel" --version | grep -qx "sorvel [0-9.]*" ||
  fail "sorvel --version"
PULSE_SERVER=unix:/nonexistent "$root/usr/bin/sorvel-render" --seconds 1 --play 2>"$scratch/play.err" \
  && fail "--play without a server should report that nothing was played"
grep -q "nothing was played" "$scratch/play.err" || fail "--play did not reach the player"
! grep -q "sorvel-play is missing" "$scratch/play.err" || fail "the installed player was not found"
echo "installed layout OK"
