#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch root and checks what a desktop and a shell find there: both
# programs, the player helper where the renderer looks for it, a valid desktop entry, the icons and
# the manual pages; and that the installed renderer writes the same image as the build tree's. Then
# once more with the program and helper folders a packager may choose, where --play must still
# find the player.
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
root=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-install.XXXXXX")
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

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
desktop-file-validate "$root/usr/share/applications/io.github.sorvel.Sorvel.desktop" || fail "desktop entry"
zcat "$root/usr/share/man/man1/sorvel-render.1.gz" | grep -q "^.SH EXAMPLES" || fail "manual page"

"$root/usr/bin/sorvel-render" --bits 16 --wave-l triangle -o "$root/installed.wav"
"$build/cli/sorvel-render" --bits 16 --wave-l triangle -o "$root/built.wav"
cmp "$root/installed.wav" "$root/built.wav" || fail "installed renderer differs"
"$root/usr/bin/sorvel-render" --version | grep -qx "sorvel-render [0-9.]*" || fail "--version"
# Without a sound server the installed renderer still finds its player, which says so.
PULSE_SERVER=unix:/nonexistent "$root/usr/bin/sorvel-render" --seconds 1 --play 2>"$root/play.err" \
  && fail "--play without a server should report that nothing was played"
grep -q "nothing was played" "$root/play.err" || fail "--play did not reach the player"
! grep -q "sorvel-play is missing" "$root/play.err" || fail "the installed player was not found"

# A packager's own folders: a second build configured with other program and helper folders, into
# a root of its own. The renderer finds its player there and plays through the private server.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
other="$root/other-layout"
cmake -S "$source_dir" -B "$other/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_LIBEXECDIR=lib/x86_64-linux-gnu >/dev/null
cmake --build "$other/build" -j"$(nproc)" >/dev/null
DESTDIR="$other/root" cmake --install "$other/build" --prefix /usr >/dev/null
[ -x "$other/root/usr/lib/x86_64-linux-gnu/sorvel/sorvel-play" ] || fail "player not in lib/..."
[ -n "${PULSE_SERVER:-}" ] || fail "run under scripts/with-sound-server.sh"
"$other/root/usr/games/sorvel-render" --seconds 1 --play 2>"$root/other-play.err" ||
  fail "--play from usr/games: $(cat "$root/other-play.err")"
echo "installed layout OK"
