// SPDX-License-Identifier: MIT
// The buffer between a WAV stream's pipe and the server: it holds a fixed amount and hands the
// server whole frames only.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/pulse/StreamFeed.h"
#include "tests/audio/AudioTestImages.h"

namespace sorvel {
namespace {

TEST(StreamFeed, PassesWideFormatsThroughWholeFramesAtATime) {
  // 24-bit stereo, 6 bytes a frame; pushed in pieces of 7 and read in pieces of 11 around a
  // buffer of 20 bytes, so both ends wrap and cut frames everywhere.
  const StreamFormat layout{48000, 2, SampleEncoding::kSigned24, -1};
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
      const std::vector<uint8_t> piece = test::ReadInPieces(feed, 11);
      ASSERT_FALSE(piece.empty()) << "full, yet nothing to read";
      received.insert(received.end(), piece.begin(), piece.end());
    }
  }
  EXPECT_FALSE(feed.Done());
  feed.Close();
  const std::vector<uint8_t> rest = test::ReadInPieces(feed, 11);
  received.insert(received.end(), rest.begin(), rest.end());
  EXPECT_EQ(received, sent);
  EXPECT_TRUE(feed.Done());
}

TEST(StreamFeed, Widens8BitAndDropsAPieceOfAFrameAtTheEnd) {
  StreamFeed feed({22050, 2, SampleEncoding::kUnsigned8, -1}, 64);
  EXPECT_EQ(feed.Layout(), (StreamFormat{22050, 2, SampleEncoding::kSigned16, -1}));
  const uint8_t sent[] = {0, 128, 255, 127, 1};  // two frames and half of a third
  EXPECT_EQ(feed.Push(sent), 5u);
  EXPECT_EQ(feed.ReadyBytes(), 8u);
  feed.Close();
  const std::vector<uint8_t> out = test::ReadInPieces(feed, 64);
  const std::vector<uint8_t> expected = {0x00, 0x80, 0x00, 0x00, 0x00, 0x7F, 0x00, 0xFF};
  EXPECT_EQ(out, expected);  // -32768, 0, 32512, -256, little-endian
  EXPECT_TRUE(feed.Done());
}

TEST(StreamFeed, ReleaseLetsGoAndTakesNothingMore) {
  StreamFeed feed({44100, 1, SampleEncoding::kFloat32, -1}, 1 << 16);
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
