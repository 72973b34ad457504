// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "io/WaveHeader.h"
#include "io/WaveImage.h"

namespace sorvel {
namespace {

// Checks the bytes that WaveHeader produces by decoding fields at fixed offsets, low byte first,
// and comparing them with values worked out in the tests. Ordinary 8-bit and 16-bit formats are
// compared whole, both with a header built by hand and with the start of a WaveImage; a table then
// covers the wider formats field by field. The last two tests probe the limits, where WaveHeader
// answers with an empty vector and DataBytes with a saturated or zero count. The decoding helpers
// do no bounds checks, so a test must assert the header's size before it reads fields.
uint32_t Word(const std::vector<uint8_t>& h, size_t at) {
  // Each byte is widened before its shift: a byte of 0x80 or more shifted by 24 as a plain int
  // would run into the sign bit.
  return uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 |
         uint32_t(h[at + 3]) << 24;
}
uint16_t Half(const std::vector<uint8_t>& h, size_t at) {
  // The two bytes are promoted to int, and their combination is at most 65535, so the narrowing
  // loses nothing.
  return static_cast<uint16_t>(h[at] | h[at + 1] << 8);
}
std::string Tag(const std::vector<uint8_t>& h, size_t at) {
  return std::string(h.begin() + static_cast<ptrdiff_t>(at),
                     h.begin() + static_cast<ptrdiff_t>(at + 4));
}

// The window's header as its images have always carried it: eleven little-endian words, the 16-bit
// field pairs at offsets 20 and 32 one word each.
std::vector<uint8_t> WindowHeader(uint32_t channels, uint32_t bytesPerSample, uint32_t rate,
                                  uint32_t frames) {
  // Packs the first character into the lowest byte, so that the low-byte-first loop below writes
  // the tag in reading order. Going through uint8_t keeps a signed char from spreading its sign
  // into the upper bits.
  const auto tag = [](const char* t) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
  };
  const uint32_t dataSize = channels * frames * bytesPerSample;
  // The RIFF size is the data plus the 36 header bytes that follow the size field. For 16-bit
  // stereo the paired words are 2 x 65536 + 1 = 0x00020001, bytes 01 00 02 00, and 16 x 65536 + 4
  // = 0x00100004, bytes 04 00 10 00.
  const uint32_t words[] = {tag("RIFF"),
                            dataSize + 36,
                            tag("WAVE"),
                            tag("fmt "),
                            16,
                            channels * 65536 + 1,
                            rate,
                            bytesPerSample * rate * channels,
                            bytesPerSample * 8 * 65536 + channels * bytesPerSample,
                            tag("data"),
                            dataSize};
  std::vector<uint8_t> bytes;
  for (uint32_t word : words) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(word >> shift));
  }
  return bytes;
}

// The window's formats keep the window's header, byte for byte, at the frame counts the window
// makes (whole seconds at an even rate, so never data that needs a pad byte), in its images and
// in the renderer's files alike.
TEST(WaveHeaderTest, WindowFormatsHaveTheWindowsHeader) {
  for (int channels : {1, 2}) {
    for (SampleEncoding encoding : {SampleEncoding::kUnsigned8, SampleEncoding::kSigned16}) {
      for (int32_t rate : {22050, 44100}) {
        // Zero frames is a valid length: the header is still complete, with a data size of 0 and a
        // RIFF size of 36.
        for (int32_t frames : {0, 22050, 66150, 1323000}) {
          const auto bytes = static_cast<uint16_t>(BytesPerSample(encoding));
          const std::vector<uint8_t> expected =
              WindowHeader(uint32_t(channels), bytes, uint32_t(rate), uint32_t(frames));
          // No samples are appended, so the image holds just its header, which already announces
          // the full data size taken from the frame count.
          const WaveImage image(WaveFormat{static_cast<uint16_t>(channels), bytes, rate, frames});
          SCOPED_TRACE(testing::Message() << channels << " channels, " << bytes << " bytes, "
                                          << rate << " Hz, " << frames << " frames");
          EXPECT_EQ(WaveHeader({rate, channels, encoding, frames}), expected);
          EXPECT_EQ(std::vector<uint8_t>(image.bytes().begin(), image.bytes().end()), expected);
        }
      }
    }
  }
}

// The size is 44 for a 16-byte fmt chunk: 12 + 24 + 8. It is 80 for the extensible form: 12 for
// RIFF and WAVE, 48 for fmt, 12 for fact and 8 for the data chunk's tag and size.
struct HeaderCase {
  SampleEncoding encoding;
  int channels;
  int32_t rate;
  int64_t frames;
  size_t size;           // of the header
  uint16_t formatTag;    // 1 PCM, 0xFFFE extensible
  uint16_t bits;         // container and valid bits
  uint16_t subFormat;    // extensible only: 1 PCM, 3 IEEE float
  uint32_t channelMask;  // extensible only
};

TEST(WaveHeaderTest, FieldsOfEveryFormat) {
  // Two rows have odd data and so need a pad byte: 7 frames of 1 byte give a RIFF size of 36 + 7 +
  // 1 = 44, and 3 frames of 3 bytes give 72 + 9 + 1 = 82.
  const HeaderCase cases[] = {
      {SampleEncoding::kUnsigned8, 1, 8000, 7, 44, 1, 8, 0, 0},
      {SampleEncoding::kSigned16, 2, 48000, 480000, 44, 1, 16, 0, 0},
      {SampleEncoding::kSigned24, 1, 96000, 3, 80, 0xFFFE, 24, 1, 0x4},
      {SampleEncoding::kSigned24, 2, 48000, 480000, 80, 0xFFFE, 24, 1, 0x3},
      {SampleEncoding::kSigned32, 1, 384000, 10, 80, 0xFFFE, 32, 1, 0x4},
      {SampleEncoding::kSigned32, 2, 192000, 192000, 80, 0xFFFE, 32, 1, 0x3},
      {SampleEncoding::kFloat32, 1, 44100, 5, 80, 0xFFFE, 32, 3, 0x4},
      {SampleEncoding::kFloat32, 2, 22050, 22050, 80, 0xFFFE, 32, 3, 0x3},
  };
  for (const HeaderCase& c : cases) {
    const StreamFormat format{c.rate, c.channels, c.encoding, c.frames};
    const std::vector<uint8_t> h = WaveHeader(format);
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels");
    // Must stop the test on failure, because the reads below index up to the last byte of the
    // expected size.
    ASSERT_EQ(h.size(), c.size);
    // Multiplied before dividing; 24-bit stereo gives 2 x 24 / 8 = 6 bytes a frame.
    const uint32_t blockAlign = uint32_t(c.channels) * c.bits / 8;
    const uint64_t data = DataBytes(format);
    EXPECT_EQ(data, uint64_t(c.frames) * blockAlign);
    EXPECT_EQ(Tag(h, 0), "RIFF");
    // Odd-sized data is followed by a pad byte that the RIFF size counts.
    EXPECT_EQ(PadBytes(format), data % 2);
    EXPECT_EQ(Word(h, 4), c.size - 8 + data + data % 2);
    EXPECT_EQ(Tag(h, 8), "WAVE");
    EXPECT_EQ(Tag(h, 12), "fmt ");
    EXPECT_EQ(Word(h, 16), c.formatTag == 1 ? 16u : 40u);
    EXPECT_EQ(Half(h, 20), c.formatTag);
    EXPECT_EQ(Half(h, 22), c.channels);
    EXPECT_EQ(Word(h, 24), uint32_t(c.rate));
    EXPECT_EQ(Word(h, 28), uint32_t(c.rate) * blockAlign);
    EXPECT_EQ(Half(h, 32), blockAlign);
    EXPECT_EQ(Half(h, 34), c.bits);
    // The 24 extra fmt bytes run from offset 36 to 59: a 2-byte length of 22, then the 22 bytes it
    // counts, made of valid bits (2), channel mask (4) and sub-format (16).
    if (c.formatTag == 0xFFFE) {
      EXPECT_EQ(Half(h, 36), 22);
      EXPECT_EQ(Half(h, 38), c.bits);
      EXPECT_EQ(Word(h, 40), c.channelMask);
      // PCM and float differ in the first byte alone; the other fifteen are the same for both.
      const std::vector<uint8_t> guid(h.begin() + 44, h.begin() + 60);
      const std::vector<uint8_t> expected = {
          uint8_t(c.subFormat), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
      EXPECT_EQ(guid, expected);
    }
    // The fact chunk counts frames, not bytes or single samples: 480000 for the 24-bit stereo row,
    // whose data is 2880000 bytes.
    if (c.formatTag == 0xFFFE) {
      EXPECT_EQ(Tag(h, 60), "fact");
      EXPECT_EQ(Word(h, 64), 4u);
      EXPECT_EQ(Word(h, 68), uint32_t(c.frames));
    }
    // The data tag and size end the header in both layouts, at offset 36 or 72. The size leaves
    // out the pad byte, unlike the RIFF size.
    EXPECT_EQ(Tag(h, c.size - 8), "data");
    EXPECT_EQ(Word(h, c.size - 4), data);
  }
}

// The RIFF size counts the file less its first 8 bytes, pad byte included, and must fit in 32
// bits: the largest file has at most 2^32 + 7 bytes. One frame more is refused.
TEST(WaveHeaderTest, FilesPastFourGibibytesAreRefused) {
  struct Case {
    SampleEncoding encoding;
    int channels;
    uint64_t header;
  };
  for (const Case& c :
       {Case{SampleEncoding::kUnsigned8, 1, 44}, Case{SampleEncoding::kSigned16, 2, 44},
        Case{SampleEncoding::kSigned24, 2, 80}, Case{SampleEncoding::kSigned24, 1, 80},
        Case{SampleEncoding::kFloat32, 1, 80}, Case{SampleEncoding::kSigned32, 2, 80}}) {
    const uint64_t frameSize = uint64_t(c.channels) * BytesPerSample(c.encoding);
    // What the RIFF size leaves for data and padding: 4294967259 bytes after a 44-byte header,
    // 4294967223 after an 80-byte one. Both are odd.
    const uint64_t room = 0xFFFFFFFFull - (c.header - 8);
    int64_t largest = static_cast<int64_t>(room / frameSize);
    // Odd data that fills the room exactly has no space for its pad byte, so one frame is given
    // up. Mono 24-bit meets this: 4294967223 / 3 = 1431655741 with nothing over, so the largest is
    // 1431655740. Odd data short of the room leaves at least two bytes.
    if (largest * frameSize % 2 == 1 && largest * frameSize == room) --largest;
    const std::vector<uint8_t> h = WaveHeader({48000, c.channels, c.encoding, largest});
    ASSERT_EQ(h.size(), c.header);
    EXPECT_LE(Word(h, 4), 0xFFFFFFFFu);
    EXPECT_EQ(uint64_t(Word(h, 4)), c.header - 8 + largest * frameSize + largest * frameSize % 2);
    EXPECT_TRUE(WaveHeader({48000, c.channels, c.encoding, largest + 1}).empty());
    // The low 32 bits of this data size are zero, so a size cut to 32 bits would pass for an empty
    // file.
    EXPECT_TRUE(WaveHeader({192000, c.channels, c.encoding, int64_t{1} << 40}).empty());
    EXPECT_TRUE(
        WaveHeader({192000, c.channels, c.encoding, std::numeric_limits<int64_t>::max()}).empty());
  }
  // The count saturates instead of wrapping; 8 x (2^63 - 1) wrapped to 64 bits would be 2^64 - 8.
  EXPECT_EQ(DataBytes({48000, 2, SampleEncoding::kFloat32, std::numeric_limits<int64_t>::max()}),
            std::numeric_limits<uint64_t>::max());
}

// Refusal is reported by an empty vector. A frame count of -1 has to be caught as negative, since
// it would become a huge length once unsigned; an impossible channel count makes DataBytes 0
// rather than saturated.
TEST(WaveHeaderTest, FormatsNoFileCanHaveHaveNoHeader) {
  EXPECT_TRUE(WaveHeader({48000, 0, SampleEncoding::kSigned16, 10}).empty());
  EXPECT_TRUE(WaveHeader({48000, 9, SampleEncoding::kSigned16, 10}).empty());
  EXPECT_TRUE(WaveHeader({0, 1, SampleEncoding::kSigned16, 10}).empty());
  EXPECT_TRUE(WaveHeader({48000, 1, SampleEncoding::kSigned16, -1}).empty());
  EXPECT_EQ(DataBytes({48000, 9, SampleEncoding::kSigned16, 10}), 0u);
}

}  // namespace
}  // namespace sorvel
