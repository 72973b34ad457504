// SPDX-License-Identifier: MIT
#pragma once
// What the tests of the test-signal renderer share: tones and sources as test signals, a range of
// frames rendered through SignalRenderer in blocks, and where two renders differ.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "synth/testsignal/SignalRenderer.h"
#include "synth/windowtone/WaveKind.h"

namespace sorvel::signal_test {

// Turns channel descriptions into rendered bytes and compares renders byte for byte. Tone and
// Source each fill one channel, MakeTestSignal joins two under one format, and RenderFastRange
// returns the interleaved output for FirstDifference to check against another render. The same
// first frame has to go to both of those, since the bytes carry no position of their own. Each
// render builds its own renderer, so no state passes from one to the next.
inline constexpr const char* kNeedsX87 =
    "the kernels' margins are proved against x87 80-bit arithmetic; long double is wider here";

inline constexpr HarmonicWeights kFundamental = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Ten harmonics as the window's sliders 100, 90 .. 10 give them.
inline HarmonicWeights Rich() {
  HarmonicWeights w{};
  // 550 is the sum 100 + 90 + .. + 10, so the weights run from 100/550 to 10/550 and add up to 1,
  // apart from rounding.
  for (int k = 0; k < kHarmonicCount; ++k) w[k] = (100 - 10 * k) / 550.0;
  return w;
}

inline ChannelSignal Tone(double freq, double amp, int32_t wave = wkSin,
                          const HarmonicWeights& harm = kFundamental) {
  ChannelSignal s;
  s.kind = SignalKind::kTone;
  s.wave = wave;
  s.freq = freq;
  s.amp = amp;
  s.harm = harm;
  return s;
}

inline TestSignal MakeTestSignal(int32_t rate, SampleEncoding encoding, int64_t frames,
                                 const ChannelSignal& left, const ChannelSignal& right) {
  TestSignal testSignal;
  // Two channels are fixed here; a mono test sets format.channels to 1 afterwards. Fade, dither
  // and seed keep their defaults until the caller changes them.
  testSignal.format = {rate, 2, encoding, frames};
  testSignal.channel[0] = left;
  testSignal.channel[1] = right;
  return testSignal;
}

inline const char* EncodingName(SampleEncoding e) {
  switch (e) {
    case SampleEncoding::kUnsigned8:
      return "u8";
    case SampleEncoding::kSigned16:
      return "s16";
    case SampleEncoding::kSigned24:
      return "s24";
    case SampleEncoding::kSigned32:
      return "s32";
    default:
      return "f32";
  }
}

inline constexpr SampleEncoding kEncodings[] = {
    SampleEncoding::kUnsigned8, SampleEncoding::kSigned16, SampleEncoding::kSigned24,
    SampleEncoding::kSigned32, SampleEncoding::kFloat32};

// Frames first .. first + frames - 1 through SignalRenderer, in blocks of `block` frames.
inline std::vector<uint8_t> RenderFastRange(const TestSignal& testSignal, int64_t first,
                                            int64_t frames, int64_t block,
                                            const SignalRenderOptions& options = {},
                                            int64_t* referenceSamples = nullptr) {
  SignalRenderer renderer(testSignal, options);
  renderer.SkipTo(first);
  std::vector<uint8_t> data(static_cast<size_t>(frames) * renderer.FrameSize());
  // block must be positive, or done never advances and the loop does not end. The last block is
  // cut to what is left: 12000 frames in blocks of 4097 go as 4097, 4097 and 3806.
  for (int64_t done = 0; done < frames;) {
    const int64_t n = std::min(block, frames - done);
    renderer.Next(n, std::span(data).subspan(static_cast<size_t>(done) * renderer.FrameSize()));
    done += n;
  }
  if (referenceSamples) *referenceSamples = renderer.ReferenceSamples();
  return data;
}

// Empty when equal, else the first differing sample.
inline std::string FirstDifference(const std::vector<uint8_t>& expected,
                                   const std::vector<uint8_t>& actual, size_t frameSize,
                                   int64_t first) {
  // std::mismatch below takes no end for actual, so unequal sizes have to return first.
  if (expected.size() != actual.size()) {
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
  }
  const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin());
  if (mismatch.first == expected.end()) return "";
  const size_t at = static_cast<size_t>(mismatch.first - expected.begin());
  // With 6-byte frames and first = 290000, a mismatch at byte 20 reads "frame 290003, byte 2".
  return "frame " + std::to_string(first + static_cast<int64_t>(at / frameSize)) + ", byte " +
         std::to_string(at % frameSize);
}

inline ChannelSignal Source(SignalKind kind, double amp, double freq = 0, double endFreq = 0) {
  ChannelSignal s;
  s.kind = kind;
  s.amp = amp;
  s.freq = freq;
  s.endFreq = endFreq;
  return s;
}

}  // namespace sorvel::signal_test
