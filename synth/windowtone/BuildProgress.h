// SPDX-License-Identifier: MIT
#pragma once
// Progress of a build whose frames complete in blocks, possibly on several threads: the positions
// the every-1000th-frame rule gives, each distinct position reported once and in order.

#include <cstdint>

#include "synth/windowtone/ReferenceRender.h"

namespace sorvel {

class BuildProgress {
 public:
  // count: frames in the image (>= 0); report may be empty.
  BuildProgress(int32_t count, const ProgressFn& report) : count_(count), report_(report) {}

  // Frames 0 .. done - 1 are complete (done <= count): reports the positions reached since the
  // last call. Call from the thread that owns the progress bar.
  void FramesDone(int32_t done);

 private:
  int32_t count_;
  const ProgressFn& report_;
  int64_t nextFrame_ = 0;  // the next frame whose position is due
  int lastReported_ = -1;
};

}  // namespace sorvel
