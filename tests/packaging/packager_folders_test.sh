#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A packager may choose other program and helper folders than the Debian package's: configured
# with usr/games and usr/lib/x86_64-linux-gnu, the renderer installed by CMake's own rules must
# still find its player and play through the private sound server. Only the two programs are
# built (the "render" install component); the window does not take part. Run under
# scripts/with-sound-server.sh. Usage: packager_folders_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=${1:?usage: packager_folders_test.sh SOURCE_DIR WORK_DIR}
work=${2:?usage: packager_folders_test.sh SOURCE_DIR WORK_DIR}
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${PULSE_SERVER:-}" ] || fail "run under scripts/with-sound-server.sh"

rm -rf "$work"
cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_LIBEXECDIR=lib/x86_64-linux-gnu >/dev/null
cmake --build "$work/build" -j"$(nproc)" --target sorvel-render sorvel-play >/dev/null
DESTDIR="$work/root" cmake --install "$work/build" --prefix /usr --component render >/dev/null
[ -x "$work/root/usr/games/sorvel-render" ] || fail "renderer not in usr/games"
[ -x "$work/root/usr/lib/x86_64-linux-gnu/sorvel/sorvel-play" ] || fail "player not in lib/..."
"$work/root/usr/games/sorvel-render" --seconds 1 --play 2>"$work/play.err" ||
  fail "--play from usr/games: $(cat "$work/play.err")"
echo "packager's folders OK"
