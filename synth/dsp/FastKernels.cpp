#include "FastKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "PeriodReduction.h"
#include "Turns.h"
#include "Waveforms.h"

// How the kernels stay byte-exact.
//
// Notation: u = 2^-53 (double rounding unit), theta = i x step the exact phase of frame i,
// T = |step| x (last frame of the block), W = sum of |w_k|, s = |scale| (127 A or 32767 A).
// Prepare checks |i| < 2^21 and s x 2W < 2^40; the kernels of the next three paragraphs run on
// blocks with T <= 2^24 and |step| >= 2^-900 (or 0), those of the last two on all others.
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
//
// Sine at any phase. Beyond T = 2^24 the rotation fails twice: the reference's arguments
// x_k = round64(m step), m = k i, differ from k theta by the rounding, which grows with T to many
// radians, and the split products stop being exact. So each harmonic is evaluated from its own x_k,
// reduced exactly. Write |step| = S 2^e with S = Sh 2^26 + Sl < 2^53 an integer. For m < 2^25 the
// doubles high = m Sh 2^26 and low = m Sl < 2^51 are exact, and round64 keeps the 64 leading bits
// of m S = high + low < 2^78: x_k = sign (m S + d) 2^e with d an integer, |d| <= 2^13. For
// 2^b <= m S < 2^(b+1) it drops the lowest s = b - 63 bits (none below 2^64), which are low's as
// high is a multiple of 2^26, so d = RNE(low / 2^s) 2^s - low, the parity that breaks a tie being
// low's too; all exact in double. 2^b is the leading power of two of the double sum high + low,
// except where that sum rounds up to 2^b, which the sign of low - (2^b - high) tells exactly
// (2^b - high is exact for b >= 53).
// In turns (fractions of 2 pi), m and d being integers,
//     x_k / 2 pi = m c + d g (mod 1),  c = frac(step / 2 pi),  g = frac(sign 2^e / 2 pi),
// whatever the magnitudes. TurnsOf gives both within 2^-127; each is split into parts of 26, 26 and
// 53 bits (c = c1 + c2 + c3, the last rounded, within 2^-104). m c1 and d g1 (51 and 40 bits) are
// exact, and so are their fractions; m c2 < 1/2 and |d g2| < 2^-13 are exact multiples of 2^-52,
// so the sum of all four stays below 2 and exact, and so does its fraction h in [-1/2, 1/2];
// lo = m c3 + d g3, below 2^-26.9, carries three roundings. h + lo is the turn of x_k within 2^-78.
// With n the nearest half turn (-1, 0 or 1), sin x_k = (-1)^n sin r, r = 2 pi ((h - n/2) + lo):
// h - n/2 is exact, the sum is rounded (2^-55 turn, 1.57u) and so is its product with 2 pi rounded
// (0.55u + u at |r| <= pi/2 + 2^-24): r lies within 3.1u of the exact reduced argument. Its Taylor
// polynomial to r^21 leaves under 2^-59, and its evaluation, r + (r r2) P(r2) with
// |(r r2) P| <= 0.65 and P within 1.4u relative, at most 3.5u: s_k lies within 6.7u of sin x_k, the
// reference's within 2^-62. With the sum and the scalings as above,
//     |value - reference value| <= s W (6.7u + 21u + 6u + 2^-58 + 2^-62) < s W 2^-47.9,
// the margin used is s W 2^-47, for every finite step and every |i| < 2^21. A harmonic of weight 0
// adds exactly 0 to the reference's sum as well, and is skipped.
//
// Shaped waves beyond T = 2^24. The phase bound above grows with T and would leave most samples
// undecided. Instead each frame's phase is the reference's own, p_ref = PhaseInPeriod(x) for
// x = (double)(i step in extended precision), computed by FastPhaseInPeriod: the same extended
// steps in constant time, equal to PhaseInPeriod bit for bit (an exact floor, and the exact
// remainder beyond 2^53 periods taken by integer arithmetic rather than by fmodl's loop over the
// exponent). Rounded to a double it is within dp = 2^-50 of p_ref (|p_ref| < 8). From there the
// kernel is the one above with no period edge to respect, as p_ref is already the reduced phase the
// reference evaluates Tri, Nok or Rec at, even where it lies just outside [0, 2 pi): Rec is decided
// 2 dp away from pi, Tri and Nok within s (dp + 2^-47) as derived above.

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
constexpr double kMinSplitStep = 0x1p-900;     // smaller steps make subnormal split products
constexpr double kMaxValue = 1099511627776.0;  // 2^40

constexpr uint64_t kExponentBits = 0x7ff0000000000000;
constexpr uint64_t kReciprocalBits = uint64_t{2 * 1023} << 52;  // minus 2^k's bits: 2^-k's

[[gnu::always_inline]] inline double RoundToInteger(double y) {
  return (y + kRoundMagic) - kRoundMagic;
}

// Taylor polynomials of sin r and cos r for |r| <= pi/4 + 2^-27 (r2 = r r); and of sin r to r^21
// for |r| <= pi/2 + 2^-24.
[[gnu::always_inline]] inline double SinPolynomial(double r, double r2) {
  return r + r * r2 *
                 (kSin3 +
                  r2 * (kSin5 +
                        r2 * (kSin7 +
                              r2 * (kSin9 +
                                    r2 * (kSin11 + r2 * (kSin13 + r2 * (kSin15 + r2 * kSin17)))))));
}
constexpr double kSin19 = -1.0 / 121645100408832000, kSin21 = 1.0 / 51090942171709440000.0;
[[gnu::always_inline]] inline double LongSinPolynomial(double r, double r2) {
  return r +
         r * r2 *
             (kSin3 +
              r2 *
                  (kSin5 +
                   r2 * (kSin7 +
                         r2 * (kSin9 +
                               r2 * (kSin11 +
                                     r2 * (kSin13 +
                                           r2 * (kSin15 +
                                                 r2 * (kSin17 + r2 * (kSin19 + r2 * kSin21)))))))));
}
[[gnu::always_inline]] inline double CosPolynomial(double r2) {
  return (1.0 - 0.5 * r2) +
         r2 * r2 *
             (kCos4 +
              r2 * (kCos6 +
                    r2 * (kCos8 + r2 * (kCos10 + r2 * (kCos12 + r2 * (kCos14 + r2 * kCos16))))));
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
    const double sinR = SinPolynomial(r, r2);
    const double cosR = CosPolynomial(r2);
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

// sin of the reference's argument round64(m step) for an integer multiplier m < 2^25.
[[gnu::always_inline]] inline double SineOfExtendedProduct(double m, const Params& k) {
  // m |step| = high + low exactly, in units of 2^e.
  const double high = m * k.unitsHigh * 0x1p26, low = m * k.unitsLow;
  // Rounding to 64 bits drops the lowest s = c - 63 bits for 2^c <= m |step| < 2^(c+1), none below
  // 2^64. 2^c is the leading power of two of the double sum (at least 2^64), unless that rounded
  // up to 2^c: then the sign bit of low - (2^c - high) is 1, 2^c - high being exact when it
  // matters.
  const uint64_t leading = std::bit_cast<uint64_t>(std::max(high + low, 0x1p64)) & kExponentBits;
  const uint64_t below =
      std::bit_cast<uint64_t>(low - (std::bit_cast<double>(leading) - high)) >> 63;
  const double dropped = std::bit_cast<double>(leading - ((63 + below) << 52));  // 2^s, s >= 0
  const double inverse = std::bit_cast<double>(kReciprocalBits - std::bit_cast<uint64_t>(dropped));
  const double d = RoundToInteger(low * inverse) * dropped - low;
  // The turn m c + d g: whole parts drop out exactly, the rest is h + lo.
  const double mc = m * k.stepTurns[0], dg = d * k.unitTurns[0];
  double h = (((mc - RoundToInteger(mc)) + (dg - RoundToInteger(dg))) + m * k.stepTurns[1]) +
             d * k.unitTurns[1];
  h -= RoundToInteger(h);
  const double lo = m * k.stepTurns[2] + d * k.unitTurns[2];
  // sin 2 pi (h + lo) = (-1)^n sin 2 pi (h - n/2 + lo) for the nearest half turn n in {-1, 0, 1},
  // and (-1)^n = 1 - 2 n^2.
  const double n = RoundToInteger(2 * h);
  const double r = ((h - 0.5 * n) + lo) * kTwoPiDouble;
  return LongSinPolynomial(r, r * r) * (1 - 2 * (n * n));
}

// sums[j] += w sin x_k for frames first + j, j < n, of harmonic k.
[[gnu::always_inline]] inline void AddHarmonic(const Params& k, int harmonic, double w,
                                               int32_t first, int32_t n, double* sums) {
#pragma omp simd
  for (int32_t j = 0; j < n; ++j) {
    const double m = static_cast<double>(first + j) * harmonic;
    sums[j] += SineOfExtendedProduct(m, k) * w;
  }
}

// The sine kernel for any phase: each harmonic from its own extended-precision argument, one
// harmonic after the other. A zero weight adds exactly nothing to the reference's sum either, so
// those harmonics are skipped.
template <bool kValues>
[[gnu::always_inline]] inline int32_t SineTurnsBlock(const Params& k, int32_t first, int32_t n,
                                                     double margin, BlockOutput out) {
  constexpr int32_t kChunk = 512;
  const double scale = k.scale, offset = k.offset * k.sumOfSignedWeights;
  const double lowest = k.lowest, highest = k.highest;
  double sums[kChunk];
  int32_t undecided = 0;
  for (int32_t done = 0; done < n; done += kChunk) {
    const int32_t count = std::min(kChunk, n - done);
    std::fill(sums, sums + count, 0.0);
    for (int h = 0; h < kHarmonicCount; ++h) {
      if (k.harm[h] != 0) AddHarmonic(k, h + 1, k.harm[h], first + done, count, sums);
    }
#pragma omp simd reduction(+ : undecided)
    for (int32_t j = 0; j < count; ++j) {
      const double value = (sums[j] + offset) * scale;
      if constexpr (kValues) {
        out.values[done + j] = value;
      } else {
        const int32_t sample = Decide(value, margin, lowest, highest);
        out.samples[done + j] = sample;
        undecided += sample == kNeedsReference;
      }
    }
  }
  return undecided;
}

// The phase within the period for frames first.., and whether it is clear of the period's edges;
// or, with kGivenPhase, the reference's own phases rounded to doubles, given in givenPhases.
template <int32_t kWave, bool kValues, bool kGivenPhase = false>
[[gnu::always_inline]] inline int32_t ShapedBlock(const Params& k, int32_t first, int32_t n,
                                                  double phaseMargin, double valueMargin,
                                                  BlockOutput out,
                                                  const double* givenPhases = nullptr) {
  const double stepHigh = k.stepHigh, stepLow = k.stepLow, offset = k.offset, scale = k.scale;
  const double lowest = k.lowest, highest = k.highest;
  const double low = k.rectangleLow, high = k.rectangleHigh;
  const double edge = 2 * phaseMargin, farEdge = kTwoPiDouble - 2 * phaseMargin;
  int32_t undecided = 0;
#pragma omp simd reduction(+ : undecided)
  for (int32_t j = 0; j < n; ++j) {
    double p;
    bool clear;
    if constexpr (kGivenPhase) {
      p = givenPhases[j];
      clear = true;  // the reference's own phase: no period edge to be on the wrong side of
    } else {
      const double i = static_cast<double>(first + j);
      const double a = i * stepHigh, b = i * stepLow;
      const double t = RoundToInteger((a + b) * kInverseTwoPi - 0.5);
      p = ((a - t * kTwoPiHigh) + b) - t * kTwoPiLow;
      clear = (p >= edge) & (p <= farEdge);
    }
    // Both sides of every choice are computed and then selected, so that the loop has no branches.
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

// Shaped waves at any phase: the reference's own phase of each frame, computed in extended
// precision as it does, then the vector kernel on those phases.
template <int32_t kWave, bool kValues>
int32_t ShapedReferencePhaseBlock(const Params& k, int32_t first, int32_t n, double phaseMargin,
                                  double valueMargin, BlockOutput out) {
  constexpr int32_t kChunk = 1024;
  double phases[kChunk];
  int32_t undecided = 0;
  for (int32_t done = 0; done < n; done += kChunk) {
    const int32_t count = std::min(kChunk, n - done);
    for (int32_t j = 0; j < count; ++j) {
      const double x = static_cast<double>(static_cast<long double>(first + done + j) * k.step);
      phases[j] = static_cast<double>(FastPhaseInPeriod(x));
    }
    const BlockOutput chunkOut = {.samples = out.samples ? out.samples + done : nullptr,
                                  .values = out.values ? out.values + done : nullptr};
    undecided += ShapedBlock<kWave, kValues, true>(k, first + done, count, phaseMargin, valueMargin,
                                                   chunkOut, phases);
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
double SineTurnsMargin(const Params& k) {
  return std::fabs(k.scale) * k.sumOfWeights * 0x1p-47 * (1 + 0x1p-20);
}
// A double rounding of the reference's own phase, below 8 in magnitude, is within 2^-50 of it.
constexpr double kReferencePhaseMargin = 0x1p-50 * (1 + 0x1p-20);

struct BlockResult {
  double margin;      // the value margin used (for the rectangle, decided by its phase alone, the
                      // margin of its two exact values)
  int32_t undecided;  // samples left as kNeedsReference
};

// Runs the kernel of the channel's waveform over a block.
template <bool kValues>
[[gnu::always_inline]] inline BlockResult RunBlock(const Params& k, int32_t first, int32_t n,
                                                   BlockOutput out) {
  const double maxPhase = std::fabs(k.step) * static_cast<double>(first + n) * (1 + 0x1p-40);
  if (!(k.rotationAllowed && maxPhase <= kMaxPhase)) {
    if (k.wave == wkSin) {
      const double margin = SineTurnsMargin(k);
      return {margin, SineTurnsBlock<kValues>(k, first, n, margin, out)};
    }
    const double phaseMargin = kReferencePhaseMargin;
    const double valueMargin = ShapedValueMargin(k, phaseMargin);
    switch (k.wave) {
      case wkTri:
        return {valueMargin, ShapedReferencePhaseBlock<wkTri, kValues>(k, first, n, phaseMargin,
                                                                       valueMargin, out)};
      case wkNok:
        return {valueMargin, ShapedReferencePhaseBlock<wkNok, kValues>(k, first, n, phaseMargin,
                                                                       valueMargin, out)};
      default:
        return {ShapedValueMargin(k, 0),
                ShapedReferencePhaseBlock<wkRec, kValues>(k, first, n, phaseMargin, 0, out)};
    }
  }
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

// A fraction of a turn as 26 + 26 bits and the rest, rounded.
void SplitTurns(Turns128 t, double parts[3]) {
  parts[0] = std::ldexp(static_cast<double>(t.high >> 38), -26);
  parts[1] = std::ldexp(static_cast<double>((t.high >> 12) & ((uint64_t{1} << 26) - 1)), -52);
  parts[2] = std::ldexp(static_cast<double>(t.high & 0xfff), -64) +
             std::ldexp(static_cast<double>(t.low), -128);
}

// The exact form of the step for the sine at any phase.
void SetTurns(double step, Params& p) {
  int exponent;
  const double mantissa = std::frexp(std::fabs(step), &exponent);
  const uint64_t units = static_cast<uint64_t>(std::ldexp(mantissa, 53));  // |step| = units 2^e
  const int e = exponent - 53;
  p.unitsHigh = static_cast<double>(units >> 26);
  p.unitsLow = static_cast<double>(units & ((uint64_t{1} << 26) - 1));
  Turns128 stepTurns = TurnsOf(units, e), unitTurns = TurnsOf(1, e);
  if (step < 0) {
    stepTurns = NegatedTurns(stepTurns);
    unitTurns = NegatedTurns(unitTurns);
  }
  SplitTurns(stepTurns, p.stepTurns);
  SplitTurns(unitTurns, p.unitTurns);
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

  const bool eightBit = bytesPerSample == 1;
  Params p{};
  p.wave = tone.wave;
  p.step = step;
  p.stepHigh = LeadingBits(step);
  p.stepLow = step - p.stepHigh;
  p.rotationAllowed = step == 0 || std::fabs(step) >= kMinSplitStep;
  SetTurns(step, p);
  p.amp = tone.amp;
  p.bytesPerSample = bytesPerSample;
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
