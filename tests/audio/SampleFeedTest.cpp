// SPDX-License-Identifier: MIT
// What the server is handed: 16-bit samples at the image's own rate and channel count, 8-bit
// samples widened without loss, whole frames only, and the image let go at its last frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "audio/pulse/SampleFeed.h"
#include "tests/audio/AudioTestImages.h"

namespace sorvel {
namespace {

// Reads the whole feed in pieces of `piece` bytes and returns the samples as signed values.
std::vector<int> ReadAll(SampleFeed& feed, size_t piece) {
  const std::vector<uint8_t> bytes = test::ReadInPieces(feed, piece);
  std::vector<int> samples;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return samples;
}

struct FeedCase {
  const char* name;
  std::shared_ptr<WaveImage> image;
  std::vector<int> expected;
};

void PrintTo(const FeedCase& c, std::ostream* os) {
  *os << c.name;
}

class SampleFeedFormats : public testing::TestWithParam<FeedCase> {};

TEST_P(SampleFeedFormats, HandsOverEverySampleAs16Bit) {
  // Pieces of 7 bytes: never a whole number of frames, so every read must cut back to one.
  for (size_t piece : {size_t{7}, size_t{4096}}) {
    SampleFeed feed(GetParam().image);
    EXPECT_EQ(ReadAll(feed, piece), GetParam().expected) << "pieces of " << piece;
    EXPECT_TRUE(feed.Done());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SampleFeedFormats,
    testing::Values(
        // 8-bit: the rest value 128 is silence, the ends of the range are the ends of 16-bit.
        FeedCase{"mono8",
                 test::ImageOf(1, 1, 22050, {0, 1, 127, 128, 129, 255}),
                 {-32768, -32512, -256, 0, 256, 32512}},
        FeedCase{"stereo8",
                 test::ImageOf(2, 1, 44100, {128, 0, 255, 128, 64, 192}),
                 {0, -32768, 32512, 0, -16384, 16384}},
        FeedCase{"mono16",
                 test::ImageOf(1, 2, 44100, {0, -32768, 32767, -1, 1}),
                 {0, -32768, 32767, -1, 1}},
        FeedCase{"stereo16",
                 test::ImageOf(2, 2, 22050, {1, -1, 32767, -32768}),
                 {1, -1, 32767, -32768}}),
    [](const testing::TestParamInfo<FeedCase>& info) { return info.param.name; });

TEST(SampleFeed, HoldsTheImageUntilItsLastFrameIsRead) {
  auto image = test::ImageOf(2, 1, 22050, {1, 2, 3, 4, 5, 6});
  const std::weak_ptr<const WaveImage> watch = image;
  SampleFeed feed(std::move(image));
  std::vector<uint8_t> frame(4);
  EXPECT_EQ(feed.Read(frame), 4u);
  EXPECT_EQ(feed.Read(frame), 4u);
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(feed.Read(frame), 4u);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(feed.Read(frame), 0u);
}

TEST(SampleFeed, ReleaseLetsGoAtOnceAndEndsTheFeed) {
  auto image = test::Tone(0.5);
  const std::weak_ptr<const WaveImage> watch = image;
  SampleFeed feed(std::move(image));
  std::vector<uint8_t> buffer(1000);
  feed.Read(buffer);
  feed.Release();
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(feed.Done());
  EXPECT_EQ(feed.Read(buffer), 0u);
}

TEST(SampleFeed, DurationFollowsTheImagesRate) {
  EXPECT_EQ(SampleFeed(test::Tone(1.0)).DurationUsec(), 1'000'000u);
  const auto image = std::make_shared<WaveImage>(WaveFormat{2, 1, 22050, 33075});
  image->AppendZeros(image->format().DataSize());
  EXPECT_EQ(SampleFeed(image).DurationUsec(), 1'500'000u);
}

}  // namespace
}  // namespace sorvel
