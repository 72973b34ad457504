// SPDX-License-Identifier: MIT
#include "synth/windowtone/BuildProgress.h"

namespace sorvel {

// Steps through every 1000th frame below done, keeping its place between calls, so a call without
// new frames reports nothing.
void BuildProgress::FramesDone(int32_t done) {
  for (; nextFrame_ < done; nextFrame_ += 1000) {
    const int percent = ProgressPercent(static_cast<int32_t>(nextFrame_), count_);
    if (percent == lastReported_) continue;
    lastReported_ = percent;
    if (report_) report_(percent);
  }
}

}  // namespace sorvel
