// SPDX-License-Identifier: MIT
// WAV headers read as a stream arrives: every header the writer makes, read back to its format,
// and the other common layouts of the same formats.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "io/WaveHeader.h"
#include "io/WaveImage.h"

namespace sorvel {
namespace {

// Feeds `stream` to the reader one byte longer at a time, as a pipe might hand it over: every
// prefix short of the header must ask for more, and the header must be read whole at its end.
HeaderStatus ReadByteByByte(const std::vector<uint8_t>& stream, WaveStreamHeader& header) {
  for (size_t n = 0; n <= stream.size(); ++n) {
    const HeaderStatus status = ReadWaveStreamHeader(std::span(stream).first(n), header);
    if (status != HeaderStatus::kNeedMore) return status;
  }
  return HeaderStatus::kNeedMore;
}

TEST(WaveStreamHeader, ReadsEveryHeaderTheRendererWrites) {
  const SampleEncoding encodings[] = {SampleEncoding::kUnsigned8, SampleEncoding::kSigned16,
                                      SampleEncoding::kSigned24, SampleEncoding::kSigned32,
                                      SampleEncoding::kFloat32};
  for (SampleEncoding encoding : encodings) {
    for (int channels : {1, 2}) {
      for (int32_t rate : {8000, 44100, 192000, 384000}) {
        const StreamFormat format{rate, channels, encoding, 12345};
        std::vector<uint8_t> stream = WaveHeader(format);
        const size_t headerBytes = stream.size();
        stream.resize(stream.size() + 64, 0x5A);  // the data begins
        WaveStreamHeader header;
        SCOPED_TRACE(testing::Message() << "encoding " << static_cast<int>(encoding) << ", "
                                        << channels << " ch, " << rate << " Hz");
        ASSERT_EQ(ReadByteByByte(stream, header), HeaderStatus::kComplete);
        EXPECT_EQ(header.format, format);  // the writer's format, length included
        EXPECT_EQ(header.headerBytes, headerBytes);
        EXPECT_EQ(header.dataBytes, DataBytes(format));
      }
    }
  }
}

TEST(WaveStreamHeader, ReadsTheWindowsImageHeader) {
  WaveImage image(WaveFormat{2, 1, 22050, 2});
  for (int sample : {1, 2, 3, 4}) image.Append8(sample);
  const std::vector<uint8_t> stream(image.bytes().begin(), image.bytes().end());
  WaveStreamHeader header;
  ASSERT_EQ(ReadByteByByte(stream, header), HeaderStatus::kComplete);
  EXPECT_EQ(header.format, (StreamFormat{22050, 2, SampleEncoding::kUnsigned8, 2}));
  EXPECT_EQ(header.headerBytes, 44u);
  EXPECT_EQ(header.dataBytes, 4u);
}

// A header assembled field by field, for the layouts other writers use.
class Header {
 public:
  Header& Tag(const char* tag) {
    bytes_.insert(bytes_.end(), tag, tag + 4);
    return *this;
  }
  Header& U16(uint32_t v) { return Little(v, 2); }
  Header& U32(uint32_t v) { return Little(v, 4); }
  Header& Bytes(std::initializer_list<uint8_t> b) {
    bytes_.insert(bytes_.end(), b);
    return *this;
  }
  // RIFF, its size left 0 (a stream's writer may not know it), WAVE.
  static Header Riff() { return std::move(Header().Tag("RIFF").U32(0).Tag("WAVE")); }
  // A plain fmt chunk of 16 bytes.
  Header& Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t align) {
    return Tag("fmt ")
        .U32(16)
        .U16(tag)
        .U16(channels)
        .U32(rate)
        .U32(rate * align)
        .U16(align)
        .U16(bits);
  }
  const std::vector<uint8_t>& Get() const { return bytes_; }

 private:
  Header& Little(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::vector<uint8_t> bytes_;
};

const std::initializer_list<uint8_t> kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct HeaderCase {
  std::string name;
  std::vector<uint8_t> bytes;
  HeaderStatus status;
  StreamFormat format{};
  size_t headerBytes = 0;
  std::optional<uint64_t> dataBytes;
};

std::vector<HeaderCase> HeaderCases() {
  std::vector<HeaderCase> cases;
  // The float format tag with a fact chunk, and a LIST chunk of odd length (padded) before the
  // data, as sound editors write them.
  cases.push_back({"float tag, fact and odd LIST chunks",
                   Header::Riff()
                       .Fmt(3, 1, 96000, 32, 4)
                       .Tag("fact")
                       .U32(4)
                       .U32(100)
                       .Tag("LIST")
                       .U32(3)
                       .Bytes({1, 2, 3, 0})
                       .Tag("data")
                       .U32(400)
                       .Get(),
                   HeaderStatus::kComplete,
                   {96000, 1, SampleEncoding::kFloat32, 100},
                   12 + 24 + 12 + 12 + 8,
                   400});
  // A writer that cannot seek back marks the data's size unknown: play to the end of the input.
  cases.push_back({"unknown data size",
                   Header::Riff().Fmt(1, 2, 48000, 24, 6).Tag("data").U32(0xFFFFFFFF).Get(),
                   HeaderStatus::kComplete,
                   {48000, 2, SampleEncoding::kSigned24, -1},
                   44,
                   std::nullopt});
  // Extensible with fewer valid bits than the container: played as its container.
  cases.push_back({"extensible, 20 valid bits in 24",
                   Header::Riff()
                       .Tag("fmt ")
                       .U32(40)
                       .U16(0xFFFE)
                       .U16(2)
                       .U32(44100)
                       .U32(44100 * 6)
                       .U16(6)
                       .U16(24)
                       .U16(22)
                       .U16(20)
                       .U32(3)
                       .U16(1)
                       .Bytes(kGuidTail)
                       .Tag("data")
                       .U32(600)
                       .Get(),
                   HeaderStatus::kComplete,
                   {44100, 2, SampleEncoding::kSigned24, 100},
                   68,
                   600});
  const auto refused = [&](std::string name, std::vector<uint8_t> bytes) {
    cases.push_back({std::move(name), std::move(bytes), HeaderStatus::kRefused, {}, 0, {}});
  };
  refused("not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  refused("text", {'h', 'e', 'l', 'l', 'o', '\n'});
  refused("not WAVE", Header().Tag("RIFF").U32(0).Tag("AVI ").Get());
  refused("data before fmt", Header::Riff().Tag("data").U32(4).Get());
  refused("12-bit", Header::Riff().Fmt(1, 1, 44100, 12, 2).Tag("data").U32(4).Get());
  refused("64-bit float", Header::Riff().Fmt(3, 1, 44100, 64, 8).Tag("data").U32(8).Get());
  refused("A-law", Header::Riff().Fmt(6, 1, 8000, 8, 1).Tag("data").U32(8).Get());
  refused("9 channels", Header::Riff().Fmt(1, 9, 44100, 16, 18).Tag("data").U32(18).Get());
  refused("no channels", Header::Riff().Fmt(1, 0, 44100, 16, 0).Tag("data").U32(6).Get());
  refused("7999 Hz", Header::Riff().Fmt(1, 1, 7999, 16, 2).Tag("data").U32(2).Get());
  refused("384001 Hz", Header::Riff().Fmt(1, 1, 384001, 16, 2).Tag("data").U32(2).Get());
  refused("frame size wrong", Header::Riff().Fmt(1, 2, 44100, 16, 2).Tag("data").U32(2).Get());
  refused("fmt too short",
          Header::Riff().Tag("fmt ").U32(14).U16(1).U16(1).U32(44100).U32(0).U16(2).Get());
  refused("extensible, unknown sub-format",
          Header::Riff()
              .Tag("fmt ")
              .U32(40)
              .U16(0xFFFE)
              .U16(1)
              .U32(44100)
              .U32(88200)
              .U16(2)
              .U16(16)
              .U16(22)
              .U16(16)
              .U32(4)
              .U16(1)
              .Bytes({0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x72})
              .Tag("data")
              .U32(2)
              .Get());
  // A chunk claiming more than a header may take is refused instead of waited for.
  refused("huge chunk before the data",
          Header::Riff().Fmt(1, 1, 44100, 16, 2).Tag("junk").U32(1 << 20).Get());
  return cases;
}

TEST(WaveStreamHeader, OtherWritersLayoutsAndRefusals) {
  for (const HeaderCase& c : HeaderCases()) {
    SCOPED_TRACE(c.name);
    WaveStreamHeader header;
    ASSERT_EQ(ReadByteByByte(c.bytes, header), c.status);
    if (c.status != HeaderStatus::kComplete) continue;
    EXPECT_EQ(header.format, c.format);
    EXPECT_EQ(header.headerBytes, c.headerBytes);
    EXPECT_EQ(header.dataBytes, c.dataBytes);
  }
}

}  // namespace
}  // namespace sorvel
