// SPDX-License-Identifier: MIT
#include "synth/windowtone/Waveforms.h"

#include <cmath>

#include "synth/windowtone/WaveKind.h"

namespace sorvel {

long double PhaseInPeriod(double x) {
  if (!std::isfinite(x)) return 0;
  const long double periods = x / kTwoPi;
  if (std::fabs(periods) < kMaxPeriodsForFormula) {
    // Floor rather than truncation, so that negative phases (frequencies at or below zero) land
    // in the same period range as positive ones; for x >= 0 the two agree.
    const long double twiceT = 2 * std::floor(periods);
    return x - twiceT * kPi;
  }
  long double p = std::fmod(static_cast<long double>(x), kTwoPi);
  if (p < 0) p += kTwoPi;
  return p;
}

double Tri(double x) {
  const long double p = PhaseInPeriod(x);
  // For p > pi the rising edge mirrors: (2t pi - x) * 2 / pi + 3, and 2t pi - x is exactly -p.
  if (p <= kPi) return static_cast<double>(p * 2 / kPi - 1);
  return static_cast<double>(-p * 2 / kPi + 3);
}

double Nok(double x) {
  const long double p = PhaseInPeriod(x);
  return static_cast<double>(p / kPi - 1);
}

double Rec(double x) {
  return PhaseInPeriod(x) <= kPi ? -1.0 : 1.0;
}

double ShapedWave(int32_t kind, double x) {
  switch (kind) {
    case wkTri:
      return Tri(x);
    case wkNok:
      return Nok(x);
    default:
      return Rec(x);
  }
}

}  // namespace sorvel
