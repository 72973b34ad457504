#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the synthesis core, sorvel-render and the core's tests for arm64 (build/arm64, with
# GoogleTest built for arm64 from /usr/src/googletest), runs the tests under qemu, and compares a
# table of images made there with the same images from this machine's build sample by sample: on
# arm64 long double is not the x87 80-bit format, so each sample must be within one step of this
# machine's, not byte-identical. Skipped (status 0, with a note) without g++-aarch64-linux-gnu and
# qemu-user-static. Usage: scripts/arm64-check.sh HOST_BUILD_DIR   (e.g. build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
host_build=${1:?usage: scripts/arm64-check.sh HOST_BUILD_DIR}
jobs=$(nproc)
toolchain=$PWD/cmake/aarch64-linux-gnu.cmake
for tool in aarch64-linux-gnu-g++ qemu-aarch64-static; do
  command -v "$tool" >/dev/null || { echo "arm64 check skipped: $tool is not installed"; exit 0; }
done

echo "== GoogleTest for arm64 (build/arm64-gtest)"
gtest=$PWD/build/arm64-gtest
cmake -S /usr/src/googletest -B "$gtest" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest/install" >/dev/null
cmake --build "$gtest" -j"$jobs" >/dev/null
cmake --install "$gtest" >/dev/null

echo "== the core, sorvel-render and the core's tests for arm64 (build/arm64)"
cmake -S . -B build/arm64 --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSORVEL_CORE_ONLY=ON -DBUILD_TESTING=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  -DCMAKE_PREFIX_PATH="$gtest/install" >/dev/null
cmake --build build/arm64 -j"$jobs"
ctest --test-dir build/arm64 --output-on-failure -j"$jobs"

echo "== arm64 images against this machine's, sample by sample"
/usr/bin/python3 tests/cli/images_within_one_step.py "$host_build/cli/sorvel-render" \
  qemu-aarch64-static -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/lib build/arm64/cli/sorvel-render
