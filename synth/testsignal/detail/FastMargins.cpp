// SPDX-License-Identifier: MIT
#include "synth/testsignal/detail/FastMargins.h"

#include <cmath>

#include "synth/windowtone/WaveKind.h"

namespace sorvel {
namespace {

// W: the sum of the absolute harmonic weights of a sine, 1 for every other signal (whose values
// lie in [-1, 1]).
double WeightSum(const ChannelPlan& plan) {
  if (plan.signal().kind != SignalKind::kTone || plan.signal().wave != wkSin) return 1;
  double sum = 0;
  for (double w : plan.signal().harm) sum += std::fabs(w);
  return sum;
}

}  // namespace

double DitherWidening(const ChannelPlan& plan) {
  if (!plan.dither()) return 0;
  const double unit = static_cast<double>(plan.rule().scale.unit);
  return 0x1p-52 * (2 * unit * std::fabs(plan.tone().amp) * (WeightSum(plan) + 1) + 2);
}

Rescaling RescalingOf(const ChannelPlan& plan, double kernelUnit) {
  const double unit = static_cast<double>(plan.rule().scale.unit);
  Rescaling r;
  r.ratio = unit / kernelUnit;
  r.absolute = unit * std::fabs(plan.tone().amp) * WeightSum(plan) * 0x1p-50 + DitherWidening(plan);
  return r;
}

}  // namespace sorvel
