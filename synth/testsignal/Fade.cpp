// SPDX-License-Identifier: MIT
// The raised-cosine fade. Frame j of a fade of F frames (counted from the stream's nearer end, so
// j = 0 is the first frame of the fade-in and the last of the fade-out) has the gain
// sin^2(pi/2 x j / F): the fade-in starts and the fade-out ends on exactly 0 (sin 0 is 0), so a
// faded file neither starts nor stops with a step, and the two fades are mirror images.

#include <cmath>
#include <cstdint>

#include "synth/testsignal/SignalSources.h"

namespace sorvel {
namespace {

constexpr long double kHalfPi = 1.57079632679489661923132169163975144L;

long double EdgeGain(int64_t j, int64_t fadeFrames) {
  if (j >= fadeFrames) return 1;
  const long double s = std::sin(kHalfPi * static_cast<long double>(j) / fadeFrames);
  return s * s;
}

}  // namespace

long double FadeGain(int64_t i, int64_t frames, int64_t fadeFrames) {
  if (fadeFrames <= 0) return 1;
  return EdgeGain(i, fadeFrames) * EdgeGain(frames - 1 - i, fadeFrames);
}

}  // namespace sorvel
