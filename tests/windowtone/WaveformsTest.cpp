// SPDX-License-Identifier: MIT
#include "synth/windowtone/Waveforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorvel {
namespace {

// Phase 0 involves no rounded multiple of pi, so the three starting values are compared exactly.
TEST(WaveformsTest, AllStartAtMinusOne) {
  EXPECT_EQ(Tri(0), -1.0);
  EXPECT_EQ(Nok(0), -1.0);
  EXPECT_EQ(Rec(0), -1.0);
}

TEST(WaveformsTest, ShapesWithinOnePeriod) {
  const double quarter = static_cast<double>(kPi / 2);
  // `quarter` is pi/2 rounded to a double, so the sloping waves get a tolerance; Rec has flat
  // levels there and is compared exactly.
  EXPECT_NEAR(Tri(quarter), 0.0, 1e-15);
  EXPECT_NEAR(Tri(3 * quarter), 0.0, 1e-15);
  EXPECT_NEAR(Nok(quarter), -0.5, 1e-15);
  EXPECT_NEAR(Nok(3 * quarter), 0.5, 1e-15);
  EXPECT_EQ(Rec(quarter), -1.0);
  EXPECT_EQ(Rec(3 * quarter), 1.0);
  // One period later the same values come back.
  const double period = static_cast<double>(kTwoPi);
  // The tolerance is ten times wider because the sums round too: doubles near 7.85 lie about
  // 8.9e-16 apart, near 11 about 1.8e-15.
  EXPECT_NEAR(Tri(period + quarter), 0.0, 1e-14);
  EXPECT_NEAR(Nok(period + 3 * quarter), 0.5, 1e-14);
}

TEST(WaveformsTest, RectangleIsLowUpToPiInclusive) {
  // pi rounded to a double lies just below the extended pi.
  EXPECT_EQ(Rec(static_cast<double>(kPi)), -1.0);
  EXPECT_EQ(Rec(std::nextafter(static_cast<double>(kPi), 4.0)), 1.0);
}

TEST(WaveformsTest, NegativePhasesReduceIntoTheSamePeriod) {
  const double quarter = static_cast<double>(kPi / 2);
  // -pi/2 is phase 3 pi/2.
  EXPECT_NEAR(Nok(-quarter), 0.5, 1e-15);
  EXPECT_NEAR(Tri(-quarter), 0.0, 1e-15);
  EXPECT_EQ(Rec(-quarter), 1.0);
  for (double x = -1000.0; x < 0; x += 0.37) {
    const long double p = PhaseInPeriod(x);
    // The slack lets a reduced phase miss either end of the period by rounding; the extreme phases
    // below get none.
    EXPECT_GE(p, -1e-12L) << x;
    EXPECT_LT(p, kTwoPi + 1e-12L) << x;
  }
}

TEST(WaveformsTest, ExtremePhasesStayWithinRange) {
  const double extremes[] = {1e17,
                             -1e17,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::max(),
                             4e19,
                             5e15,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
  for (double x : extremes) {
    for (double value : {Tri(x), Nok(x), Rec(x)}) {
      // Comparisons with NaN are false, so these bounds also require a number back for infinite
      // and NaN phases.
      EXPECT_GE(value, -1.0) << x;
      EXPECT_LE(value, 1.0) << x;
    }
    const long double p = PhaseInPeriod(x);
    EXPECT_GE(p, 0.0L) << x;
    EXPECT_LT(p, kTwoPi) << x;
  }
}

}  // namespace
}  // namespace sorvel
