// SPDX-License-Identifier: MIT
// Stopping with a fade: the bytes handed to the server are found again by their place in the
// stream, and a fade runs from the sample's own value down to silence in every encoding.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "audio/pulse/FadeOut.h"

namespace sorvel {
namespace {

TEST(WrittenHistory, KeepsTheLastBytesByTheirPlaceInTheStream) {
  WrittenHistory history(10);
  std::vector<uint8_t> stream(37);
  std::iota(stream.begin(), stream.end(), uint8_t{0});
  // Pieces of 3, 7 and 27 bytes: the ring wraps, and the last piece alone is longer than it.
  history.Append(std::span(stream).first(3));
  history.Append(std::span(stream).subspan(3, 7));
  std::vector<uint8_t> out(4);
  ASSERT_TRUE(history.Copy(5, out));
  EXPECT_EQ(out, std::vector<uint8_t>({5, 6, 7, 8}));
  history.Append(std::span(stream).subspan(10));
  EXPECT_EQ(history.End(), 37u);
  out.resize(10);
  ASSERT_TRUE(history.Copy(27, out));
  EXPECT_EQ(out, std::vector<uint8_t>(stream.begin() + 27, stream.end()));
  EXPECT_FALSE(history.Copy(26, out)) << "no longer kept";
  EXPECT_FALSE(history.Copy(30, out)) << "not yet written";
  EXPECT_TRUE(history.Copy(37, std::span<uint8_t>()));
}

// The value of sample `i` of a fade of `n` frames of one channel, as a fraction of full scale.
double Sample(const std::vector<uint8_t>& bytes, SampleEncoding encoding, size_t i) {
  const int width = BytesPerSample(encoding);
  const uint8_t* p = bytes.data() + i * static_cast<size_t>(width);
  if (encoding == SampleEncoding::kUnsigned8) return (p[0] - 128) / 128.0;
  if (encoding == SampleEncoding::kFloat32) {
    float value = 0;
    std::memcpy(&value, p, 4);
    return value;
  }
  int64_t value = 0;
  for (int b = 0; b < width; ++b) value |= int64_t{p[b]} << (8 * b);
  value = (value << (64 - 8 * width)) >> (64 - 8 * width);
  return static_cast<double>(value) / std::ldexp(1.0, 8 * width - 1);
}

TEST(FadeToSilence, FallsSmoothlyFromTheSignalToSilenceInEveryEncoding) {
  for (const SampleEncoding encoding :
       {SampleEncoding::kUnsigned8, SampleEncoding::kSigned16, SampleEncoding::kSigned24,
        SampleEncoding::kSigned32, SampleEncoding::kFloat32}) {
    SCOPED_TRACE(static_cast<int>(encoding));
    const StreamFormat format{48000, 1, encoding, -1};
    // A steady negative level of -0.5, 100 frames, faded over the first 60.
    std::vector<uint8_t> bytes(100 * FrameBytes(format));
    std::vector<uint8_t> one(FrameBytes(format));
    const double level = -0.5;
    if (encoding == SampleEncoding::kUnsigned8) {
      one[0] = 64;
    } else if (encoding == SampleEncoding::kFloat32) {
      const float value = static_cast<float>(level);
      std::memcpy(one.data(), &value, 4);
    } else {
      const auto value = static_cast<int64_t>(std::ldexp(level, 8 * BytesPerSample(encoding) - 1));
      for (size_t b = 0; b < one.size(); ++b) one[b] = static_cast<uint8_t>(value >> (8 * b));
    }
    for (size_t i = 0; i < 100; ++i)
      std::memcpy(bytes.data() + i * one.size(), one.data(), one.size());
    FadeToSilence(bytes, format, 60);
    double before = level;
    for (size_t i = 0; i < 60; ++i) {
      const double value = Sample(bytes, encoding, i);
      EXPECT_GE(value, before) << "frame " << i;
      EXPECT_LE(value - before, 0.03) << "a step at frame " << i;
      before = value;
    }
    EXPECT_GT(Sample(bytes, encoding, 0), level - 1e-9);
    EXPECT_LT(Sample(bytes, encoding, 0), level * 0.99) << "begins at the signal's own level";
    for (size_t i = 60; i < 100; ++i) EXPECT_EQ(Sample(bytes, encoding, i), 0) << "frame " << i;
  }
}

}  // namespace
}  // namespace sorvel
