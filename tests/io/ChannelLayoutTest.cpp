// SPDX-License-Identifier: MIT
// Headers of every speaker layout: WAVE_FORMAT_EXTENSIBLE with the layout's channel mask beyond
// two channels, the plain header for mono and stereo as before, and each read back to its format.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "io/ChannelLayout.h"
#include "io/WaveHeader.h"

namespace sorvel {
namespace {

uint16_t U16At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

StreamFormat ReadBack(const std::vector<uint8_t>& header) {
  WaveStreamHeader read;
  EXPECT_EQ(ReadWaveStreamHeader(header, read), HeaderStatus::kComplete);
  return read.format;
}

TEST(ChannelLayout, EveryLayoutCarriesItsMaskAndReadsBack) {
  const uint32_t kExpected[] = {0x4, 0x3, 0xB, 0x33, 0x3F, 0x60F, 0x63F};
  for (size_t k = 0; k < std::size(kChannelLayouts); ++k) {
    const ChannelLayout& layout = kChannelLayouts[k];
    ASSERT_EQ(layout.mask, kExpected[k]) << layout.name;
    for (SampleEncoding encoding : {SampleEncoding::kUnsigned8, SampleEncoding::kSigned16,
                                    SampleEncoding::kSigned24, SampleEncoding::kFloat32}) {
      const uint32_t own = layout.mask == StandardChannelMask(layout.channels) ? 0 : layout.mask;
      const StreamFormat format{48000, layout.channels, encoding, 1001, own};
      const std::vector<uint8_t> h = WaveHeader(format);
      const bool plain = layout.channels <= 2 && BytesPerSample(encoding) <= 2;
      SCOPED_TRACE(std::string(layout.name) + " " + std::to_string(BytesPerSample(encoding)));
      ASSERT_EQ(h.size(), plain ? 44u : 80u);
      EXPECT_EQ(U16At(h, 20), plain ? 1 : 0xFFFE);
      EXPECT_EQ(U16At(h, 22), layout.channels);
      EXPECT_EQ(U16At(h, 32), layout.channels * BytesPerSample(encoding));
      if (!plain) {
        EXPECT_EQ(U32At(h, 40), layout.mask);
      }
      EXPECT_EQ(U32At(h, h.size() - 4), DataBytes(format));
      EXPECT_EQ(ReadBack(h), (StreamFormat{48000, layout.channels, encoding, 1001, own}));
    }
  }
}

// Counts without a named layout of their own take the standard one of the count.
TEST(ChannelLayout, CountsAloneTakeTheirStandardLayout) {
  const uint32_t kStandard[] = {0x4, 0x3, 0xB, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
  for (int channels = 1; channels <= kMaxChannels; ++channels) {
    EXPECT_EQ(StandardChannelMask(channels), kStandard[channels - 1]);
    const std::vector<uint8_t> h = WaveHeader({44100, channels, SampleEncoding::kSigned24, 10});
    EXPECT_EQ(U32At(h, 40), kStandard[channels - 1]);
  }
}

TEST(ChannelLayout, FormatsNoFileCanHaveAreRefused) {
  EXPECT_TRUE(WaveHeader({48000, 9, SampleEncoding::kSigned16, 10}).empty());
  // A mask must name one speaker per channel.
  EXPECT_TRUE(WaveHeader({48000, 6, SampleEncoding::kSigned16, 10, 0x63F}).empty());
  EXPECT_TRUE(WaveHeader({48000, 2, SampleEncoding::kSigned16, 10, 0x7}).empty());
}

// Another writer's mask of 0 ("no positions") or one that does not fit the count is read as the
// standard layout; nine channels are refused.
TEST(ChannelLayout, MasksThatSayNothingReadAsTheStandardLayout) {
  std::vector<uint8_t> h = WaveHeader({48000, 6, SampleEncoding::kSigned24, 10, 0x60F});
  EXPECT_EQ(ReadBack(h).channelMask, 0x60Fu);
  for (uint32_t mask : {0u, 0x3u, 0xFFFFu}) {
    std::memcpy(&h[40], &mask, 4);
    EXPECT_EQ(ReadBack(h).channelMask, 0u) << mask;
  }
  std::vector<uint8_t> nine = h;
  const uint16_t channels = 9, align = 9 * 3;
  std::memcpy(&nine[22], &channels, 2);
  std::memcpy(&nine[32], &align, 2);
  WaveStreamHeader read;
  EXPECT_EQ(ReadWaveStreamHeader(nine, read), HeaderStatus::kRefused);
}

TEST(ChannelLayout, PositionsAreNamedInTheOrderOfTheMask) {
  const uint32_t mask = 0x63F;  // FL FR FC LFE BL BR SL SR
  const char* const names[] = {"front left", "front right", "front center", "LFE",
                               "rear left",  "rear right",  "side left",    "side right"};
  for (int c = 0; c < 8; ++c) EXPECT_STREQ(PositionName(ChannelPosition(mask, c)), names[c]);
  EXPECT_EQ(ChannelPosition(mask, 8), 0u);
  EXPECT_EQ(FindChannelLayout("5.1-side")->mask, 0x60Fu);
  EXPECT_FALSE(FindChannelLayout("5.2"));
}

}  // namespace
}  // namespace sorvel
