#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one fuzz target for a while: scripts/fuzz.sh number_text|tone|render_options|signal SECONDS
# Builds the clang fuzzing build (the "fuzz" preset: AddressSanitizer and UndefinedBehaviorSanitizer)
# under build/fuzz, fuzzes from the seed corpus into build/fuzz/corpus/TARGET, and on a finding leaves
# the input in build/fuzz/findings. New interesting inputs can be merged into the seeds with
#   build/fuzz/fuzz/fuzz_TARGET -merge=1 fuzz/corpus/TARGET build/fuzz/corpus/TARGET
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh number_text|tone|render_options|signal SECONDS}
seconds=${2:?usage: scripts/fuzz.sh number_text|tone|render_options|signal SECONDS}
[ -d "fuzz/corpus/$target" ] || { echo "no such fuzz target: $target" >&2; exit 2; }

scripts/install-deps.sh build test
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target "fuzz_$target"

work=build/fuzz/corpus/$target
mkdir -p "$work" build/fuzz/findings
exec "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
  -artifact_prefix=build/fuzz/findings/ "$work" "fuzz/corpus/$target"
