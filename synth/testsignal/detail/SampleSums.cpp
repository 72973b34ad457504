// SPDX-License-Identifier: MIT
#include "synth/testsignal/detail/SampleSums.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace sorvel {
namespace {

// A chunk's integers, compiled once per vector unit (RunAt). Integer arithmetic only, so every
// unit gives the same sums, and exact: with s = a 2^16 + b (a = s >> 16, 0 <= b < 2^16),
// s^2 = a^2 2^32 + 2 a b 2^16 + b^2, and over the at most kMaxChunkFrames = 2^12 samples of a
// chunk each of the sums of a^2 (< 2^42), a b (< 2^43 in magnitude), b^2 (< 2^44) and s (< 2^43)
// fits 64 bits.
struct ChunkIntegers {
  int64_t sum = 0, highSquares = 0, crossProducts = 0, lowSquares = 0, clipped = 0;
  int32_t low = std::numeric_limits<int32_t>::max(), high = std::numeric_limits<int32_t>::min();
};

[[gnu::always_inline]] inline ChunkIntegers SumIntegers(const int32_t* samples, int32_t n,
                                                        int32_t lowest, int32_t highest) {
  ChunkIntegers t;
  int64_t sum = 0, highSquares = 0, crossProducts = 0, lowSquares = 0, clipped = 0;
  int32_t low = t.low, high = t.high;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t s = samples[j];
    low = std::min(low, s);
    high = std::max(high, s);
    clipped += (s == lowest) | (s == highest);
    const int64_t a = s >> 16, b = s & 0xFFFF;
    sum += s;
    highSquares += a * a;
    crossProducts += a * b;
    lowSquares += b * b;
  }
  return {sum, highSquares, crossProducts, lowSquares, clipped, low, high};
}

// A chunk's floats, compiled once per vector unit (RunAt): the squares summed in four lanes, frame
// j in lane j mod 4, then the lanes and the last frames in a fixed order, so that every unit gives
// the same bits. x^2 of a binary32 x is exact in a double.
struct ChunkFloats {
  double squares = 0, low = 0, high = 0;
  int64_t clipped = 0;
};

using Quad = double __attribute__((vector_size(4 * sizeof(double))));

[[gnu::always_inline]] inline ChunkFloats SumFloats(const int32_t* samples, int32_t n) {
  Quad squares = {0, 0, 0, 0}, low = squares, high = squares;
  int64_t clipped = 0;
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    Quad x;
    for (int k = 0; k < 4; ++k) x[k] = std::bit_cast<float>(samples[j + k]);
    squares += x * x;
    low = x < low ? x : low;
    high = x > high ? x : high;
    for (int k = 0; k < 4; ++k) clipped += std::fabs(x[k]) == 1.0;
  }
  ChunkFloats c;
  c.squares = (squares[0] + squares[1]) + (squares[2] + squares[3]);
  c.low = std::min(std::min(low[0], low[1]), std::min(low[2], low[3]));
  c.high = std::max(std::max(high[0], high[1]), std::max(high[2], high[3]));
  for (; j < n; ++j) {
    const double x = std::bit_cast<float>(samples[j]);
    c.squares += x * x;
    c.low = std::min(c.low, x);
    c.high = std::max(c.high, x);
    clipped += std::fabs(x) == 1.0;
  }
  c.clipped = clipped;
  return c;
}

using uint128 = unsigned __int128;

}  // namespace

SampleTotals SampleSummer::Of(const int32_t* samples, int32_t n, SimdLevel simd) const {
  SampleTotals totals;
  totals.samples = n;
  if (n == 0) return totals;
  if (!scale_.isFloat) {
    const ChunkIntegers c =
        RunAt<SumIntegers>(simd, samples, n, static_cast<int32_t>(scale_.lowest),
                           static_cast<int32_t>(scale_.highest));
    totals.sum = c.sum;
    // 2 a b 2^16 may be negative; the sum of all three terms, a sum of squares, is not.
    const __int128 squares = static_cast<__int128>(c.highSquares) * (__int128{1} << 32) +
                             static_cast<__int128>(c.crossProducts) * (__int128{1} << 17) +
                             c.lowSquares;
    totals.sumOfSquares = static_cast<uint128>(squares);
    totals.low = std::min(0.0, c.low - scale_.zero);
    totals.high = std::max(0.0, c.high - scale_.zero);
    totals.clipped = c.clipped;
    return totals;
  }
  const ChunkFloats c = RunAt<SumFloats>(simd, samples, n);
  totals.floatSquares = c.squares;
  totals.low = c.low;
  totals.high = c.high;
  totals.clipped = c.clipped;
  return totals;
}

SampleTotals SampleSummer::OfRepeated(int32_t sample, int64_t n) const {
  if (n == 0) return {};
  SampleTotals totals = Of(&sample, 1, SimdLevel::kSse2);
  totals.samples = n;
  totals.sum *= n;
  totals.sumOfSquares *= static_cast<uint128>(n);
  totals.floatSquares *= static_cast<double>(n);
  totals.clipped *= n;
  return totals;
}

StoredSums SampleSummer::Sums(const SampleTotals& totals) const {
  StoredSums sums;
  sums.samples = totals.samples;
  sums.low = totals.low;
  sums.high = totals.high;
  sums.clipped = totals.clipped;
  if (scale_.isFloat) {
    sums.squares = totals.floatSquares;
    return sums;
  }
  // The sum of (s - z)^2 = sum s^2 - 2 z sum s + n z^2: exact in integers for a whole z (8-bit
  // samples on 128, or 0), else (the window's 8-bit rest) in extended precision.
  const double zero = scale_.zero;
  if (zero == std::floor(zero)) {
    const __int128 z = static_cast<__int128>(zero);
    const uint128 squares = totals.sumOfSquares - static_cast<uint128>(2 * z * totals.sum) +
                            static_cast<uint128>(totals.samples * z * z);
    sums.squares = static_cast<double>(squares);
  } else {
    const long double z = zero;
    sums.squares = static_cast<double>(static_cast<long double>(totals.sumOfSquares) -
                                       2 * z * static_cast<long double>(totals.sum) +
                                       static_cast<long double>(totals.samples) * z * z);
  }
  return sums;
}

void MergeTotals(SampleTotals& total, const SampleTotals& later) {
  total.samples += later.samples;
  total.sum += later.sum;
  total.sumOfSquares += later.sumOfSquares;
  total.floatSquares += later.floatSquares;
  total.low = std::min(total.low, later.low);
  total.high = std::max(total.high, later.high);
  total.clipped += later.clipped;
}

}  // namespace sorvel
