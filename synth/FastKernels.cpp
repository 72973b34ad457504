#include "FastKernels.h"

#include <algorithm>
#include <cmath>

#include "Waveforms.h"

// How the kernels stay byte-exact.
//
// Notation: u = 2^-53 (double rounding unit), theta = i x step the exact phase of frame i,
// T = |step| x (last frame of the block), W = sum of |w_k|, s = |scale| (127 A or 32767 A).
// The domain checked by Prepare gives |i| < 2^21, T <= 2^24 and s x 2W < 2^40.
//
// Exact phase. step = stepHigh + stepLow with stepHigh its leading 26 bits and stepLow the other
// 27, so a = i x stepHigh and b = i x stepLow are exact products and theta = a + b exactly, with
// |b| <= 2^-25 theta <= 0.5.
//
// Sine. The reference takes sinl of round64(k theta): |round64(x) - x| <= 2^-64 |x| and glibc's
// sinl is within 2^-62 of the true sine, so its s_k is within 2^-64 k T + 2^-62 of sin(k theta).
// The kernel reduces theta by n pi/2 with a three-part pi/2 (n P1 and n P2 exact, the rest under
// 2^-85): four roundings of magnitudes below 2, at most 4u, so r is within 4u of the true
// remainder and |r| <= pi/4 + 2^-27. Taylor polynomials to r^17 and r^16 leave under 2^-58 and
// their evaluation at most 2u: sin theta and cos theta come out within e1 = 7u. Harmonic k follows
// by k - 1 products with the rotation (cos theta, sin theta): in the 2-norm each step adds the
// matrix error sqrt(2) e1 and the rounding 2 sqrt(2) u, and grows the carried error by at most
// 1 + sqrt(2) e1, so |sin k theta computed - sin k theta| <= sqrt(2) k (e1 + 2u) <= 128u at k = 10.
// The weighted sum of s_k w_k in double, plus the sum of the weights for 8-bit samples (s_k + 1
// summed), adds at most 21u W, the reference's extended sum 2^-58 W, and the two scalings
// 3u |sum| <= 6u W. Altogether
//     |value - reference value| <= s W (156u + 2^-64 10 T) < s W (2^-44 + 2^-60 T),
// the margin used: a value further than that from every half-integer rounds, ties to even or not,
// to the same integer as the reference value. (glibc's vector sines, within 4 ulp, would take the
// double argument fl(k theta), off by up to 2^-53 k T: a margin 2^7 times wider, and ten calls per
// sample where this takes one reduction and nine rotations.)
//
// Shaped waves. The reference phase is x = round53(round64(theta)), within 2^-52 |theta| of theta,
// reduced in extended precision with t = floor(x / 2 pi_L) to p_ref = x - t 2 pi_L, whose roundings
// stay within 2^-63 |x| + 2^-61; p_ref lies in [-e, 2 pi + e] for that e. The kernel takes
// t' = round(theta / 2 pi - 1/2) and p = ((a - t' T1) + b) - t' T2 with T1 + T2 = 2 pi_L exactly
// and t' T1 exact; four roundings below 8 add at most 2^-48. Were t' = t, |p - p_ref| <= dp with
//     dp = 2^-51 T + 2^-47.
// A sample is decided only when 2 dp <= p <= 2 pi - 2 dp. Then t' = t (otherwise p_ref would be p
// shifted by a whole period, outside [-e, 2 pi + e]) and p is on the reference's side of 0 and
// 2 pi, where Nok and Rec jump. Rec is also decided only at least 2 dp away from pi, and its two
// samples come from the reference encoding itself. Both branches of Tri are 1 - |2p / pi - 2|,
// which the kernel evaluates as such, so no choice of branch near pi can differ. The double Tri and
// Nok are then within (2 / pi) dp + 12u of the reference's, and the encoded value within
//     s (dp + 2^-47),
// the margin used for the triangle and the sawtooth.

namespace sorvel {
namespace {

using Params = ChannelKernel::Params;

// (y + M) - M is y rounded to the nearest integer, ties to even, for |y| < 2^51.
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 x 2^52

// pi / 2 = P1 + P2 + P3 + (under 2^-107); P1 and P2 have 27 significant bits.
constexpr double kHalfPi1 = 0x1.921fb54p+0;
constexpr double kHalfPi2 = 0x1.10b461p-30;
constexpr double kHalfPi3 = 0x1.a62633145c06ep-58;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// 2 pi in extended precision, exactly T1 + T2; T1 has 26 significant bits.
constexpr double kTwoPiHigh = 0x1.921fb58p+2;
constexpr double kTwoPiLow = -0x1.dde973dcbp-25;
static_assert(static_cast<long double>(kTwoPiHigh) + kTwoPiLow == kTwoPi);
constexpr double kPiDouble = static_cast<double>(kPi);
constexpr double kTwoPiDouble = static_cast<double>(kTwoPi);
constexpr double kInverseTwoPi = static_cast<double>(1 / kTwoPi);
constexpr double kInversePi = static_cast<double>(1 / kPi);
constexpr double kTwoOverPiDouble = static_cast<double>(2 / kPi);

// Taylor coefficients 1/n!, alternating in sign.
constexpr double kSin3 = -1.0 / 6, kSin5 = 1.0 / 120, kSin7 = -1.0 / 5040, kSin9 = 1.0 / 362880,
                 kSin11 = -1.0 / 39916800, kSin13 = 1.0 / 6227020800, kSin15 = -1.0 / 1307674368000,
                 kSin17 = 1.0 / 355687428096000;
constexpr double kCos4 = 1.0 / 24, kCos6 = -1.0 / 720, kCos8 = 1.0 / 40320, kCos10 = -1.0 / 3628800,
                 kCos12 = 1.0 / 479001600, kCos14 = -1.0 / 87178291200,
                 kCos16 = 1.0 / 20922789888000;

constexpr int32_t kMaxFrames = 1 << 21;
constexpr double kMaxPhase = 16777216.0;       // 2^24 radians
constexpr double kMaxValue = 1099511627776.0;  // 2^40

[[gnu::always_inline]] inline double RoundToInteger(double y) {
  return (y + kRoundMagic) - kRoundMagic;
}

// The sample of an encoded value, or kNeedsReference when it lies within `margin` of a rounding
// boundary.
[[gnu::always_inline]] inline int32_t Decide(double value, double margin, double lowest,
                                             double highest) {
  const double nearest = RoundToInteger(value);
  const double tieDistance = 0.5 - std::fabs(value - nearest);
  const double sample = std::min(std::max(nearest, lowest), highest);
  return static_cast<int32_t>(tieDistance > margin ? sample : double{kNeedsReference});
}

// Where a block's results go: decided samples, or (for tests of the bound) the unrounded values.
struct BlockOutput {
  int32_t* samples = nullptr;
  double* values = nullptr;
};

template <bool kValues>
[[gnu::always_inline]] inline int32_t SineBlock(const Params& k, int32_t first, int32_t n,
                                                double margin, BlockOutput out) {
  const double stepHigh = k.stepHigh, stepLow = k.stepLow, scale = k.scale;
  const double offset = k.offset * k.sumOfSignedWeights;
  const double lowest = k.lowest, highest = k.highest;
  double w[kHarmonicCount];
  std::copy(k.harm, k.harm + kHarmonicCount, w);
  int32_t undecided = 0;
#pragma omp simd reduction(+ : undecided)
  for (int32_t j = 0; j < n; ++j) {
    const double i = static_cast<double>(first + j);
    const double a = i * stepHigh, b = i * stepLow;
    const double q = RoundToInteger((a + b) * kTwoOverPi);
    const double r = (((a - q * kHalfPi1) + b) - q * kHalfPi2) - q * kHalfPi3;
    const double r2 = r * r;
    const double sinR =
        r + r * r2 *
                (kSin3 +
                 r2 * (kSin5 +
                       r2 * (kSin7 +
                             r2 * (kSin9 +
                                   r2 * (kSin11 + r2 * (kSin13 + r2 * (kSin15 + r2 * kSin17)))))));
    const double cosR =
        (1.0 - 0.5 * r2) +
        r2 * r2 *
            (kCos4 +
             r2 * (kCos6 +
                   r2 * (kCos8 + r2 * (kCos10 + r2 * (kCos12 + r2 * (kCos14 + r2 * kCos16))))));
    // theta = q pi/2 + r: the quadrant q mod 4 swaps and negates.
    const double quadrant = q - 4.0 * RoundToInteger(q * 0.25 - 0.375);
    const bool odd = quadrant == 1.0 || quadrant == 3.0;
    const double sin1 = (odd ? cosR : sinR) * (quadrant >= 2.0 ? -1.0 : 1.0);
    const double cos1 = (odd ? sinR : cosR) * (quadrant == 1.0 || quadrant == 2.0 ? -1.0 : 1.0);
    double s = sin1, c = cos1;
    double sum = s * w[0];
#pragma GCC unroll 16
    for (int h = 1; h < kHarmonicCount; ++h) {
      const double next = c * cos1 - s * sin1;
      s = s * cos1 + c * sin1;
      c = next;
      sum += s * w[h];
    }
    const double value = (sum + offset) * scale;
    if constexpr (kValues) {
      out.values[j] = value;
    } else {
      const int32_t sample = Decide(value, margin, lowest, highest);
      out.samples[j] = sample;
      undecided += sample == kNeedsReference;
    }
  }
  return undecided;
}

// The phase within the period for frames first.., and whether it is clear of the period's edges.
template <int32_t kWave, bool kValues>
[[gnu::always_inline]] inline int32_t ShapedBlock(const Params& k, int32_t first, int32_t n,
                                                  double phaseMargin, double valueMargin,
                                                  BlockOutput out) {
  const double stepHigh = k.stepHigh, stepLow = k.stepLow, offset = k.offset, scale = k.scale;
  const double lowest = k.lowest, highest = k.highest;
  const double low = k.rectangleLow, high = k.rectangleHigh;
  const double edge = 2 * phaseMargin, farEdge = kTwoPiDouble - 2 * phaseMargin;
  int32_t undecided = 0;
#pragma omp simd reduction(+ : undecided)
  for (int32_t j = 0; j < n; ++j) {
    const double i = static_cast<double>(first + j);
    const double a = i * stepHigh, b = i * stepLow;
    const double t = RoundToInteger((a + b) * kInverseTwoPi - 0.5);
    const double p = ((a - t * kTwoPiHigh) + b) - t * kTwoPiLow;
    // Both sides of every choice are computed and then selected, so that the loop has no branches.
    const bool clear = (p >= edge) & (p <= farEdge);
    if constexpr (kWave == wkRec) {
      const bool decided = clear & (std::fabs(p - kPiDouble) >= edge);
      if constexpr (kValues) {
        out.values[j] = decided ? ((p < kPiDouble ? -1.0 : 1.0) + offset) * scale : NAN;
      } else {
        out.samples[j] =
            static_cast<int32_t>(decided ? (p < kPiDouble ? low : high) : kNeedsReference);
        undecided += !decided;
      }
    } else {
      double f;
      if constexpr (kWave == wkNok) {
        f = p * kInversePi - 1.0;
      } else {
        // 2p/pi - 1 up to pi and 3 - 2p/pi after it, in one expression.
        f = 1.0 - std::fabs(p * kTwoOverPiDouble - 2.0);
      }
      const double value = (f + offset) * scale;
      if constexpr (kValues) {
        out.values[j] = clear ? value : NAN;
      } else {
        const int32_t rounded = Decide(value, valueMargin, lowest, highest);
        const int32_t sample = clear ? rounded : kNeedsReference;
        out.samples[j] = sample;
        undecided += sample == kNeedsReference;
      }
    }
  }
  return undecided;
}

// The margins of a block whose largest |phase| is at most maxPhase, derived above.
double SineMargin(const Params& k, double maxPhase) {
  return std::fabs(k.scale) * k.sumOfWeights * (0x1p-44 + 0x1p-60 * maxPhase) * (1 + 0x1p-20);
}
double PhaseMargin(double maxPhase) {
  return (0x1p-51 * maxPhase + 0x1p-47) * (1 + 0x1p-20);
}
double ShapedValueMargin(const Params& k, double phaseMargin) {
  return std::fabs(k.scale) * (phaseMargin + 0x1p-47) * (1 + 0x1p-20);
}

struct BlockResult {
  double margin;      // the value margin used (for the rectangle, decided by its phase alone, the
                      // margin of its two exact values)
  int32_t undecided;  // samples left as kNeedsReference
};

// Runs the kernel of the channel's waveform over a block.
template <bool kValues>
[[gnu::always_inline]] inline BlockResult RunBlock(const Params& k, int32_t first, int32_t n,
                                                   BlockOutput out) {
  const double maxPhase = (std::fabs(k.stepHigh) + std::fabs(k.stepLow)) *
                          static_cast<double>(first + n) * (1 + 0x1p-40);
  const double phaseMargin = PhaseMargin(maxPhase);
  const double valueMargin = ShapedValueMargin(k, phaseMargin);
  switch (k.wave) {
    case wkSin: {
      const double margin = SineMargin(k, maxPhase);
      return {margin, SineBlock<kValues>(k, first, n, margin, out)};
    }
    case wkTri:
      return {valueMargin, ShapedBlock<wkTri, kValues>(k, first, n, phaseMargin, valueMargin, out)};
    case wkNok:
      return {valueMargin, ShapedBlock<wkNok, kValues>(k, first, n, phaseMargin, valueMargin, out)};
    default:
      return {ShapedValueMargin(k, 0),
              ShapedBlock<wkRec, kValues>(k, first, n, phaseMargin, 0, out)};
  }
}

// One copy of the kernels per instruction set; the baseline is SSE2, which every x86-64 has.
template <bool kValues>
BlockResult RunSse2(const Params& k, int32_t first, int32_t n, BlockOutput out) {
  return RunBlock<kValues>(k, first, n, out);
}
template <bool kValues>
[[gnu::target("avx2")]] BlockResult RunAvx2(const Params& k, int32_t first, int32_t n,
                                            BlockOutput out) {
  return RunBlock<kValues>(k, first, n, out);
}
template <bool kValues>
[[gnu::target("avx512f")]] BlockResult RunAvx512(const Params& k, int32_t first, int32_t n,
                                                 BlockOutput out) {
  return RunBlock<kValues>(k, first, n, out);
}

template <bool kValues>
BlockResult Run(SimdLevel level, const Params& k, int32_t first, int32_t n, BlockOutput out) {
  switch (level) {
    case SimdLevel::kAvx512:
      return RunAvx512<kValues>(k, first, n, out);
    case SimdLevel::kAvx2:
      return RunAvx2<kValues>(k, first, n, out);
    default:
      return RunSse2<kValues>(k, first, n, out);
  }
}

// Leading 26 significant bits of x, so that x = high + (x - high) with both parts exact and the
// low part within 2^-25 |x|.
double LeadingBits(double x) {
  int exponent;
  const double mantissa = std::frexp(x, &exponent);
  return std::ldexp(std::trunc(std::ldexp(mantissa, 26)), exponent - 26);
}

}  // namespace

SimdLevel BestSimdLevel() {
  if (__builtin_cpu_supports("avx512f")) return SimdLevel::kAvx512;
  if (__builtin_cpu_supports("avx2")) return SimdLevel::kAvx2;
  return SimdLevel::kSse2;
}

bool SimdLevelSupported(SimdLevel level) {
  return static_cast<int>(level) <= static_cast<int>(BestSimdLevel());
}

const char* SimdLevelName(SimdLevel level) {
  switch (level) {
    case SimdLevel::kAvx512:
      return "avx512";
    case SimdLevel::kAvx2:
      return "avx2";
    default:
      return "sse2";
  }
}

std::optional<ChannelKernel> ChannelKernel::Prepare(const ChannelTone& tone, int bytesPerSample,
                                                    int32_t count) {
  const double step = tone.phaseStep;
  if (count > kMaxFrames || !std::isfinite(step) || !std::isfinite(tone.amp)) return std::nullopt;
  // Beyond 2^24 radians, or with steps so small that i x step would leave the normal range, the
  // products and remainders above are not exact enough.
  if (std::fabs(step) * count > kMaxPhase || (step != 0 && std::fabs(step) < 0x1p-900)) {
    return std::nullopt;
  }

  const bool eightBit = bytesPerSample == 1;
  Params p{};
  p.wave = tone.wave;
  p.stepHigh = LeadingBits(step);
  p.stepLow = step - p.stepHigh;
  p.offset = eightBit ? 1.0 : 0.0;
  p.scale = (eightBit ? 127.0 : 32767.0) * tone.amp;
  p.lowest = eightBit ? 0 : -32767;
  p.highest = eightBit ? 254 : 32767;
  double weights = 0;
  for (int k = 0; k < kHarmonicCount; ++k) {
    p.harm[k] = tone.wave == wkSin ? tone.harm[k] : 0.0;
    weights += std::fabs(p.harm[k]);
  }
  p.sumOfWeights = tone.wave == wkSin ? weights : 1.0;
  for (double w : p.harm) p.sumOfSignedWeights += w;
  if (!(std::fabs(p.scale) * 2 * (p.sumOfWeights + 1) < kMaxValue)) return std::nullopt;
  p.rectangleLow = ShapedSample(tone, -1.0, bytesPerSample);
  p.rectangleHigh = ShapedSample(tone, 1.0, bytesPerSample);
  return ChannelKernel(p);
}

int32_t ChannelKernel::Fill(SimdLevel level, int32_t first, int32_t n, int32_t* out) const {
  return Run<false>(level, params_, first, n, {.samples = out}).undecided;
}

double ChannelKernel::Values(SimdLevel level, int32_t first, int32_t n, double* values) const {
  return Run<true>(level, params_, first, n, {.values = values}).margin;
}

}  // namespace sorvel
