// SPDX-License-Identifier: MIT
#include "synth/windowtone/Turns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "synth/windowtone/Waveforms.h"

namespace sorvel {
namespace {

// The angle of a fraction of a turn, in radians, within about 2^-62.
long double AngleOf(Turns128 t) {
  return (static_cast<long double>(t.high) * 0x1p-64L +
          static_cast<long double>(t.low) * 0x1p-128L) *
         kTwoPi;
}

// The turn of s 2^e, for every exponent a double's phase step can have and beyond, lands where
// the C library's own reduction puts the angle: both its sine and its cosine agree (the library
// reduces huge arguments with its own table of 2 / pi, so this checks every bit of ours that an
// exponent reaches).
TEST(TurnsTest, TurnOfEveryExponentHasTheSineAndCosineOfTheAngle) {
  std::mt19937_64 random(11);
  for (int e = -1130; e <= kMaxTurnsExponent; ++e) {
    const uint64_t s = random() >> 11;  // below 2^53
    const long double angle = std::ldexp(static_cast<long double>(s), e);
    const Turns128 turn = TurnsOf(s, e);
    const Turns128 negated = NegatedTurns(turn);
    EXPECT_LE(std::fabs(std::sin(AngleOf(turn)) - std::sin(angle)), 0x1p-60L)
        << "s " << s << ", e " << e;
    EXPECT_LE(std::fabs(std::cos(AngleOf(turn)) - std::cos(angle)), 0x1p-60L)
        << "s " << s << ", e " << e;
    EXPECT_LE(std::fabs(std::sin(AngleOf(negated)) + std::sin(angle)), 0x1p-60L) << "e " << e;
  }
}

// With the window of an exponent, the fraction of a 64-bit significand is TurnsOf's: bit for bit
// below 2^53, and for the full 64 bits the sum of its two halves' fractions, within the 2^-127
// each is truncated by (the two computations truncate in different places).
TEST(TurnsTest, WindowGivesTheTurnOfSixtyFourBitSignificands) {
  std::mt19937_64 random(64);
  for (int e = -1130; e <= kMaxTurnsExponent - 32; ++e) {
    const InverseTwoPiWindow window = InverseTwoPiBits(e);
    const uint64_t small = random() >> 11;
    const Turns128 direct = TurnsOfWindow(small, window), split = TurnsOf(small, e);
    EXPECT_EQ(direct.high, split.high) << e;
    EXPECT_EQ(direct.low, split.low) << e;
    const uint64_t s = random() | uint64_t{1} << 63;
    const Turns128 high = TurnsOf(s >> 32, e + 32), low = TurnsOf(s & 0xFFFFFFFF, e);
    using uint128 = unsigned __int128;
    const uint128 sum = (uint128{high.high} << 64 | high.low) + (uint128{low.high} << 64 | low.low);
    const Turns128 whole = TurnsOfWindow(s, window);
    const uint128 difference = (uint128{whole.high} << 64 | whole.low) - sum;
    // Either may lie below the other by less than 2^-126 of a turn (2 units of the low word).
    EXPECT_TRUE(difference <= 2 || -difference <= 2) << "e " << e;
  }
}

TEST(TurnsTest, WholeTurnsVanish) {
  // 2^e radians for e <= -130 is below a unit of the last place; zero has no turn.
  EXPECT_EQ(TurnsOf(1, -140).high, 0u);
  EXPECT_EQ(TurnsOf(0, 900).high, 0u);
  EXPECT_EQ(TurnsOf(0, 900).low, 0u);
  const Turns128 zero = NegatedTurns({});
  EXPECT_EQ(zero.high, 0u);
  EXPECT_EQ(zero.low, 0u);
}

}  // namespace
}  // namespace sorvel
