#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package as a packager would and checks it: a plain configure (no options:
# tests, benchmarks and fuzz targets stay out and their dependencies are never looked for), the
# hardening flags of dpkg-buildflags, SOURCE_DATE_EPOCH from the last commit. The package is built
# twice from one copy of the source into two fresh build folders at different paths, and the two
# .deb files must be bit-identical; lintian must report no error and no warning. The package is
# then unpacked and checked as installed (tests/packaging/install_test.sh): its files, and its
# renderer's image against REFERENCE_BUILD's sorvel-render (default: the package's own build).
# Leaves the package in build/package. Usage: scripts/build-deb.sh [REFERENCE_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
jobs=$(nproc)
reference=${1:-build/package}
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CMakeLists.txt)
fi
export SOURCE_DATE_EPOCH

work=$(mktemp -d "${TMPDIR:-/tmp}/sorvel-deb.XXXXXX")
lintian_pid=
# On any exit: lintian, if it still runs, is ended by its id before its folder goes.
cleanup() {
  if [ -n "$lintian_pid" ]; then
    kill "$lintian_pid" 2>/dev/null || true
    wait "$lintian_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Copies the source tree (without build folders and history) to $1.
copy_source() {
  mkdir -p "$1"
  tar -C "$top" --exclude=./build --exclude=./.git -cf - . | tar -C "$1" -xf -
}

# Configures, builds and packages the source in $1 into the fresh build folder $2, with the flags a
# Debian build gets (CMake reads CXXFLAGS and LDFLAGS, not CPPFLAGS, so those join CXXFLAGS).
build_package() {
  local source=$1 build=$2
  rm -rf "$build"
  (
    cd "$source"
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    export CXXFLAGS="$CXXFLAGS $CPPFLAGS -ffile-prefix-map=$build=."
    cmake -S . -B "$build" >/dev/null
    cmake --build "$build" -j"$jobs" >/dev/null
    cd "$build" && cpack >/dev/null
  )
  ls "$build"/sorvel_*.deb
}

# One snapshot of the source, built into two fresh build folders at different paths. (The source
# stays at one path: CMake's AUTOMOC names its folders after a hash of the source path, and the
# order of the window's moc files, and so the program's code layout, follows those names.)
copy_source "$work/src"

echo "== plain configure and build, as a packager's (build/package)"
deb_a=$(build_package "$work/src" "$top/build/package")
for dependency in GTest benchmark Qt6Test FUZZED_DATA_PROVIDER; do
  ! grep -q "^[A-Za-z0-9_]*${dependency}[A-Za-z0-9_]*:" build/package/CMakeCache.txt ||
    fail "a plain configure looked for $dependency, which only tests, benchmarks or fuzzing need"
done
echo "$deb_a"
dpkg-deb --info "$deb_a" | sed -n '/ Package:/,$p'

# lintian works on one core for a minute: it runs beside the checks and the second build.
lintian --tag-display-limit 0 --info "$deb_a" >"$work/lintian.txt" 2>&1 &
lintian_pid=$!

echo "== the package unpacked, checked as installed, its renderer against $reference's"
dpkg-deb -x "$deb_a" "$work/installed"
tests/packaging/install_test.sh "$work/installed" "$reference/cli/sorvel-render"

echo "== reproducible: the same package again in $work/other-place/build-elsewhere"
deb_b=$(build_package "$work/src" "$work/other-place/build-elsewhere")
if ! cmp "$deb_a" "$deb_b"; then
  mkdir -p "$work/x/a" "$work/x/b"
  dpkg-deb -R "$deb_a" "$work/x/a" && dpkg-deb -R "$deb_b" "$work/x/b"
  diff -r "$work/x/a" "$work/x/b" || true
  fail "two builds of the package differ"
fi
echo "reproducible: $(basename "$deb_a") is bit-identical from both places ($(sha256sum <"$deb_a" | cut -c1-16))"

echo "== lintian"
status=0
wait "$lintian_pid" || status=$?
lintian_pid=
[ "$status" -eq 0 ] || { cat "$work/lintian.txt"; fail "lintian failed (status $status)"; }
cat "$work/lintian.txt"
! grep -q '^[EW]: ' "$work/lintian.txt" || fail "lintian reports errors or warnings"
echo "lintian: no errors, no warnings"
