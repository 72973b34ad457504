// SPDX-License-Identifier: MIT
#include "synth/windowtone/PeriodReduction.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "synth/windowtone/Waveforms.h"

namespace sorvel {
namespace {

using uint128 = unsigned __int128;

// 2 pi in extended precision is P 2^-61 with P a 64-bit integer.
constexpr uint64_t kTwoPiUnits = static_cast<uint64_t>(kTwoPi * 0x1p61L);
static_assert(!kExtendedIsX87 || static_cast<long double>(kTwoPiUnits) * 0x1p-61L == kTwoPi);
static_assert(kTwoPiUnits >> 63 == 1);

// A finite double of magnitude 2 pi or more is M 2^E with M < 2^53 and -50 <= E <= 971, so
// x 2^61 = M 2^(E + 61) with E + 61 in 11..1032.
constexpr int kMaxScaledExponent = 971 + 61;

// 2^j mod P for j = 0..kMaxScaledExponent, by doubling.
constexpr std::array<uint64_t, kMaxScaledExponent + 1> PowersOfTwoModulo() {
  std::array<uint64_t, kMaxScaledExponent + 1> powers{};
  uint128 power = 1;
  for (uint64_t& entry : powers) {
    entry = static_cast<uint64_t>(power);
    power = (power * 2) % kTwoPiUnits;
  }
  return powers;
}
constexpr auto kPowersOfTwoModulo = PowersOfTwoModulo();

// floorl(v) for |v| < 2^62, -0 included: adding 3 x 2^62 leaves no fraction bits in the 64-bit
// mantissa, so the sum rounds v to an integer (to nearest); one step down where that rounded up.
// Exact, without floorl's switches of the rounding mode.
long double FloorOfPeriods(long double v) {
  if constexpr (!kExtendedIsX87) return std::floor(v);
  constexpr long double kIntegerMagic = 0x3p62L;
  if (v == 0) return v;
  const long double nearest = (v + kIntegerMagic) - kIntegerMagic;
  return nearest > v ? nearest - 1 : nearest;
}

}  // namespace

// x 2^61 = M 2^(E+61) is an integer; its remainder modulo P is M (2^(E+61) mod P) mod P, one
// 117-bit product reduced once. The remainder of x is that times 2^-61, below 2 pi and a multiple
// of 2^-61, so a long double holds it exactly, as fmodl's own exact result; the sign is x's,
// zero included.
long double RemainderTwoPi(double x) {
  if (!kExtendedIsX87 || !std::isfinite(x) || !(std::fabs(x) >= kTwoPi)) {
    return std::fmod(static_cast<long double>(x), kTwoPi);  // x itself, or NaN
  }
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
  const uint64_t units =
      static_cast<uint64_t>(uint128{mantissa} * kPowersOfTwoModulo[exponent + 61] % kTwoPiUnits);
  const long double remainder = static_cast<long double>(units) * 0x1p-61L;
  return std::signbit(x) ? -remainder : remainder;
}

// The steps of PhaseInPeriod, one for one.
long double FastPhaseInPeriod(double x) {
  if (!std::isfinite(x)) return 0;
  const long double periods = x / kTwoPi;
  if (std::fabs(periods) < kMaxPeriodsForFormula) {
    const long double twiceT = 2 * FloorOfPeriods(periods);
    return x - twiceT * kPi;
  }
  long double p = RemainderTwoPi(x);
  if (p < 0) p += kTwoPi;
  return p;
}

}  // namespace sorvel
