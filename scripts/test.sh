#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Sorvel with its tests and runs every test through ctest: first
# as built for users, then once more built with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, where any report fails the test that caused it. Both builds come from
# CMakePresets.json ("test" in build/test, "asan" in build/asan), with warnings as errors. Between
# the two, once per run: the Debian package (built twice, lintian) and the arm64 cross check.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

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

echo "== Build and test (RelWithDebInfo, build/test)"
cmake --preset test >/dev/null
cmake --build build/test -j"$jobs"
run_ctest build/test

echo "== Debian package: plain packager's build, lintian, reproducibility (build/package)"
scripts/build-deb.sh

echo "== arm64: cross build, the core's tests under qemu, images against this machine's (build/arm64)"
scripts/arm64-check.sh build/test

echo "== Build and test under AddressSanitizer and UndefinedBehaviorSanitizer (clang, build/asan)"
cmake --preset asan >/dev/null
cmake --build build/asan -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
run_ctest build/asan
