#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Sorvel with its tests and runs every test through ctest: first
# as built for users, then once more built with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, where any report fails the test that caused it. Both builds come from
# CMakePresets.json ("test" in build/test, "asan" in build/asan), with warnings as errors. Between
# the two, once per run: the Debian package (built twice and compared, lintian, unpacked and
# checked as installed; the two programs built once more with a packager's own folders) and the
# arm64 cross check.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
SECONDS=0
timings=()

# Runs one stage of the run ("name" command...) and records how long it took; the times are listed
# at the end, so a slow run shows where its minutes went.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  timings+=("$(printf '%5d s  %s' $((SECONDS - start)) "$name")")
}

# Lists the stages' times when the run ends, whether it passed or not.
report_timings() {
  local status=$?
  echo "== Time per stage"
  printf '%s\n' "${timings[@]}"
  printf '%5d s  in all (exit status %d)\n' "$SECONDS" "$status"
}
trap report_timings EXIT

stage "packages" scripts/install-deps.sh

# Runs ctest in build folder $1. In CI (CI=true) a test that ctest reports as skipped fails the
# run: a skip there means a case the suite promises was never tried.
run_ctest() {
  local log="$1/ctest-output.log"
  ctest --test-dir "$1" --output-on-failure -j"$jobs" 2>&1 | tee "$log"
  if [[ "${CI:-}" == "true" ]] && grep -E '\*\*\*Skipped|Not Run' "$log"; then
    echo "Skipped tests count as failures in CI (above)." >&2
    return 1
  fi
}

# The package as a packager builds it, checked unpacked against the test build's renderer; then
# the two programs built once more with a packager's own folders, playing from there.
package() {
  scripts/build-deb.sh build/test
  scripts/with-sound-server.sh tests/packaging/packager_folders_test.sh "$PWD" \
    build/packager-folders
}

# Configures and builds preset $1 in build/$1.
build_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build "build/$1" -j"$jobs"
}

stage "Build (RelWithDebInfo, build/test)" build_preset test
stage "Test (build/test)" run_ctest build/test
stage "Debian package: two builds compared, lintian, installed layout, packager's folders" \
  package
stage "arm64: cross build, the core's tests under qemu, images against this machine's (build/arm64)" \
  scripts/arm64-check.sh build/test

export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
stage "Build under AddressSanitizer and UndefinedBehaviorSanitizer (clang, build/asan)" \
  build_preset asan
stage "Test under the sanitizers (build/asan)" run_ctest build/asan
