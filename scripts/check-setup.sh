#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the set-up commands against a bare Debian 12 (debootstrap minbase): counts the packages
# each would install there (scripts/install-deps.sh's groups: build and run for scripts/run.sh,
# all of them for scripts/test.sh), then runs scripts/run.sh itself in a copy of that root, which
# installs build and run, builds the release preset and starts the window, and waits for the window
# on this machine's virtual display. sorvel-render must render there too. Needs root, debootstrap,
# Xvfb and xdotool, and network access to the Debian mirror.
# Usage: scripts/check-setup.sh [BARE_ROOT]   (default /var/tmp/sorvel-bare, made when missing and
# kept bare; the copy that gets the packages is BARE_ROOT-run, made anew each time)
set -euo pipefail
cd "$(dirname "$0")/.."
bare=${1:-/var/tmp/sorvel-bare}
work=$bare-run
mirror=http://deb.debian.org/debian
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ ! -x "$bare/usr/bin/apt-get" ]; then
  echo "== making a bare Debian 12 root in $bare"
  debootstrap --variant=minbase bookworm "$bare" "$mirror" >/dev/null
fi
cp /etc/resolv.conf "$bare/etc/resolv.conf"
chroot "$bare" apt-get -q update >/dev/null

# The number of packages apt would install on the bare root for the groups named.
count() {
  # shellcheck disable=SC2046  # one word per package
  chroot "$bare" apt-get install -s --no-install-recommends $(scripts/install-deps.sh --list "$@") |
    grep -c '^Inst '
}
echo "== packages a bare Debian 12 gets"
printf '%4d  scripts/run.sh  (build run)\n' "$(count build run)"
printf '%4d  scripts/test.sh (all groups)\n' "$(count)"
for group in build run test package cross; do
  printf '%4d  %s alone\n' "$(count "$group")" "$group"
done

mounted=()
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT

echo "== scripts/run.sh in a copy of the bare root ($work)"
rm -rf --one-file-system "$work"
cp -a "$bare" "$work"
mount -t proc proc "$work/proc"
mounted+=("$work/proc")
mkdir -p "$work/tmp/.X11-unix" /tmp/.X11-unix
mount --bind /tmp/.X11-unix "$work/tmp/.X11-unix"
mounted+=("$work/tmp/.X11-unix")
mkdir -p "$work/src"
tar --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -

# Xvfb writes the number of the display it took to fd 3 once it accepts connections.
rm -f "$work.display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work.display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work.display" ] && break; sleep 0.1; done
display=:$(cat "$work.display")
start=$SECONDS
chroot "$work" env DISPLAY="$display" LANG=C.UTF-8 /src/scripts/run.sh >"$work.log" 2>&1 &
app=$!
until DISPLAY=$display xdotool search --name "Sorvel Ver" >/dev/null 2>&1; do
  kill -0 "$app" 2>/dev/null || { tail -n 30 "$work.log"; fail "scripts/run.sh ended without a window"; }
  sleep 2
done
echo "window up $((SECONDS - start)) s after scripts/run.sh started (install, build, start)"
grep -m1 '^Installing' "$work.log" || true
kill "$app"
wait "$app" 2>/dev/null || true
app=

echo "== sorvel-render in the same root"
chroot "$work" /src/build/release/cli/sorvel-render --version
chroot "$work" /src/build/release/cli/sorvel-render --channels 2 --bits 16 --rate 44100 \
  --seconds 1 -o /tmp/one-second.wav
[ "$(stat -c %s "$work/tmp/one-second.wav")" -eq $((44 + 44100 * 4)) ] || fail "image size"
echo "== build and run packages are enough"
