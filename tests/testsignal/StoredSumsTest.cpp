// SPDX-License-Identifier: MIT
// The sums a measuring render keeps are those of the bytes it stores, silences included, at every
// encoding, and the same whatever the threads (for integers whatever the blocks too).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "synth/testsignal/SignalRenderer.h"
#include "tests/testsignal/SignalRendererSupport.h"

namespace sorvel {
namespace {

using namespace signal_test;

// Sample `index` of the data as its stored number: the integer (8-bit unsigned) or the float.
double StoredSample(const std::vector<uint8_t>& data, size_t index, int bytes, bool isFloat) {
  // index counts samples, not frames: the channels are interleaved, so the caller folds the
  // channel into it.
  const uint8_t* p = data.data() + index * static_cast<size_t>(bytes);
  if (isFloat) {
    float f;
    // The copy avoids reading a float through a byte pointer that may not be aligned for one. It
    // takes the bytes in the machine's own order, while the integers below are put together low
    // byte first on any machine.
    std::memcpy(&f, p, 4);
    return f;
  }
  if (bytes == 1) return p[0];
  uint32_t bits = 0;
  for (int b = 0; b < bytes; ++b) bits |= uint32_t{p[b]} << (8 * b);
  // Moves the sample's top bit to bit 31, so that the arithmetic shift back copies the sign
  // downwards. The 24-bit bytes FF FF FF give 0x00FFFFFF, shifted left by 8 0xFFFFFF00, and
  // shifted back -1. At 32 bits the shift is 0.
  const int shift = 32 - 8 * bytes;
  return static_cast<int32_t>(bits << shift) >> shift;
}

// The sums of channel c read straight from the data bytes, in extended precision.
StoredSums SumsOfBytes(const TestSignal& testSignal, const std::vector<uint8_t>& data, int c) {
  const StoredScale scale = StoredScaleOf(testSignal, c);
  const int channels = testSignal.format.channels;
  StoredSums sums;
  long double squares = 0;
  for (int64_t i = 0; i < testSignal.format.frames; ++i) {
    // Frame 3 of the right channel in stereo is sample 3 * 2 + 1 = 7.
    const double x =
        StoredSample(data, static_cast<size_t>(i * channels + c), scale.bytes, scale.isFloat);
    // Squares, low and high are all taken from the encoding's zero point, so unsigned 8-bit data
    // is measured as a swing around its middle. The clipping test below compares the raw number x
    // instead.
    const long double d = static_cast<long double>(x) - scale.zero;
    squares += d * d;
    sums.low = std::min(sums.low, static_cast<double>(d));
    sums.high = std::max(sums.high, static_cast<double>(d));
    // A sample counts as clipped when it sits exactly on an end of the range: -1 or 1 for floats,
    // the lowest or highest stored number for integers.
    sums.clipped += scale.isFloat ? std::fabs(x) == 1 : x == scale.lowest || x == scale.highest;
    ++sums.samples;
  }
  sums.squares = static_cast<double>(squares);
  return sums;
}

// Renders the whole signal in calls of at most block frames and returns the sums the renderer
// gathered on the way. block must be above 0, or the loop never advances. data, when given,
// receives the rendered bytes.
StoredSums MeasuredSums(const TestSignal& testSignal, int64_t block, int threads, int c,
                        std::vector<uint8_t>* data = nullptr) {
  SignalRenderOptions options;
  options.threads = threads;
  options.measure = true;
  SignalRenderer renderer(testSignal, options);
  std::vector<uint8_t> bytes(static_cast<size_t>(testSignal.format.frames) * renderer.FrameSize());
  for (int64_t done = 0; done < testSignal.format.frames;) {
    const int64_t n = std::min(block, testSignal.format.frames - done);
    // The span runs from the first unwritten frame to the end of the buffer, so before the last
    // call it is longer than n frames need.
    renderer.Next(n, std::span(bytes).subspan(static_cast<size_t>(done) * renderer.FrameSize()));
    done += n;
  }
  if (data) *data = bytes;
  return renderer.Sums(c);
}

TEST(StoredSumsTest, AreThoseOfTheStoredBytesWhateverTheThreads) {
  struct Case {
    const char* name;
    int32_t rate;
    SampleEncoding encoding;
    ChannelSignal left, right;
    int64_t preSilence, postSilence;
    bool dither;
  };
  const Case cases[] = {
      // The window's 8-bit rule rests on 127 A, no whole number.
      {"windowEightBit", 44100, SampleEncoding::kUnsigned8, Tone(440, 0.3, wkSin, Rich()),
       Tone(441, 1, wkRec), 0, 0, false},
      {"loudPinkWithSilences", 48000, SampleEncoding::kSigned24, Source(SignalKind::kPinkNoise, 1),
       Source(SignalKind::kWhiteNoise, 0.1), 3000, 5000, false},
      {"whiteAt32Bits", 96000, SampleEncoding::kSigned32, Source(SignalKind::kWhiteNoise, 1.2),
       Tone(1000, 1), 0, 100, false},
      {"floatSweepWithSilences", 48000, SampleEncoding::kFloat32,
       Source(SignalKind::kExpSweep, 1, 20, 20000), Source(SignalKind::kPinkNoise, 2), 7000, 0,
       false},
      {"ditheredMidpointEightBit", 48000, SampleEncoding::kUnsigned8, Tone(997, 0.5),
       Source(SignalKind::kSilence, 0), 1000, 1000, true},
  };
  constexpr int64_t kFrames = 40000;
  for (const Case& c : cases) {
    TestSignal testSignal = MakeTestSignal(c.rate, c.encoding, kFrames, c.left, c.right);
    testSignal.preSilenceFrames = c.preSilence;
    testSignal.postSilenceFrames = c.postSilence;
    testSignal.tpdfDither = c.dither;
    testSignal.seed = 9;
    // The expected sums come from this separate rendering, so they share no summing code with the
    // renderer under test.
    const std::vector<uint8_t> reference = RenderSignalReference(testSignal);
    for (int channel = 0; channel < 2; ++channel) {
      const StoredSums expected = SumsOfBytes(testSignal, reference, channel);
      std::vector<uint8_t> data;
      const StoredSums whole = MeasuredSums(testSignal, kFrames, 2, channel, &data);
      // A mismatch ends the test here, since the sums below can only be compared when both
      // renderings hold the same bytes.
      ASSERT_EQ(data, reference) << c.name;
      EXPECT_EQ(whole.samples, expected.samples) << c.name;
      EXPECT_EQ(whole.clipped, expected.clipped) << c.name << " channel " << channel;
      EXPECT_EQ(whole.low, expected.low) << c.name << " channel " << channel;
      EXPECT_EQ(whole.high, expected.high) << c.name << " channel " << channel;
      // The tolerance is relative, because the expected value was added up in long double and
      // rounded once at the end. Where it is 0, the tolerance is 0 as well.
      EXPECT_NEAR(whole.squares, expected.squares, expected.squares * 1e-12)
          << c.name << " channel " << channel;
      // Integers are summed exactly: the very same bits in any blocks, on any threads. Floats in
      // order: the same bits on any threads, in the same blocks.
      const bool isFloat = c.encoding == SampleEncoding::kFloat32;
      // Neither size divides 40000, so both runs end on a short block: 40 frames after 40 blocks
      // of 999, and 3127 after 9 blocks of 4097.
      for (auto [block, threads] : {std::pair{int64_t{999}, 1}, std::pair{int64_t{4097}, 3}}) {
        const StoredSums split = MeasuredSums(testSignal, block, threads, channel);
        const StoredSums sameBlocks = MeasuredSums(testSignal, block, 2, channel);
        // Float additions round differently when grouped differently, so floats are held to a
        // two-thread run with the same blocks, and integers to the single-block run. Comparing
        // bits leaves no room for even a last-digit difference.
        const uint64_t expectedBits =
            std::bit_cast<uint64_t>(isFloat ? sameBlocks.squares : whole.squares);
        EXPECT_EQ(std::bit_cast<uint64_t>(split.squares), expectedBits)
            << c.name << " in blocks of " << block << " on " << threads << " threads";
        EXPECT_NEAR(split.squares, whole.squares, whole.squares * 1e-12) << c.name;
        EXPECT_EQ(split.clipped, whole.clipped) << c.name;
      }
    }
  }
  // Something clipped, or the clipped counts above would prove nothing.
  TestSignal loud = MakeTestSignal(48000, SampleEncoding::kSigned24, kFrames,
                                   Source(SignalKind::kPinkNoise, 1), Tone(1000, 1));
  EXPECT_GT(MeasuredSums(loud, kFrames, 2, 0).clipped, 0);
}

// The signal is stereo, so 2 is the first index past its channels and -1 the first before them.
TEST(StoredSumsTest, NoChannelBeyondTheStreamsHasSums) {
  const TestSignal testSignal =
      MakeTestSignal(48000, SampleEncoding::kSigned16, 10, Tone(1000, 1), Tone(1000, 1));
  SignalRenderer renderer(testSignal);
  EXPECT_THROW(renderer.Sums(2), std::out_of_range);
  EXPECT_THROW(renderer.Sums(-1), std::out_of_range);
}

}  // namespace
}  // namespace sorvel
