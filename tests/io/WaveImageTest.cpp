// SPDX-License-Identifier: MIT
#include "io/WaveImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sorvel {
namespace {

// Checks a WaveImage's bytes at each stage: the 44-byte header present from construction, the
// samples appended behind it, and the image recovered by ReadWaveImage. The header's sizes come
// from the format's frame count, not from what has been appended so far. Reading back succeeds for
// an intact image and fails once its length or a header field is altered.
uint32_t Word(const WaveImage& image, size_t offset) {
  const uint8_t* p = image.data() + offset;
  // The top byte alone needs the unsigned cast, as its shift can reach an int's sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Half(const WaveImage& image, size_t offset) {
  const uint8_t* p = image.data() + offset;
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

struct HeaderCase {
  WaveFormat format;
  uint32_t riffSize, byteRate;
  uint16_t blockAlign, bits;
  uint32_t dataSize;
};

class WaveHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(WaveHeaderTest, FieldsForEachFormat) {
  const HeaderCase& c = GetParam();
  const WaveImage image(c.format);
  ASSERT_EQ(image.size(), WaveImage::kHeaderSize);
  EXPECT_EQ(std::memcmp(image.data(), "RIFF", 4), 0);
  EXPECT_EQ(Word(image, 4), c.riffSize);
  EXPECT_EQ(std::memcmp(image.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(Word(image, 16), 16u);
  EXPECT_EQ(Half(image, 20), 1);
  EXPECT_EQ(Half(image, 22), c.format.channels);
  EXPECT_EQ(Word(image, 24), static_cast<uint32_t>(c.format.sampleRate));
  EXPECT_EQ(Word(image, 28), c.byteRate);
  EXPECT_EQ(Half(image, 32), c.blockAlign);
  EXPECT_EQ(Half(image, 34), c.bits);
  EXPECT_EQ(std::memcmp(image.data() + 36, "data", 4), 0);
  EXPECT_EQ(Word(image, 40), c.dataSize);
}

// The format lists channels, bytes per sample, rate and frames. In the last row a frame is 2 x 2 =
// 4 bytes, so the data is 1323000 x 4 = 5292000, the RIFF size 36 more, and the byte rate 44100 x
// 4 = 176400.
INSTANTIATE_TEST_SUITE_P(
    Formats, WaveHeaderTest,
    testing::Values(HeaderCase{{1, 1, 22050, 66150}, 66186, 22050, 1, 8, 66150},
                    HeaderCase{{2, 1, 22050, 22050}, 44136, 44100, 2, 8, 44100},
                    HeaderCase{{1, 2, 44100, 44100}, 88236, 88200, 2, 16, 88200},
                    HeaderCase{{2, 2, 44100, 1323000}, 5292036, 176400, 4, 16, 5292000}));

TEST(WaveImageTest, SixteenBitStereoFieldPairs) {
  const WaveImage image(WaveFormat{2, 2, 44100, 10});
  const uint8_t at20[] = {0x01, 0x00, 0x02, 0x00};
  const uint8_t at32[] = {0x04, 0x00, 0x10, 0x00};
  EXPECT_EQ(std::memcmp(image.data() + 20, at20, 4), 0);
  EXPECT_EQ(std::memcmp(image.data() + 32, at32, 4), 0);
}

// -32767 is 0x8001 and 258 is 0x0102, each stored low byte first. Append8 adds one byte even to a
// 16-bit image, which makes the size 44 + 2 + 2 + 1 = 49.
TEST(WaveImageTest, SamplesKeepTheirLowBitsLittleEndian) {
  WaveImage image(WaveFormat{1, 2, 22050, 3});
  image.Append16(-32767);
  image.Append16(258);
  image.Append8(254);
  ASSERT_EQ(image.size(), 49u);
  const uint8_t expected[] = {0x01, 0x80, 0x02, 0x01, 0xFE};
  EXPECT_EQ(std::memcmp(image.data() + 44, expected, 5), 0);
}

}  // namespace
}  // namespace sorvel

namespace sorvel {
namespace {

TEST(ReadWaveImageTest, TakesBackExactlyItsOwnImages) {
  WaveImage image(WaveFormat{2, 2, 44100, 3});
  for (int i = 0; i < 6; ++i) image.Append16(i * 1000 - 2500);
  const std::vector<uint8_t> bytes(image.bytes().begin(), image.bytes().end());
  const auto read = ReadWaveImage(bytes);
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read->bytes().begin(), read->bytes().end()));
  EXPECT_EQ(read->format().sampleCount, 3);

  struct Damage {
    const char* what;
    size_t offset;  // byte changed, or the new size when `truncate`
    bool truncate;
  };
  // The full image is 44 + 3 x 4 = 56 bytes. Cutting it to 49 leaves one whole frame and one byte
  // of the next.
  for (const Damage& damage :
       {Damage{"no data", 44, true}, Damage{"a partial frame", 49, true},
        Damage{"short header", 20, true}, Damage{"tag", 0, false}, Damage{"data size", 40, false},
        Damage{"rate", 24, false}, Damage{"format tag", 20, false}}) {
    // A fresh copy each time, so that a refusal is due to this one change.
    std::vector<uint8_t> changed = bytes;
    if (damage.truncate) {
      changed.resize(damage.offset);
    } else {
      // Flipping the lowest bit makes the smallest possible change: the rate becomes 44101, the
      // data size 13 instead of 12, and the format tag 0.
      changed[damage.offset] ^= 0x01;
    }
    EXPECT_FALSE(ReadWaveImage(changed)) << damage.what;
  }
}

}  // namespace
}  // namespace sorvel
