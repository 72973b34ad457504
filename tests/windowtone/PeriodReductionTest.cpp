// SPDX-License-Identifier: MIT
#include "synth/windowtone/PeriodReduction.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "synth/windowtone/Waveforms.h"

namespace sorvel {
namespace {

// Equal as extended-precision values, bit for bit: the sign of zero and NaN included.
bool SameBits(long double a, long double b) {
  return std::memcmp(&a, &b, 10) == 0;
}

// Doubles of every binary exponent, subnormals included, each with the smallest and the largest
// mantissa and `randomCount` random ones, and their negatives.
std::vector<double> EveryExponent(int randomCount) {
  std::mt19937_64 random(2024);
  std::vector<double> values;
  for (uint64_t exponent = 0; exponent <= 2046; ++exponent) {
    std::vector<uint64_t> mantissas = {exponent == 0 ? 1u : 0u, (uint64_t{1} << 52) - 1};
    for (int r = 0; r < randomCount; ++r) mantissas.push_back(random() >> 12);
    for (uint64_t mantissa : mantissas) {
      const double x = std::bit_cast<double>(exponent << 52 | mantissa);
      values.push_back(x);
      values.push_back(-x);
    }
  }
  return values;
}

// Doubles next to whole multiples of 2 pi, where a remainder or a period count is closest to
// turning over, from one period to far beyond 2^53 periods.
std::vector<double> NearMultiplesOfTwoPi() {
  std::mt19937_64 random(7);
  std::vector<double> values;
  for (int bits = 0; bits <= 120; ++bits) {
    const long double periods = std::ldexp(static_cast<long double>(random() | 1), bits - 63);
    const double nearest = static_cast<double>(std::floor(periods + 1) * kTwoPi);
    for (double x = std::nextafter(nearest, 0.0), n = 0; n < 3; x = std::nextafter(x, 1e300), ++n) {
      values.push_back(x);
      values.push_back(-x);
    }
  }
  return values;
}

TEST(PeriodReductionTest, RemainderIsFmodlBitForBit) {
  std::vector<double> values = EveryExponent(6);
  const std::vector<double> near = NearMultiplesOfTwoPi();
  values.insert(values.end(), near.begin(), near.end());
  for (double x : values) {
    ASSERT_TRUE(SameBits(RemainderTwoPi(x), std::fmod(static_cast<long double>(x), kTwoPi)))
        << std::hexfloat << x << ": " << RemainderTwoPi(x) << " against "
        << std::fmod(static_cast<long double>(x), kTwoPi);
  }
}

TEST(PeriodReductionTest, FastPhaseIsPhaseInPeriodBitForBit) {
  std::vector<double> values = EveryExponent(3);
  const std::vector<double> near = NearMultiplesOfTwoPi();
  values.insert(values.end(), near.begin(), near.end());
  // Where the formula gives way to the exact remainder.
  const double limit = static_cast<double>(kMaxPeriodsForFormula * kTwoPi);
  double below = limit, above = limit;
  for (int n = 0; n < 64; ++n) {
    below = std::nextafter(below, 0.0);
    above = std::nextafter(above, 1e300);
    for (double x : {below, above, -below, -above}) values.push_back(x);
  }
  for (double x : {0.0, -0.0, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max()}) {
    values.push_back(x);
  }
  for (double x : values) {
    ASSERT_TRUE(SameBits(FastPhaseInPeriod(x), PhaseInPeriod(x)))
        << std::hexfloat << x << ": " << FastPhaseInPeriod(x) << " against " << PhaseInPeriod(x);
  }
}

}  // namespace
}  // namespace sorvel
