// SPDX-License-Identifier: MIT
// The raised-cosine fade. Frame j of a fade of F frames (counted from the stream's nearer end) has
// the gain sin^2(pi/2 x (j + 1/2) / F): sampled at the middle of each frame, so the fade-in and
// the fade-out are mirror images, their gains sum to 1 frame for frame, and no frame inside a fade
// is silenced outright.

#include <cmath>
#include <cstdint>

#include "synth/testsignal/SignalSources.h"

namespace sorvel {
namespace {

constexpr long double kHalfPi = 1.57079632679489661923132169163975144L;

long double EdgeGain(int64_t j, int64_t fadeFrames) {
  if (j >= fadeFrames) return 1;
  const long double s = std::sin(kHalfPi * (static_cast<long double>(j) + 0.5L) / fadeFrames);
  return s * s;
}

}  // namespace

long double FadeGain(int64_t i, int64_t frames, int64_t fadeFrames) {
  if (fadeFrames <= 0) return 1;
  return EdgeGain(i, fadeFrames) * EdgeGain(frames - 1 - i, fadeFrames);
}

}  // namespace sorvel
