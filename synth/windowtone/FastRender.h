// SPDX-License-Identifier: MIT
#pragma once
// The fast build: the same image as RenderReference, byte for byte, computed by vector kernels on
// every core, at any finite frequency. Samples whose rounding the kernels' error bound cannot
// settle, and whole channels with a non-finite phase step, are evaluated by the reference
// arithmetic, within the block they belong to and so on every core as well.

#include <cstdint>
#include <memory>
#include <optional>

#include "io/WaveImage.h"
#include "runtime/Simd.h"
#include "synth/windowtone/ReferenceRender.h"
#include "synth/windowtone/WaveParams.h"

namespace sorvel {

struct FastRenderOptions {
  std::optional<SimdLevel> simd;  // the kernels' vector unit (UsableSimdLevel); the best if unset
  int threads = 0;                // worker threads including the caller; 0 for one per core
};

// What a fast build did, for tests and benchmarks.
struct FastRenderStats {
  int64_t referenceSamples = 0;  // samples evaluated by the reference arithmetic
  int threads = 0;  // that took part, the caller included: fewer when the system refused some
  SimdLevel simd = SimdLevel::kSse2;
};

// Builds the image of a record. Progress positions 0..99 are reported from the calling thread, each
// distinct position of the every-1000th-frame rule once, in order, as blocks of frames complete.
// Throws std::bad_alloc when the image cannot be held; threads the system will not start are done
// without, down to the calling thread alone.
std::shared_ptr<const WaveImage> RenderFast(const TWaveParams& p, const ProgressFn& progress);

// RenderFast with a chosen instruction set and thread count; stats may be null.
std::shared_ptr<const WaveImage> RenderFastWith(const TWaveParams& p, const ProgressFn& progress,
                                                const FastRenderOptions& options,
                                                FastRenderStats* stats);

}  // namespace sorvel
