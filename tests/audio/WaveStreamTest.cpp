// SPDX-License-Identifier: MIT
// The player's side of a WAV stream: its header read as it arrives (every header the renderer
// writes, and the other common layouts of the same formats), and the buffer between the pipe and
// the server, which holds a fixed amount and hands the server whole frames only.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/pulse/StreamFeed.h"
#include "audio/pulse/WaveStreamHeader.h"
#include "io/WaveHeader.h"
#include "synth/testsignal/SignalRenderer.h"
#include "synth/testsignal/TestSignal.h"
#include "tests/audio/AudioTestImages.h"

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

PcmCoding CodingOf(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8:
      return PcmCoding::kUnsigned8;
    case SampleEncoding::kSigned16:
      return PcmCoding::kSigned16;
    case SampleEncoding::kSigned24:
      return PcmCoding::kSigned24;
    case SampleEncoding::kSigned32:
      return PcmCoding::kSigned32;
    case SampleEncoding::kFloat32:
      return PcmCoding::kFloat32;
  }
  return PcmCoding::kSigned16;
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
        EXPECT_EQ(header.layout,
                  (PcmLayout{static_cast<uint32_t>(rate), channels, CodingOf(encoding)}));
        EXPECT_EQ(header.headerBytes, headerBytes);
        EXPECT_EQ(header.dataBytes, DataBytes(format));
      }
    }
  }
}

TEST(WaveStreamHeader, ReadsTheWindowsImageHeader) {
  const auto image = test::ImageOf(2, 1, 22050, {1, 2, 3, 4});
  const std::vector<uint8_t> stream(image->bytes().begin(), image->bytes().end());
  WaveStreamHeader header;
  ASSERT_EQ(ReadByteByByte(stream, header), HeaderStatus::kComplete);
  EXPECT_EQ(header.layout, (PcmLayout{22050, 2, PcmCoding::kUnsigned8}));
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
  PcmLayout layout{};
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
                   {96000, 1, PcmCoding::kFloat32},
                   12 + 24 + 12 + 12 + 8,
                   400});
  // A writer that cannot seek back marks the data's size unknown: play to the end of the input.
  cases.push_back({"unknown data size",
                   Header::Riff().Fmt(1, 2, 48000, 24, 6).Tag("data").U32(0xFFFFFFFF).Get(),
                   HeaderStatus::kComplete,
                   {48000, 2, PcmCoding::kSigned24},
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
                   {44100, 2, PcmCoding::kSigned24},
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
  refused("3 channels", Header::Riff().Fmt(1, 3, 44100, 16, 6).Tag("data").U32(6).Get());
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
    EXPECT_EQ(header.layout, c.layout);
    EXPECT_EQ(header.headerBytes, c.headerBytes);
    EXPECT_EQ(header.dataBytes, c.dataBytes);
  }
}

// Reads everything the feed holds in pieces of `piece` bytes.
std::vector<uint8_t> Drain(StreamFeed& feed, size_t piece) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(piece);
  while (size_t n = feed.Read(buffer)) {
    EXPECT_EQ(n % FrameBytes(feed.Layout()), 0u) << "a piece ends inside a frame";
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(n));
  }
  return out;
}

TEST(StreamFeed, PassesWideFormatsThroughWholeFramesAtATime) {
  // 24-bit stereo, 6 bytes a frame; pushed in pieces of 7 and read in pieces of 11 around a
  // buffer of 20 bytes, so both ends wrap and cut frames everywhere.
  const PcmLayout layout{48000, 2, PcmCoding::kSigned24};
  std::vector<uint8_t> sent(6 * 50);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 37 + 11);
  StreamFeed feed(layout, 20);
  EXPECT_EQ(feed.Layout(), layout);
  std::vector<uint8_t> received;
  std::span<const uint8_t> left(sent);
  while (!left.empty()) {
    const size_t taken = feed.Push(left.first(std::min<size_t>(7, left.size())));
    left = left.subspan(taken);
    EXPECT_LE(feed.ReadyBytes(), 18u);  // never more than the buffer's whole frames
    if (taken == 0) {
      const std::vector<uint8_t> piece = Drain(feed, 11);
      ASSERT_FALSE(piece.empty()) << "full, yet nothing to read";
      received.insert(received.end(), piece.begin(), piece.end());
    }
  }
  EXPECT_FALSE(feed.Done());
  feed.Close();
  const std::vector<uint8_t> rest = Drain(feed, 11);
  received.insert(received.end(), rest.begin(), rest.end());
  EXPECT_EQ(received, sent);
  EXPECT_TRUE(feed.Done());
}

TEST(StreamFeed, Widens8BitAndDropsAPieceOfAFrameAtTheEnd) {
  StreamFeed feed({22050, 2, PcmCoding::kUnsigned8}, 64);
  EXPECT_EQ(feed.Layout(), (PcmLayout{22050, 2, PcmCoding::kSigned16}));
  const uint8_t sent[] = {0, 128, 255, 127, 1};  // two frames and half of a third
  EXPECT_EQ(feed.Push(sent), 5u);
  EXPECT_EQ(feed.ReadyBytes(), 8u);
  feed.Close();
  const std::vector<uint8_t> out = Drain(feed, 64);
  const std::vector<uint8_t> expected = {0x00, 0x80, 0x00, 0x00, 0x00, 0x7F, 0x00, 0xFF};
  EXPECT_EQ(out, expected);  // -32768, 0, 32512, -256, little-endian
  EXPECT_TRUE(feed.Done());
}

TEST(StreamFeed, ReleaseLetsGoAndTakesNothingMore) {
  StreamFeed feed({44100, 1, PcmCoding::kFloat32}, 1 << 16);
  const std::vector<uint8_t> bytes(4000, 1);
  EXPECT_EQ(feed.Push(bytes), 4000u);
  feed.Release();
  EXPECT_TRUE(feed.Done());
  EXPECT_EQ(feed.ReadyBytes(), 0u);
  EXPECT_EQ(feed.Push(bytes), 0u);
  uint8_t out[16];
  EXPECT_EQ(feed.Read(out), 0u);
}

}  // namespace
}  // namespace sorvel
