#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing of the build and run packages (scripts/install-deps.sh build run: none
# of the test stack), builds Sorvel in Release (the "release" preset, build/release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build run
cmake --preset release >/dev/null
cmake --build build/release -j"$(nproc)"
if [ -x build/release/app/sorvel ]; then
  exec build/release/app/sorvel "$@"
fi
exec build/release/cli/sorvel-render --help
