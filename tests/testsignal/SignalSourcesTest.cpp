// SPDX-License-Identifier: MIT
#include "synth/testsignal/SignalSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "synth/windowtone/Waveforms.h"

namespace sorvel {
namespace {

constexpr const char* kNeedsX87 =
    "sweep and pink values are defined in x87 80-bit arithmetic; long double is wider here";

// Calls `render(first, n, out)` in blocks of the given sizes, cycled, until `frames` are done.
template <class Render>
std::vector<double> InBlocks(int64_t frames, const std::vector<int64_t>& sizes, Render render) {
  std::vector<double> out(frames);
  int64_t first = 0;
  for (size_t b = 0; first < frames; ++b) {
    const int64_t n = std::min(sizes[b % sizes.size()], frames - first);
    render(first, n, out.data() + first);
    first += n;
  }
  return out;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

const std::vector<std::vector<int64_t>> kBlockPatterns = {{1}, {7, 1000, 3}, {1023, 1025}, {4096}};

// ---------------------------------------------------------------------------------------------
// Sweeps

struct SweepCase {
  std::string name;
  SignalKind kind;
  double f1, f2;
  int32_t rate;
  int64_t frames;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << c.name;
}

// The phase in turns straight from the definition, in extended precision.
long double DefinedTurns(const SweepCase& c, long double frame) {
  const long double t = frame / c.rate;
  const long double T = static_cast<long double>(c.frames) / c.rate;
  if (c.kind == SignalKind::kLinearSweep) return c.f1 * t + (c.f2 - c.f1) * t * t / (2 * T);
  const long double L = T / std::log(static_cast<long double>(c.f2) / c.f1);
  return c.f1 * L * std::expm1(t / L);
}

std::vector<double> Sweep(const SweepCase& c, int64_t first, int64_t n) {
  ChannelSignal s;
  s.kind = c.kind;
  s.freq = c.f1;
  s.endFreq = c.f2;
  std::vector<double> out(n);
  SweepValues(s, c.rate, c.frames, first, n, out.data());
  return out;
}

class SweepTest : public testing::TestWithParam<SweepCase> {};

TEST_P(SweepTest, StartsAtPhaseZeroAndFollowsTheDefinition) {
  const SweepCase& c = GetParam();
  const std::vector<double> f = Sweep(c, 0, c.frames);
  EXPECT_EQ(f[0], 0.0);
  double worst = 0;
  for (int64_t i = 0; i < c.frames; i += 1 + i % 97) {
    const long double turns = DefinedTurns(c, static_cast<long double>(i));
    const long double defined = std::sin(kTwoPi * (turns - std::floor(turns)));
    worst = std::max(worst, static_cast<double>(std::fabs(defined - f[i])));
    ASSERT_LE(std::fabs(f[i]), 1.0) << "frame " << i;
  }
  EXPECT_LT(worst, 1e-11);
}

// The frequency measured from the samples: zero crossings (linearly interpolated) counted over
// a twentieth of the sweep at its start, middle and end, against the definition's mean frequency
// between the first and the last crossing counted.
TEST_P(SweepTest, MeasuredFrequencyFollowsTheSweep) {
  const SweepCase& c = GetParam();
  const std::vector<double> f = Sweep(c, 0, c.frames);
  const int64_t window = c.frames / 20;
  for (const int64_t from : {int64_t{0}, (c.frames - window) / 2, c.frames - window}) {
    std::vector<long double> crossings;
    for (int64_t n = from; n + 1 < from + window; ++n) {
      if ((f[n] < 0) != (f[n + 1] < 0)) crossings.push_back(n + f[n] / (f[n] - f[n + 1]));
    }
    ASSERT_GE(crossings.size(), 10u) << "from frame " << from;
    const long double first = crossings.front(), last = crossings.back();
    const long double seconds = (last - first) / c.rate;
    const double measured = static_cast<double>((crossings.size() - 1) / 2.0L / seconds);
    const double defined =
        static_cast<double>((DefinedTurns(c, last) - DefinedTurns(c, first)) / seconds);
    EXPECT_NEAR(measured, defined, defined * 1e-3) << "from frame " << from;
  }
}

TEST_P(SweepTest, BlocksGiveTheSameBits) {
  const SweepCase& c = GetParam();
  const std::vector<double> whole = Sweep(c, 0, c.frames);
  for (const auto& sizes : kBlockPatterns) {
    const auto blocks = InBlocks(c.frames, sizes, [&](int64_t first, int64_t n, double* out) {
      const std::vector<double> part = Sweep(c, first, n);
      std::copy(part.begin(), part.end(), out);
    });
    EXPECT_TRUE(SameBits(whole, blocks)) << "blocks of " << sizes[0];
  }
}

TEST_P(SweepTest, EveryInstructionSetGivesTheSameBits) {
  const SweepCase& c = GetParam();
  ChannelSignal s;
  s.kind = c.kind;
  s.freq = c.f1;
  s.endFreq = c.f2;
  std::vector<double> sse2(c.frames), other(c.frames);
  SweepValues(s, c.rate, c.frames, 0, c.frames, sse2.data(), SimdLevel::kSse2);
  for (SimdLevel level : {SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (!SimdLevelSupported(level)) continue;
    SweepValues(s, c.rate, c.frames, 0, c.frames, other.data(), level);
    EXPECT_TRUE(SameBits(sse2, other)) << SimdLevelName(level);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, SweepTest,
    testing::Values(
        SweepCase{"Exp20To20kAt48k", SignalKind::kExpSweep, 20, 20000, 48000, 480000},
        SweepCase{"ExpDownAt8k", SignalKind::kExpSweep, 3000, 50, 8000, 40000},
        SweepCase{"ExpTo90kAt192k", SignalKind::kExpSweep, 500, 90000, 192000, 96000},
        SweepCase{"Lin20To20kAt44k1", SignalKind::kLinearSweep, 20, 20000, 44100, 441000},
        SweepCase{"LinDownAt96k", SignalKind::kLinearSweep, 30000, 1000, 96000, 96000},
        SweepCase{"LinTo170kAt384k", SignalKind::kLinearSweep, 1000, 170000, 384000, 38400}),
    [](const auto& info) { return info.param.name; });

TEST(Sweep, ExponentialFromFToFIsTheSteadyTone) {
  ChannelSignal s;
  s.kind = SignalKind::kExpSweep;
  s.freq = s.endFreq = 1000;
  std::vector<double> f(4800);
  SweepValues(s, 48000, 4800, 0, 4800, f.data());
  for (int64_t i = 0; i < 4800; i += 7) {
    EXPECT_NEAR(f[i], std::sin(kTwoPi * i / 48), 1e-13) << "frame " << i;
  }
}

// The definition is the code: these bits are what every build of it must give.
TEST(Sweep, ExactAnchors) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  const std::vector<double> f =
      Sweep({"", SignalKind::kExpSweep, 20, 20000, 48000, 480000}, 479990, 3);
  EXPECT_EQ(
      f, (std::vector<double>{-0x1.a56a4843fde2ep-1, 0x1.fe5c736b33156p-1, -0x1.ce61bf24b8dccp-1}));
}

// ---------------------------------------------------------------------------------------------
// White noise and dither: integer arithmetic, the same everywhere.

std::vector<double> White(uint64_t seed, int channel, int64_t first, int64_t n) {
  std::vector<double> out(n);
  WhiteNoiseValues(seed, channel, first, n, out.data());
  return out;
}

TEST(WhiteNoise, SameSeedSameValuesAnyOtherSeedOrChannelDiffers) {
  const std::vector<double> a = White(7, 0, 0, 4096);
  EXPECT_TRUE(SameBits(a, White(7, 0, 0, 4096)));
  for (const auto& other : {White(8, 0, 0, 4096), White(7, 1, 0, 4096), White(0, 0, 0, 4096)}) {
    int same = 0;
    for (size_t i = 0; i < a.size(); ++i) same += a[i] == other[i];
    EXPECT_EQ(same, 0);
  }
  for (const auto& sizes : kBlockPatterns) {
    const auto blocks = InBlocks(4096, sizes, [](int64_t first, int64_t n, double* out) {
      WhiteNoiseValues(7, 0, first, n, out);
    });
    EXPECT_TRUE(SameBits(a, blocks));
  }
  std::vector<double> scalar(4093), vector(4093);  // not a whole number of vectors
  WhiteNoiseValues(7, 0, 3, 4093, scalar.data(), SimdLevel::kSse2);
  for (SimdLevel level : {SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (!SimdLevelSupported(level)) continue;
    WhiteNoiseValues(7, 0, 3, 4093, vector.data(), level);
    EXPECT_TRUE(SameBits(scalar, vector)) << SimdLevelName(level);
  }
  // Far frames are as cheap as near ones and come out the same however they are reached.
  const int64_t far = int64_t{1} << 40;
  EXPECT_EQ(White(7, 0, far, 3)[2], White(7, 0, far + 2, 1)[0]);
}

// Values from a separate model of the definition (SplitMix64 in Python's integers).
TEST(WhiteNoise, ExactAnchors) {
  EXPECT_EQ(White(0, 0, 0, 3), (std::vector<double>{-0x1.7459aabb11389p-1, -0x1.96359a3d8eb63p-2,
                                                    -0x1.218aec9887558p-1}));
  EXPECT_EQ(TpdfDither(0, 1, 5), 0x1.074b347ep-1);
}

TEST(WhiteNoise, UniformWithTheRmsOfAFullScaleSine) {
  const int64_t n = 1 << 21;
  const std::vector<double> w = White(1, 0, 0, n);
  double sum = 0, squares = 0, peak = 0;
  for (double x : w) {
    sum += x;
    squares += x * x;
    peak = std::max(peak, std::fabs(x));
  }
  EXPECT_NEAR(sum / n, 0, 2e-3);
  EXPECT_NEAR(std::sqrt(squares / n), std::sqrt(0.5), 1e-3);
  EXPECT_LT(peak, std::sqrt(1.5));
  EXPECT_GT(peak, std::sqrt(1.5) * 0.9999);
  // Uniform: each tenth of the range holds a tenth of the values.
  std::vector<int> deciles(10);
  for (double x : w) ++deciles[static_cast<int>((x / std::sqrt(1.5) + 1) * 5)];
  for (int count : deciles) EXPECT_NEAR(count, n / 10.0, n * 2e-3);
}

TEST(TpdfDither, TriangularOverMinusOneToOne) {
  const int64_t n = 1 << 21;
  double sum = 0, squares = 0, low = 0, high = 0;
  std::vector<int> bins(8);
  for (int64_t i = 0; i < n; ++i) {
    const double d = TpdfDither(3, 0, i);
    sum += d;
    squares += d * d;
    low = std::min(low, d);
    high = std::max(high, d);
    ++bins[static_cast<int>((d + 1) * 4)];
  }
  EXPECT_NEAR(sum / n, 0, 1e-3);
  EXPECT_NEAR(squares / n, 1.0 / 6, 1e-3);
  EXPECT_GT(low, -1);
  EXPECT_LT(high, 1);
  EXPECT_LT(low, -0.99);
  EXPECT_GT(high, 0.99);
  // The triangle 1 - |d| puts 1/32, 3/32, 5/32, 7/32 of the values in the eighths from -1 to 0,
  // and the same mirrored.
  const double expected[8] = {1, 3, 5, 7, 7, 5, 3, 1};
  for (int b = 0; b < 8; ++b) EXPECT_NEAR(bins[b], n * expected[b] / 32, n * 1.5e-3) << b;
  // Independent of the other channel, of the seed and of the noise.
  EXPECT_NE(TpdfDither(3, 0, 10), TpdfDither(3, 1, 10));
  EXPECT_NE(TpdfDither(3, 0, 10), TpdfDither(4, 0, 10));
  EXPECT_EQ(TpdfDither(3, 0, 10), TpdfDither(3, 0, 10));
  // In blocks, on every vector unit, the same bits as frame by frame.
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (!SimdLevelSupported(level)) continue;
    std::vector<double> block(1000);
    TpdfDitherValues(3, 1, 123456789, 1000, block.data(), level);
    for (int64_t j = 0; j < 1000; ++j) {
      ASSERT_EQ(std::bit_cast<uint64_t>(block[j]),
                std::bit_cast<uint64_t>(TpdfDither(3, 1, 123456789 + j)))
          << SimdLevelName(level) << " frame " << j;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Pink noise (its spectrum is measured in noise_spectrum_test.py)

std::vector<double> Pink(int32_t rate, uint64_t seed, int channel, int64_t n) {
  PinkNoise pink(rate, seed, channel);
  std::vector<double> out(n);
  pink.Next(n, out.data());
  return out;
}

TEST(PinkNoise, SeededAndTheSameInAnyBlocks) {
  const std::vector<double> whole = Pink(44100, 5, 1, 20000);
  EXPECT_TRUE(SameBits(whole, Pink(44100, 5, 1, 20000)));
  EXPECT_FALSE(SameBits(whole, Pink(44100, 6, 1, 20000)));
  EXPECT_FALSE(SameBits(whole, Pink(44100, 5, 0, 20000)));
  for (const auto& sizes : kBlockPatterns) {
    PinkNoise pink(44100, 5, 1);
    const auto blocks =
        InBlocks(20000, sizes, [&](int64_t, int64_t n, double* out) { pink.Next(n, out); });
    EXPECT_TRUE(SameBits(whole, blocks));
  }
}

// FNV-1a over the values' bits.
uint64_t Digest(const std::vector<double>& values) {
  uint64_t h = 0xcbf29ce484222325u;
  for (double value : values) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int k = 0; k < 8; ++k) h = (h ^ ((bits >> (8 * k)) & 0xFF)) * 0x100000001b3u;
  }
  return h;
}

// The first values, and digests of a million at three rates with every instruction set: the
// summation order of the filter's sections and the single rounding of each state's update are
// part of the bytes, and a change to either shows only as a last bit here and there.
TEST(PinkNoise, ExactAnchors) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  EXPECT_EQ(Pink(48000, 0, 0, 3), (std::vector<double>{-0x1.ca64cbbe82159p-2, -0x1.326a1728a73aap-1,
                                                       -0x1.87e966e044f87p-1}));
  const struct {
    int32_t rate;
    uint64_t digest;
  } anchors[] = {
      {8000, 0x6be01d9eeece5ae5u}, {48000, 0xc01e88da2d28e5f4u}, {384000, 0xd80d70c54b1fad42u}};
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    if (!SimdLevelSupported(level)) continue;
    for (const auto& anchor : anchors) {
      PinkNoise pink(anchor.rate, 11, 1, level);
      std::vector<double> values(size_t{1} << 20);
      pink.Next(static_cast<int64_t>(values.size()), values.data());
      EXPECT_EQ(Digest(values), anchor.digest) << anchor.rate << " Hz, " << SimdLevelName(level);
    }
  }
}

// Steady from the first frame: the first tenth of a second is as loud as any later one.
TEST(PinkNoise, SteadyFromTheFirstFrame) {
  for (int32_t rate : {8000, 48000, 384000}) {
    const int64_t tenth = rate / 10;
    double first = 0, later = 0;
    for (uint64_t seed = 0; seed < 20; ++seed) {
      const std::vector<double> p = Pink(rate, seed, 0, 20 * tenth);
      for (int64_t i = 0; i < tenth; ++i) first += p[i] * p[i];
      for (int64_t i = tenth; i < 20 * tenth; ++i) later += p[i] * p[i] / 19;
    }
    EXPECT_NEAR(10 * std::log10(first / later), 0, 0.3) << rate << " Hz";
  }
}

// ---------------------------------------------------------------------------------------------
// Fade

TEST(FadeGain, RaisedCosineFromExactlyZeroAtBothEndsAndOneBetween) {
  struct Case {
    int64_t frames, fade;
  };
  for (const Case c : {Case{1000, 0}, Case{1000, 1}, Case{1000, 480}, Case{1000, 500}}) {
    for (int64_t i = 0; i < c.frames; ++i) {
      const long double g = FadeGain(i, c.frames, c.fade);
      const int64_t edge = std::min(i, c.frames - 1 - i);
      if (edge >= c.fade) {
        ASSERT_EQ(g, 1.0L) << "frame " << i;
        continue;
      }
      if (edge == 0) {
        ASSERT_EQ(g, 0.0L) << "the fade starts and ends on silence, frame " << i;
        continue;
      }
      ASSERT_GT(g, 0) << "frame " << i;
      ASSERT_LT(g, 1) << "frame " << i;
      ASSERT_EQ(g, FadeGain(c.frames - 1 - i, c.frames, c.fade)) << "mirror of frame " << i;
      if (i < c.fade) {
        // sin^2 + cos^2: frame j and frame F - j of a fade-in sum to 1.
        EXPECT_NEAR(g + FadeGain(c.fade - i, c.frames, c.fade), 1.0L, 1e-18L);
        ASSERT_GT(g, FadeGain(i - 1, c.frames, c.fade));
      }
    }
  }
  // sin^2(pi/2 x j / F): half gain at j = F / 2, and the first step of a 480-frame fade.
  EXPECT_EQ(static_cast<double>(FadeGain(240, 48000, 480)), 0.5);
  EXPECT_NEAR(static_cast<double>(FadeGain(1, 48000, 480)),
              std::pow(std::sin(std::numbers::pi / 960), 2), 1e-20);
}

}  // namespace
}  // namespace sorvel
