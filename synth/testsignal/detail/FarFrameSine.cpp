// SPDX-License-Identifier: MIT
#include "synth/testsignal/detail/FarFrameSine.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "synth/detail/KernelBounds.h"
#include "synth/detail/SinePolynomials.h"
#include "synth/testsignal/detail/SampleDecision.h"
#include "synth/windowtone/Turns.h"
#include "synth/windowtone/Waveforms.h"

namespace sorvel {
namespace {

// 2 pi 2^-64, rounded as 2 pi is (the scaling by 2^-64 is exact).
constexpr double kTwoPiDouble = static_cast<double>(kTwoPi);
constexpr double kTwoPiOver2To64 = kTwoPiDouble * 0x1p-64;

// The window of 1 / (2 pi) for the exponent of the last argument.
struct WindowCache {
  int exponent = INT_MIN;
  InverseTwoPiWindow window;
};

// The reference's argument x = fl64(m step) as +-N 2^E, N its 64-bit significand, formed in
// integers: with step = +-S 2^e (S its significand), |m step| = P 2^e for the exact 128-bit
// P = |m| S, and x is P rounded to 64 significant bits, to nearest with ties to even, as the x87
// multiplication rounds (in the extended precision the reference runs in; no product of a frame
// and a step near 2 pi underflows or overflows, and Prepare leaves tiny steps to the reference).
// It gives the same N and E as the x87 product read back from memory, without the stall of
// loading from a 10-byte store, which would cost more than the rest of a far frame's work.
struct ExtendedProduct {
  uint64_t significand = 0;
  int exponent = 0;
};

inline ExtendedProduct RoundedProduct(uint64_t m, uint64_t s, int e) {
  using uint128 = unsigned __int128;
  const uint128 p = uint128{m} * s;
  const uint64_t high = static_cast<uint64_t>(p >> 64), low = static_cast<uint64_t>(p);
  if (high == 0) {
    // Exact: normalised to a leading 1 (a product of 0 stays 0, whose turn is 0 at any exponent).
    const int zeros = low == 0 ? 0 : std::countl_zero(low);
    return {low << zeros, e - zeros};
  }
  const int dropped = 64 - std::countl_zero(high);  // 1 .. 64 bits below the significand
  uint64_t n = static_cast<uint64_t>(p >> dropped);
  const uint128 rest = p & ((uint128{1} << dropped) - 1);
  const uint128 half = uint128{1} << (dropped - 1);
  if (rest > half || (rest == half && (n & 1) != 0)) {
    if (++n == 0) return {uint64_t{1} << 63, e + dropped + 1};  // rounded up to the next power
  }
  return {n, e + dropped};
}

using StepBits = FarFrameSine::Step;

// A step's significand, exponent (as in RoundedProduct) and sign.
StepBits BitsOf(long double step) {
  StepBits bits;
  uint16_t signAndExponent;
  std::memcpy(&bits.significand, &step, sizeof bits.significand);
  std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&step) + 8,
              sizeof signAndExponent);
  bits.exponent = std::max(signAndExponent & 0x7FFF, 1) - 16383 - 63;
  bits.negative = (signAndExponent & 0x8000) != 0;
  return bits;
}

// The sine of the reference's argument x = fl64(m step), m = k i as an int64.
//
// The argument. x = +-N 2^E exactly, from RoundedProduct. Its
// fraction of a turn, TurnsOfWindow(N) with the window of 1 / (2 pi) for E (Turns.h; kept while
// E stays the same, as it does for long runs of frames), negated for x < 0, lies within 2^-127 of
// the exact turn t, whatever the magnitude of x.
//
// Its sine. Keeping its high word H, H 2^-64 lies within 2^-64 + 2^-127 of t. With
// n the nearest half turn to it (the top two bits of H: 0, 1 or 2), D = H - n 2^63 is an exact
// int64 with |D| <= 2^62, and sin x = (-1)^n sin r_t for r_t = 2 pi (t - n/2). The kernel's
// r = fl(fl(D) x fl(2 pi 2^-64)) carries three relative roundings of at most u = 2^-53, u/2 and u
// on |r| <= pi/2, 3.93u, and the truncation 2 pi (2^-64 + 2^-127) < 2^-61.3: |r - r_t| < 3.94u.
// LongSinPolynomial on |r| <= pi/2 leaves under 2^-59 and evaluates within 3.5u
// (SineTurnsKernel.h), so s_k lies within 7.5u of sin x, and glibc's sinl, the reference's,
// within 2^-62.
//
// The value. The weighted sum of the s_k, the offset and the scaling are those of the turns
// kernel (SineTurnsKernel.h: 21u W for the sum with the 8-bit offset, 6u W for the two scalings,
// the reference's own sum 2^-58 W), here at the encoding's scale s = fl53(unit x amp):
//     |value - reference value| <= s W (7.5u + 21u + 6u + 2^-58 + 2^-62) < s W 2^-47.8,
// below s W kTurnsSineBound, the margin (widened by kMarginSlack over its own roundings).
// Harmonics of weight 0 add exactly 0 to the reference's sum and are skipped, as there.
//
// The reduced argument of x = fl64(m step), with the sign of its half turn folded in:
// (-1)^n r, whose polynomial, odd in r bit for bit, is (-1)^n times r's. NaN beyond the table.
double ReducedArgument(int64_t m, const StepBits& step, WindowCache& cache) {
  const uint64_t magnitude = m < 0 ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
  const ExtendedProduct x = RoundedProduct(magnitude, step.significand, step.exponent);
  if (x.exponent != cache.exponent) {
    if (x.exponent > kMaxTurnsExponent) return NAN;
    cache = {x.exponent, InverseTwoPiBits(x.exponent)};
  }
  Turns128 turns = TurnsOfWindow(x.significand, cache.window);
  if (step.negative != (m < 0)) turns = NegatedTurns(turns);
  const uint64_t n = ((turns.high >> 62) + 1) >> 1;  // 0, 1 or 2
  const int64_t d = static_cast<int64_t>(turns.high - ((n & 1) << 63));
  const double r = static_cast<double>(d) * kTwoPiOver2To64;
  return n == 1 ? -r : r;
}

// The vector path: the same sine of the reference's argument x = fl64(m step), with every step of
// the exact reduction above done in double arithmetic, lane by lane, for the m < 2^36 and the
// steps 2^-900 <= |step| < 16 that long renders meet (m = k i reaches 1.2 x 10^9 in ten minutes at
// 192 kHz).
//
// The argument. |step| = S 2^e with S < 2^53 an integer, so m |step| = m S 2^e with m S < 2^89.
// The x87 product keeps its 64 leading bits, dropping the lowest s = b - 64 of them where
// 2^(b-1) <= m S < 2^b, none for b <= 64: x = sign (m S + d) 2^e with the integer
// d = RNE(m S / 2^s) 2^s - m S, |d| <= 2^(s-1), the tie going to the even quotient. b, and so s,
// is the same for every frame of a chunk (VectorChunk checks it at both ends, in integers: m S
// grows with the frame), and s <= 25, so d depends only on R = m S mod 2^26: d = RNE(R / 2^s) 2^s
// - R, the parity of the quotient being bit s of m S in either. R is formed exactly in doubles:
// m mod 2^26 and S mod 2^26 are whole numbers below 2^26, their product below 2^52, and each mod is
// y - floor(y / 2^26) 2^26 with floor(z) = RNE(z - (1/2 - 2^-27)), exact for the z on a grid of
// 2^-26 below 2^26 met here (z - 1/2 + 2^-27 has 53 bits at most and lies strictly within 1/2 of
// floor z).
//
// Its turn. With c = frac(sign S 2^e / 2 pi) (TurnsOf, within 2^-127) and g = sign 2^e / 2 pi,
//     x / 2 pi = m c + d g (mod 1), m and d being integers.
// c = c1 + c2 + c3 + c4: c1, c2 and c3 the next 17 bits each (on grids of 2^-17, 2^-34, 2^-51),
// c4 the rest rounded (below 2^-51, within 2^-103). m c1 (< 2^36 on 2^-17), m c2 (< 2^19 on 2^-34)
// and m c3 (< 4 on 2^-51) are exact in 53 bits, and so are their fractions in [-1/2, 1/2] and the
// sum of the three (below 3/2 on 2^-51), whose own fraction h in [-1/2, 1/2] is exact.
// lo = m c4 + d g: |m c4| < 2^-15, |d g| < 2^24 2^-48 / 2 pi < 2^-26, their errors (c4's 2^-67,
// c's 2^-91, the two products and the sum, 2^-68 each) below 2^-65.9 of a turn. The rest is the
// scalar path's: n the nearest half turn to h, r = 2 pi ((h - n/2) + lo), (h - n/2) exact, the
// sum rounded (2^-55 of a turn), the product with 2 pi rounded: r within 3.2u of the exact reduced
// argument, and with the polynomial (3.5u on |r| <= pi/2 + 2^-24) s_k within 6.8u of sin x, below
// the scalar path's bound and so within its margin.
[[gnu::always_inline]] inline double SineOfFarProduct(double m, double unitsLow,
                                                      const double* stepTurns, double unitTurn,
                                                      double dropped, double inverse) {
  constexpr double k2To26 = 0x1p26, k2ToMinus26 = 0x1p-26, kFloorBias = 0.5 - 0x1p-27;
  const double mLow = m - RoundToInteger(m * k2ToMinus26 - kFloorBias) * k2To26;
  const double product = mLow * unitsLow;
  const double r26 = product - RoundToInteger(product * k2ToMinus26 - kFloorBias) * k2To26;
  const double d = RoundToInteger(r26 * inverse) * dropped - r26;
  const double mc1 = m * stepTurns[0], mc2 = m * stepTurns[1], mc3 = m * stepTurns[2];
  double h =
      ((mc1 - RoundToInteger(mc1)) + (mc2 - RoundToInteger(mc2))) + (mc3 - RoundToInteger(mc3));
  h -= RoundToInteger(h);
  const double lo = m * stepTurns[3] + d * unitTurn;
  // sin 2 pi (h + lo) = (-1)^n sin 2 pi (h - n/2 + lo), and (-1)^n = 1 - 2 n^2.
  const double n = RoundToInteger(2 * h);
  const double r = ((h - 0.5 * n) + lo) * kTwoPiDouble;
  return LongSinPolynomial(r, r * r) * (1 - 2 * (n * n));
}

// sums[j] += w sin x of m = k (first + j), j < count, on the vector path (RunAt), the same
// element by element on every unit.
[[gnu::always_inline]] inline void AddFarSines(int64_t first, int32_t count, int k, double w,
                                               double unitsLow, const double* stepTurns,
                                               double unitTurn, double dropped, double* sums) {
  const double inverse = 1 / dropped;  // exact: a power of two
  const double k_ = k;
  const double base = static_cast<double>(first);
#pragma omp simd
  for (int32_t j = 0; j < count; ++j) {
    const double m = (base + j) * k_;
    sums[j] += SineOfFarProduct(m, unitsLow, stepTurns, unitTurn, dropped, inverse) * w;
  }
}

// sums[j] += sin(arguments[j]) x w over a chunk, compiled once per vector unit (RunAt). The
// arithmetic is the same element by element on each (no contraction into fused multiply-adds), so
// every copy gives the same bits, which the renderer's tests compare at far frames on every level.
[[gnu::always_inline]] inline void AddSines(const double* arguments, int32_t count, double w,
                                            double* sums) {
#pragma omp simd
  for (int32_t j = 0; j < count; ++j) {
    const double r = arguments[j];
    sums[j] += LongSinPolynomial(r, r * r) * w;
  }
}
}  // namespace

std::optional<FarFrameSine> FarFrameSine::Prepare(const ChannelTone& tone, SampleScale scale) {
  if (!kExtendedIsX87 || tone.wave != wkSin || !std::isfinite(tone.phaseStep) ||
      !std::isfinite(tone.amp)) {
    return std::nullopt;
  }
  // Steps so small that a product could be subnormal, which no frequency gives, are left to the
  // reference: RoundedProduct rounds as for normal numbers.
  if (tone.phaseStep != 0 && std::fabs(tone.phaseStep) < 0x1p-16000L) return std::nullopt;
  FarFrameSine sine;
  sine.step_ = BitsOf(tone.phaseStep);
  double weights = 0, signedWeights = 0;
  for (int k = 0; k < kHarmonicCount; ++k) {
    sine.weights_[k] = tone.harm[k];
    weights += std::fabs(tone.harm[k]);
    signedWeights += tone.harm[k];
    if (tone.harm[k] != 0) sine.harmonics_[sine.harmonicCount_++] = k;
  }
  sine.offset_ = scale.offset ? signedWeights : 0.0;
  sine.scale_ = static_cast<double>(scale.unit * tone.amp);
  // Every value, with the 8-bit offset, stays far below 2^50, where rounding is exact.
  if (!(std::fabs(sine.scale_) * 2 * (weights + 1) < kMaxKernelValue)) return std::nullopt;
  sine.margin_ = std::fabs(sine.scale_) * weights * kTurnsSineBound * kMarginSlack;
  sine.PrepareVector(tone.phaseStep);
  return sine;
}

void FarFrameSine::PrepareVector(double step) {
  const double magnitude = std::fabs(step);
  vector_ = magnitude >= 0x1p-900 && magnitude < 16;
  if (!vector_) return;
  int exponent;
  const double mantissa = std::frexp(magnitude, &exponent);
  units_ = static_cast<uint64_t>(std::ldexp(mantissa, 53));
  const int e = exponent - 53;
  unitsLow_ = static_cast<double>(units_ & ((uint64_t{1} << 26) - 1));
  Turns128 turns = TurnsOf(units_, e);
  if (step < 0) turns = NegatedTurns(turns);
  stepTurns_[0] = std::ldexp(static_cast<double>(turns.high >> 47), -17);
  stepTurns_[1] = std::ldexp(static_cast<double>((turns.high >> 30) & 0x1FFFF), -34);
  stepTurns_[2] = std::ldexp(static_cast<double>((turns.high >> 13) & 0x1FFFF), -51);
  stepTurns_[3] = std::ldexp(static_cast<double>(turns.high & 0x1FFF), -64) +
                  std::ldexp(static_cast<double>(turns.low), -128);
  unitTurn_ = static_cast<double>(std::ldexp(1.0L, e) / kTwoPi) * (step < 0 ? -1 : 1);
}

bool FarFrameSine::VectorChunk(int64_t first, int32_t n, int k, int& dropped) const {
  using uint128 = unsigned __int128;
  constexpr int64_t kLimit = int64_t{1} << 36;
  if (!vector_ || first < 0 || n <= 0 || first >= kLimit) return false;
  const uint64_t lowest = static_cast<uint64_t>(k) * static_cast<uint64_t>(first);
  const uint64_t highest = static_cast<uint64_t>(k) * static_cast<uint64_t>(first + n - 1);
  if (highest >= static_cast<uint64_t>(kLimit)) return false;
  const auto bits = [&](uint64_t m) {
    const uint128 p = uint128{m} * units_;
    const uint64_t high = static_cast<uint64_t>(p >> 64), low = static_cast<uint64_t>(p);
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
  };
  const int b = bits(highest);
  if (bits(lowest) != b) return false;
  dropped = std::max(b - 64, 0);
  return true;
}

void FarFrameSine::Values(int64_t first, int32_t n, double* out, SimdLevel simd) const {
  constexpr int32_t kChunk = 512;
  double arguments[kChunk];
  WindowCache cache;
  for (int32_t done = 0; done < n; done += kChunk) {
    const int32_t count = std::min(kChunk, n - done);
    double* sums = out + done;
    std::fill(sums, sums + count, 0.0);
    for (int h = 0; h < harmonicCount_; ++h) {
      const int k = harmonics_[h] + 1;
      if (int dropped; VectorChunk(first + done, count, k, dropped)) {
        RunAt<AddFarSines>(simd, first + done, count, k, weights_[k - 1], unitsLow_, stepTurns_,
                           unitTurn_, std::ldexp(1.0, dropped), sums);
        continue;
      }
      // The exact reductions one frame at a time, then the polynomials over the chunk.
      for (int32_t j = 0; j < count; ++j) {
        arguments[j] = ReducedArgument(k * (first + done + j), step_, cache);
      }
      RunAt<AddSines>(simd, arguments, count, weights_[k - 1], sums);
    }
    for (int32_t j = 0; j < count; ++j) sums[j] = (sums[j] + offset_) * scale_;
  }
}

}  // namespace sorvel
