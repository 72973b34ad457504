// SPDX-License-Identifier: MIT
#pragma once
// Private to synth/testsignal: how far the fast path's double values may lie from the reference's
// extended ones, proved here once for every encoding; SampleDecision.h settles a sample only
// where its value lies further than that from every rounding boundary.

#include <cmath>

#include "synth/detail/KernelBounds.h"
#include "synth/testsignal/detail/SampleRule.h"

namespace sorvel {

// Rescaling the kernels' values. The kernels compute a tone at the scale of a unit K (127 for the
// 8-bit rule, else 32767): v within m_K (the margin Values returns) of the reference value
// V_K = S x fl64(K A), S the reference's extended sum (of the offset waves for 8-bit), which does
// not depend on the unit. The reference value at the encoding's unit C (8388607, 2147483647, or 1
// for float) is V_C = S x fl64(C A): with each fl64 within 2^-64 relative,
// |V_C - R V_K| <= |S| C A 4.01 x 2^-64 for R = C / K. The rescaled w = fl53(v x fl53(R)) lies
// within u (2 + u) |v| R of v R (u = 2^-53), and |v| R <= |S| C A (1 + 2^-62) + R m_K, so
//     |w - V_C| <= R m_K (1 + 2.01u) + |S| C A (2.01u + 2^-62) <= R m_K (1 + 2^-51) + C A W 2^-51.4
// since |S| <= 1.01 W (W = the sum of |w_k| for the sine, 1 for the shaped waves, whose values
// exceed 1 by a few units of 2^-60 at most). The margin R m_K + C A W 2^-50, widened by
// kMarginSlack over its own few roundings, covers it: a value further than that from every
// half-integer (integers) or from both binary32 rounding midpoints (float) rounds as V_C does.
// For 8- and 16-bit C = K: w = v exactly, within m_K, and the wider margin holds all the same.
//
// Dither adds d (|d| < 1, a double) before rounding: the reference rounds V_C + d once to 64
// bits, the fast path w + d once to 53, so the margin widens by u |w + d| + 2^-64 |V_C + d|
// <= 2^-52 (B + 2) for B >= |w|, |V_C|: B = 2 C A (W + 1) bounds every value, the 8-bit offset
// included.
struct Rescaling {
  double ratio = 1;     // fl53(C / K)
  double absolute = 0;  // C A W 2^-50, plus the dither's widening
};

// The rescaling of a tone channel's kernel values, computed at the unit kernelUnit (127 or 32767),
// to the channel's encoding, with the dither's widening.
Rescaling RescalingOf(const ChannelPlan& plan, double kernelUnit);

// The dither's widening of a margin (see above); 0 without dither.
double DitherWidening(const ChannelPlan& plan);

// The margin of a rescaled block from the kernel's margin.
inline double RescaledMargin(double kernelMargin, const Rescaling& r) {
  return (kernelMargin * r.ratio + r.absolute) * kMarginSlack;
}

// Sweeps and noise. The reference value is V = fl64(fl64(F + o) x fl64(C A)) (o = 1 for 8-bit, else
// 0), the fast one w = fl53(fl53(F + o) x fl53(C A)): three roundings of 2^-53 and three of 2^-64,
// all relative to |F + o| C A, so |w - V| <= |F + o| C A 2^-51.3 <= |w| 2^-51.2. Where w is so
// small that it is subnormal (a double's absolute rounding, 2^-1075, exceeds the relative one) the
// absolute term 2^-1000 covers it. So each sample's margin is |w| 2^-50 + 2^-1000, plus the
// dither's widening u |w + d| + 2^-64 |V + d| <= 2^-52 (|w| + 2).
inline double SourceMargin(double w, bool dither) {
  const double magnitude = std::fabs(w);
  return magnitude * 0x1p-50 + 0x1p-1000 + (dither ? (magnitude + 2) * 0x1p-52 : 0.0);
}

}  // namespace sorvel
