// SPDX-License-Identifier: MIT
// How the renderer stores a value: fades towards each encoding's rest, dither of at most one step,
// and the wider encodings as the window's arithmetic at another unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "synth/testsignal/SignalRenderer.h"
#include "tests/testsignal/SignalRendererSupport.h"

namespace sorvel {
namespace {

using namespace signal_test;

// The fade leaves the middle alone and starts and ends on exactly the encoding's rest: 0, and
// 128 for 8-bit (the midpoint; only the window's tones, at 22050 and 44100 Hz, rest elsewhere).
TEST(SignalRendererTest, FadesGoTowardsTheRest) {
  constexpr int64_t kFrames = 20000, kFade = 2000;
  for (SampleEncoding encoding : kEncodings) {
    TestSignal testSignal = MakeTestSignal(48000, encoding, kFrames, Tone(1000, 0.5, wkSin, Rich()),
                                           Source(SignalKind::kWhiteNoise, 1));
    const auto plain = RenderFastRange(testSignal, 0, kFrames, kFrames);
    testSignal.fadeFrames = kFade;
    const auto faded = RenderFastRange(testSignal, 0, kFrames, kFrames);
    const size_t frameSize = 2 * size_t(BytesPerSample(encoding));
    EXPECT_TRUE(std::equal(plain.begin() + kFade * frameSize, plain.end() - kFade * frameSize,
                           faded.begin() + kFade * frameSize))
        << EncodingName(encoding);
    EXPECT_NE(std::vector(plain.begin(), plain.begin() + kFade * frameSize),
              std::vector(faded.begin(), faded.begin() + kFade * frameSize));
    const uint8_t rest = encoding == SampleEncoding::kUnsigned8 ? 128 : 0;
    for (size_t at : {size_t{0}, faded.size() - frameSize}) {
      for (size_t b = 0; b < frameSize; ++b) {
        const bool low = b % (frameSize / 2) == 0;
        EXPECT_EQ(faded[at + b], low ? rest : 0) << EncodingName(encoding) << " byte " << at + b;
      }
    }
  }
}

// TPDF dither moves a sample by at most one step and moves some; the same seed gives the same
// bytes, another seed others.
TEST(SignalRendererTest, DitherMovesSamplesByAtMostOneStep) {
  TestSignal testSignal = MakeTestSignal(48000, SampleEncoding::kSigned16, 48000,
                                         Tone(1000, 0.5, wkSin), Tone(440, 0.25, wkNok));
  const auto plain = RenderFastRange(testSignal, 0, 48000, 48000);
  testSignal.tpdfDither = true;
  const auto dithered = RenderFastRange(testSignal, 0, 48000, 48000);
  EXPECT_EQ(RenderFastRange(testSignal, 0, 48000, 7000), dithered);
  int moved = 0;
  for (size_t at = 0; at < plain.size(); at += 2) {
    const int a = static_cast<int16_t>(plain[at] | plain[at + 1] << 8);
    const int b = static_cast<int16_t>(dithered[at] | dithered[at + 1] << 8);
    EXPECT_LE(std::abs(a - b), 1) << at;
    moved += a != b;
  }
  EXPECT_GT(moved, 48000 / 4);
  testSignal.seed = 1;
  EXPECT_NE(RenderFastRange(testSignal, 0, 48000, 48000), dithered);
}

// A tone's samples at the 24-bit and 32-bit scales and in float are the window's arithmetic at
// another unit: the 16-bit sample scaled up stays within a step of the rounding of the scale.
TEST(SignalRendererTest, WiderEncodingsScaleTheSixteenBitValue) {
  const TestSignal s16 =
      MakeTestSignal(48000, SampleEncoding::kSigned16, 200, Tone(1000, 0.5), Tone(1000, 0.5));
  TestSignal s24 = s16, s32 = s16, f32 = s16;
  s24.format.encoding = SampleEncoding::kSigned24;
  s32.format.encoding = SampleEncoding::kSigned32;
  f32.format.encoding = SampleEncoding::kFloat32;
  const auto a = RenderFastRange(s16, 0, 200, 200), b = RenderFastRange(s24, 0, 200, 200),
             c = RenderFastRange(s32, 0, 200, 200), d = RenderFastRange(f32, 0, 200, 200);
  for (int j = 0; j < 400; ++j) {
    const double x = static_cast<int16_t>(a[2 * j] | a[2 * j + 1] << 8) / 32767.0;
    const int32_t y24 = (b[3 * j] | b[3 * j + 1] << 8 | b[3 * j + 2] << 16) << 8 >> 8;
    const int32_t y32 = static_cast<int32_t>(c[4 * j] | c[4 * j + 1] << 8 | c[4 * j + 2] << 16 |
                                             uint32_t(c[4 * j + 3]) << 24);
    float f;
    std::memcpy(&f, &d[4 * j], 4);
    EXPECT_NEAR(y24 / 8388607.0, x, 0.6 / 32767);
    EXPECT_NEAR(y32 / 2147483647.0, y24 / 8388607.0, 0.6 / 8388607);
    EXPECT_NEAR(f, y32 / 2147483647.0, 1e-7);
    const double exact = 0.5 * std::sin(2 * M_PI * 1000 * (j / 2) / 48000);
    EXPECT_NEAR(f, exact, 1e-7);
  }
}

}  // namespace
}  // namespace sorvel
