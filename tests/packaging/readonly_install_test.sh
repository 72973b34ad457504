#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An install into a read-only DESTDIR, or into one that cannot be created, fails with CMake's own
# message and a non-zero status. Needs a private mount namespace (tests/ui/in-mount-namespace.sh)
# to mount a read-only file system: skipped (status 77) without one.
set -euo pipefail
build=${1:?usage: readonly_install_test.sh BUILD_DIR}
place=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-readonly.XXXXXX")
mount -t tmpfs -o ro,size=1m tmpfs "$place" 2>/dev/null || { echo "cannot mount: skipped"; exit 77; }
trap 'umount "$place"; rmdir "$place"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for destdir in "$place" "$place/missing/root"; do
  if DESTDIR="$destdir" cmake --install "$build" --prefix /usr >"$place.log" 2>&1; then
    fail "install into $destdir succeeded"
  fi
  grep -q "^CMake Error" "$place.log" || { cat "$place.log"; fail "no CMake error for $destdir"; }
  grep -m1 -A1 "^CMake Error" "$place.log"
done
rm -f "$place.log"
echo "read-only installs fail as they should"
