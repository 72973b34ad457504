#!/usr/bin/env bash
# Installs what is missing, builds Sorvel in Release and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSORVEL_BUILD_TESTS=OFF \
  -DSORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
if [ -x build/release/app/sorvel ]; then
  exec build/release/app/sorvel "$@"
fi
exec build/release/cli/sorvel-render --help
