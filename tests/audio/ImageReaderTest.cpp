// The reader the sink pulls from: the image's frames as they are or converted, then silence, and
// the image let go as soon as it is no longer needed.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AudioTestImages.h"
#include "ImageReader.h"
#include "OutputFormat.h"

namespace sorvel {
namespace {

// Reads short in-memory images through an ImageReader and compares the bytes it returns with
// worked-out samples, and separately checks which output format ChooseOutputFormat settles on. In
// the conversion tests a table row supplies the image and output format; ReadConverted builds the
// reader, ReadFrames pulls the bytes and Samples turns them into numbers. Lifetime tests hold a
// weak_ptr beside the reader and must move their own shared_ptr into it, otherwise the image could
// not expire. Format selection needs no reader: each row's predicate plays the part of the device.
QAudioFormat Format(QAudioFormat::SampleFormat sampleFormat, int channels, int rate) {
  QAudioFormat format;
  format.setSampleFormat(sampleFormat);
  format.setChannelCount(channels);
  format.setSampleRate(rate);
  return format;
}

// Reads `frames` frames in small uneven pieces, as a sink would.
QByteArray ReadFrames(ImageReader& reader, const QAudioFormat& format, int frames) {
  // The result is shorter than asked for if the reader stops early, so callers see a length
  // mismatch instead of an endless loop.
  QByteArray out;
  const qint64 wanted = format.bytesForFrames(frames);
  while (out.size() < wanted) {
    // A request is at most three frames, so the 56 bytes suffice for frames of up to 18 bytes; the
    // largest here is 8, four channels of 16 bits.
    char piece[7 * 8];
    const qint64 size = std::min<qint64>(format.bytesForFrames(3), wanted - out.size());
    const qint64 got = reader.read(piece, size);
    if (got <= 0) break;
    out.append(piece, got);
  }
  return out;
}

// Copies instead of casting the pointer, which keeps alignment and aliasing rules satisfied. Bytes
// short of a whole T at the end are dropped by the division.
template <typename T>
std::vector<T> Samples(const QByteArray& bytes) {
  std::vector<T> values(bytes.size() / sizeof(T));
  std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(T));
  return values;
}

TEST(ImageReader, HandsOutTheImageThenSilenceAndLetsTheImageGoAtItsLastFrame) {
  auto image = test::ImageOf(1, 1, 22050, {10, 20, 30, 40, 50, 60, 70});
  const std::weak_ptr<const WaveImage> watch = image;
  // Has to come before the move below, which leaves image null.
  const QAudioFormat format = ImageAudioFormat(image->format());
  ImageReader reader(std::move(image), format);

  EXPECT_EQ(ReadFrames(reader, format, 6), QByteArray("\x0a\x14\x1e\x28\x32\x3c"));
  EXPECT_FALSE(reader.ImageReadOut());
  EXPECT_FALSE(watch.expired());
  // The last frame, then silence (128 is the rest level of unsigned 8-bit).
  EXPECT_EQ(ReadFrames(reader, format, 4), QByteArray("\x46\x80\x80\x80"));
  EXPECT_TRUE(reader.ImageReadOut());
  EXPECT_TRUE(watch.expired());
  // Running out of image is not the end of the device: silence goes on until Release.
  EXPECT_FALSE(reader.atEnd());
  // Whole microseconds, rounded down: 7000000 / 22050 is 317.46, so 317.
  EXPECT_EQ(reader.DurationUSecs(), 7 * 1000000LL / 22050);

  reader.Release();
  EXPECT_TRUE(reader.atEnd());
  char byte;
  EXPECT_EQ(reader.read(&byte, 1), 0);
}

TEST(ImageReader, ReleaseLetsTheImageGoBeforeItsEnd) {
  auto image = test::Tone(1.0);
  const std::weak_ptr<const WaveImage> watch = image;
  const QAudioFormat format = ImageAudioFormat(image->format());
  ImageReader reader(std::move(image), format);
  // 100 of the 44100 frames, so the reader must still hold the image when Release is called.
  ReadFrames(reader, format, 100);
  EXPECT_FALSE(watch.expired());
  reader.Release();
  EXPECT_TRUE(watch.expired());
}

// One conversion row. The length of expected also decides how much is read, so values beyond the
// image's end check the silence that follows it.
struct Conversion {
  std::string name;
  std::shared_ptr<WaveImage> image;
  QAudioFormat output;
  std::vector<double> expected;  // output samples, frame by frame, in the output's own units
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages.
void PrintTo(const Conversion& c, std::ostream* os) {
  *os << c.name;
}

std::vector<double> ReadConverted(const Conversion& c) {
  ImageReader reader(c.image, c.output);
  // Ten expected values on two channels read 5 frames, one more than a four-frame image holds.
  const int frames = static_cast<int>(c.expected.size()) / c.output.channelCount();
  const QByteArray bytes = ReadFrames(reader, c.output, frames);
  std::vector<double> values;
  // Widening to double is exact for all three sample types, so the results can be compared without
  // a tolerance.
  switch (c.output.sampleFormat()) {
    case QAudioFormat::UInt8:
      for (uint8_t v : Samples<uint8_t>(bytes)) values.push_back(v);
      break;
    case QAudioFormat::Int16:
      for (int16_t v : Samples<int16_t>(bytes)) values.push_back(v);
      break;
    case QAudioFormat::Float:
      for (float v : Samples<float>(bytes)) values.push_back(v);
      break;
    default:
      break;
  }
  return values;
}

class ImageReaderConversion : public testing::TestWithParam<Conversion> {};

TEST_P(ImageReaderConversion, GivesTheExpectedSamples) {
  EXPECT_EQ(ReadConverted(GetParam()), GetParam().expected);
}

// Expected values pin the rounding too: halfway between -100 and 301 is 100.5, and the rate row
// wants 100. Row names become test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageReaderConversion,
    testing::Values(
        // 8-bit to 16-bit: (u - 128) * 256 exactly; mono reaches both sides alike.
        Conversion{"EightBitMonoTo16BitStereo",
                   test::ImageOf(1, 1, 44100, {128, 255, 0, 129}),
                   Format(QAudioFormat::Int16, 2, 44100),
                   {0, 0, 32512, 32512, -32768, -32768, 256, 256, 0, 0}},
        // 22050 to 44100: the image's frames on even frames, midpoints between, the last held,
        // then silence.
        Conversion{"Rate22050To44100",
                   test::ImageOf(2, 2, 22050, {0, 100, 1000, -100, 2000, 301}),
                   Format(QAudioFormat::Int16, 2, 44100),
                   {0, 100, 500, 0, 1000, -100, 1500, 100, 2000, 301, 2000, 301, 0, 0}},
        Conversion{"EightBitRateOnly",
                   test::ImageOf(1, 1, 22050, {128, 130, 40}),
                   Format(QAudioFormat::UInt8, 1, 44100),
                   {128, 129, 130, 85, 40, 40, 128}},
        // Stereo to a mono device: the mean of the two sides.
        Conversion{"StereoToMono",
                   test::ImageOf(2, 2, 44100, {100, 300, -50, -150}),
                   Format(QAudioFormat::Int16, 1, 44100),
                   {200, -100, 0}},
        Conversion{"ToFloat",
                   test::ImageOf(1, 2, 44100, {16384, -32768, -1}),
                   Format(QAudioFormat::Float, 1, 44100),
                   {0.5, -1.0, -1.0 / 32768, 0}},
        // A device with more than two channels: the tone on front left and right only.
        Conversion{"StereoToSurround",
                   test::ImageOf(2, 2, 44100, {7, -7}),
                   Format(QAudioFormat::Int16, 4, 44100),
                   {7, -7, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

// 441 frames at 44100 Hz last 10 ms, which is 480 frames at 48000 Hz. The image must therefore
// still be unfinished after 479 output frames and read out after one more.
TEST(ImageReader, KeepsTheLengthAtAnyRate) {
  auto image = test::Tone(0.01);  // 441 frames
  ImageReader reader(image, Format(QAudioFormat::Int16, 1, 48000));
  EXPECT_EQ(reader.DurationUSecs(), 10000);
  const auto first =
      Samples<int16_t>(ReadFrames(reader, Format(QAudioFormat::Int16, 1, 48000), 479));
  EXPECT_FALSE(reader.ImageReadOut());
  ReadFrames(reader, Format(QAudioFormat::Int16, 1, 48000), 1);
  EXPECT_TRUE(reader.ImageReadOut());
  // The tone starts at sin(0), so a nonzero value would mean the conversion skipped the image's
  // first frame.
  EXPECT_EQ(first[0], 0);
}

// One selection row: accepts answers for the device, and an empty expected means no candidate was
// taken.
struct Choice {
  std::string name;
  WaveFormat image;
  std::function<bool(const QAudioFormat&)> accepts;
  std::optional<QAudioFormat> expected;
};

void PrintTo(const Choice& c, std::ostream* os) {
  *os << c.name;
}

class OutputFormatChoice : public testing::TestWithParam<Choice> {};

// At namespace scope, so the predicates below can compare against it without capturing anything.
const QAudioFormat kPreferred = Format(QAudioFormat::Float, 2, 48000);

TEST_P(OutputFormatChoice, TakesTheFirstAcceptedCandidate) {
  EXPECT_EQ(ChooseOutputFormat(GetParam().image, kPreferred, GetParam().accepts),
            GetParam().expected);
}

bool Not8Bit(const QAudioFormat& f) {
  return f.sampleFormat() != QAudioFormat::UInt8;
}

// Together the rows fix the order of candidates: the image's own format, then 16-bit at its own
// rate, then 44100, then 48000, then the preferred format. The Rate48000 predicate would also
// accept kPreferred, so expecting mono Int16 shows that the image's own channel count at 48000 is
// tried first.
INSTANTIATE_TEST_SUITE_P(
    Candidates, OutputFormatChoice,
    testing::Values(
        Choice{"OwnFormatWhenAccepted",
               {1, 1, 22050, 10},
               [](auto&) { return true; },
               Format(QAudioFormat::UInt8, 1, 22050)},
        Choice{"SixteenBitWhenEightIsRefused",
               {2, 1, 22050, 10},
               Not8Bit,
               Format(QAudioFormat::Int16, 2, 22050)},
        Choice{"Rate44100When22050IsRefused",
               {1, 1, 22050, 10},
               [](auto& f) { return Not8Bit(f) && f.sampleRate() != 22050; },
               Format(QAudioFormat::Int16, 1, 44100)},
        Choice{"Rate48000",
               {1, 2, 44100, 10},
               [](auto& f) { return f.sampleRate() == 48000; },
               Format(QAudioFormat::Int16, 1, 48000)},
        Choice{"PreferredAsTheLastResort",
               {1, 2, 44100, 10},
               [](auto& f) { return f == kPreferred; },
               kPreferred},
        Choice{"NoneAccepted", {1, 2, 44100, 10}, [](auto&) { return false; }, std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sorvel
