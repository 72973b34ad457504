#!/usr/bin/env bash
# Installs the build into a scratch root and checks what a desktop and a shell find there: both
# programs, the player helper where the renderer looks for it, a valid desktop entry, the icons and
# the manual pages; and that the installed renderer writes the same image as the build tree's.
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
echo "installed layout OK"
