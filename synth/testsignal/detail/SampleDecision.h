// SPDX-License-Identifier: MIT
#pragma once
// Private to synth/testsignal: the stored sample of a value the fast path computed in double
// within a known margin of the extended value the reference rounds, where the margin settles it,
// else kUndecidedSample for the reference to evaluate. Inline: the renderer's vector loops call
// them once per sample.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "synth/testsignal/detail/SampleRule.h"

namespace sorvel {

// (y + M) - M is y rounded to the nearest integer, ties to even, for |y| < 2^51.
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 x 2^52

inline double RoundToInteger(double y) {
  return (y + kRoundMagic) - kRoundMagic;
}

// The integer sample of a value that lies within `margin` of the extended value the reference
// rounds (|value| < 2^50), or kUndecidedSample when a half-integer lies within the margin: then
// the two may round apart, and the reference decides. Values of 2^50 and beyond (levels far above
// full scale) are left to it too, as RoundToInteger stops being exact.
inline int32_t DecideInteger(double value, double margin, double lowest, double highest) {
  const double nearest = RoundToInteger(value);
  const double tieDistance = 0.5 - std::fabs(value - nearest);
  const double sample = std::min(std::max(nearest, lowest), highest);
  const bool decided = tieDistance > margin && std::fabs(value) < 0x1p50;
  return static_cast<int32_t>(decided ? sample : double{kUndecidedSample});
}

// The bits of the binary32 sample of a value within `margin` of the extended value the reference
// rounds, or kUndecidedSample. f = fl32(value) is decided when |value| -+ margin lie strictly
// between the midpoints from |f| to its neighbours in magnitude (the floats whose bits are one
// less and one more; each midpoint exact in a double, the upper one infinite past the largest
// float): every value in between, the reference's among them, rounds to f. The differences are
// compared as rounded, which is monotone: a rounded difference above the margin (a double) means
// an exact one above it too. A sample of 0 is left to the reference, which alone knows the sign
// of a zero, and so is a value that is not a number. Full scale is kept as for the integers, by
// clamping after the rounding.
inline int32_t DecideFloat(double value, double margin) {
  const float f = static_cast<float>(value);
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  const uint32_t magnitudeBits = bits & 0x7FFFFFFF;
  const double magnitude = std::fabs(value), stored = std::fabs(double{f});
  const double inner = 0.5 * (stored + double{std::bit_cast<float>(magnitudeBits - 1)});
  const double outer = 0.5 * (stored + double{std::bit_cast<float>(magnitudeBits + 1)});
  // Without branches (every term evaluated, & for &&), so that the loops calling it vectorise.
  const bool decided =
      (magnitudeBits != 0) & (magnitude - inner > margin) & (outer - magnitude > margin);
  const int32_t clamped = std::bit_cast<int32_t>(std::min(std::max(f, -1.0f), 1.0f));
  return decided ? clamped : kUndecidedSample;
}

}  // namespace sorvel
