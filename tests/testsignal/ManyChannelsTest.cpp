// SPDX-License-Identifier: MIT
// Streams of more than two channels: SignalRenderer's bytes are the reference's whatever each
// channel holds (channels that copy an earlier one, silence, noise active in part), the channels
// keep to their own places in a frame, and the window's two channels are as they were.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "synth/testsignal/SignalRenderer.h"
#include "synth/windowtone/Waveforms.h"
#include "tests/testsignal/SignalRendererSupport.h"

namespace sorvel {
namespace {

using namespace signal_test;

ChannelSignal ActiveInPart(ChannelSignal s, int64_t from, int64_t frames, int64_t fade) {
  s.activeFrom = from;
  s.activeFrames = frames;
  s.activeFade = fade;
  return s;
}

ChannelSignal Silence() {
  ChannelSignal s;
  s.kind = SignalKind::kSilence;
  return s;
}

// Eight channels mixing everything a channel may hold, among them copies of an earlier channel
// (3 of 1, 6 of 4) that the renderer copies rather than computes, and noise that starts and stops
// inside a block and inside a fade of the whole stream.
TestSignal EightChannels(SampleEncoding encoding, bool dither) {
  TestSignal t;
  t.format = {44100, 8, encoding, 9000};
  const ChannelSignal sweep = Source(SignalKind::kExpSweep, 0.5, 20, 20000);
  t.channel[0] = Tone(1000, 0.5, wkSin, Rich());
  t.channel[1] = Tone(441, 0.3, wkTri);
  t.channel[2] = Tone(1000, 0.5, wkSin, Rich());
  t.channel[3] = ActiveInPart(sweep, 2500, 4000, 300);
  t.channel[4] = Silence();
  t.channel[5] = ActiveInPart(sweep, 2500, 4000, 300);
  t.channel[6] = ActiveInPart(Source(SignalKind::kPinkNoise, 0.1), 100, 3000, 441);
  t.channel[7] = ActiveInPart(Source(SignalKind::kWhiteNoise, 0.9), 6000, 3000, 0);
  t.fadeFrames = 500;
  t.tpdfDither = dither && encoding != SampleEncoding::kFloat32;
  t.seed = 0x5eed;
  return t;
}

TEST(ManyChannelsTest, EveryChannelMatchesTheReference) {
  if (!kExtendedIsX87) GTEST_SKIP() << kNeedsX87;
  for (bool dither : {false, true}) {
    for (SampleEncoding encoding : kEncodings) {
      const TestSignal t = EightChannels(encoding, dither);
      const auto reference = RenderSignalReference(t);
      const size_t frameSize = 8 * size_t(BytesPerSample(encoding));
      for (int64_t block : {int64_t{9000}, int64_t{4097}, int64_t{777}}) {
        EXPECT_EQ(
            FirstDifference(reference, RenderFastRange(t, 0, 9000, block, {{}, 2}), frameSize, 0),
            "")
            << EncodingName(encoding) << (dither ? " dithered" : "") << " in blocks of " << block;
      }
    }
  }
}

// Reads channel c of frame i of 16-bit samples.
int16_t At(const std::vector<uint8_t>& data, int channels, int64_t i, int c) {
  int16_t v;
  std::memcpy(&v, &data[2 * (static_cast<size_t>(i) * channels + c)], 2);
  return v;
}

// Each channel lands in its own place: a channel's noise is nonzero only within its active
// frames, silence stays 0, and 8-bit silence rests at 128, the middle of the unsigned range.
TEST(ManyChannelsTest, ChannelsKeepToTheirPlacesAndSilenceIsZero) {
  TestSignal t;
  t.format = {8000, 6, SampleEncoding::kSigned16, 6000};
  for (int c = 0; c < 6; ++c) {
    t.channel[c] = ActiveInPart(Source(SignalKind::kPinkNoise, 0.5), 1000 * c, 1000, 10);
  }
  t.channel[5] = Silence();
  const auto data = RenderFastRange(t, 0, 6000, 6000);
  for (int c = 0; c < 6; ++c) {
    int64_t outside = 0, inside = 0;
    for (int64_t i = 0; i < 6000; ++i) {
      const bool active = c < 5 && i >= 1000 * c && i < 1000 * (c + 1);
      (active ? inside : outside) += At(data, 6, i, c) != 0;
    }
    EXPECT_EQ(outside, 0) << "channel " << c;
    if (c < 5) {
      EXPECT_GT(inside, 900) << "channel " << c;
    }
  }
  t.format.encoding = SampleEncoding::kUnsigned8;
  const auto bytes = RenderFastRange(t, 0, 6000, 6000);
  for (int64_t i = 0; i < 6000; ++i) ASSERT_EQ(bytes[static_cast<size_t>(i) * 6 + 5], 128) << i;
}

// A tone may not be limited to some frames: its fast path has no way to silence it.
TEST(ManyChannelsTest, TonesActiveInPartAndChannelsBeyondEightAreRefused) {
  TestSignal t = MakeTestSignal(48000, SampleEncoding::kSigned16, 100, Tone(1000, 0.5),
                                ActiveInPart(Tone(1000, 0.5), 0, 10, 0));
  EXPECT_THROW(SignalRenderer{t}, std::invalid_argument);
  t.channel[1] = Tone(1000, 0.5);
  t.format.channels = 9;
  EXPECT_THROW(SignalRenderer{t}, std::invalid_argument);
  EXPECT_THROW(RenderSignalReference(t), std::invalid_argument);
}

}  // namespace
}  // namespace sorvel
