// SPDX-License-Identifier: MIT
#include "panel/Generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "panel/HeadlessPanel.h"

namespace sorvel {
namespace {

// Drives a HeadlessPanel as a user would, by setting texts, buttons and levels and then playing,
// and examines what comes out. Play reads the controls, rewrites their texts and, if the request
// differs from the last one built, renders a new image into the shared ToneState. The tests then
// look at the image's samples, the recorded settings and the panel's caption and progress
// histories. Controls must be set before Play, and the sample helpers need an image to exist, so
// they come after it.
constexpr size_t kHeader = WaveImage::kHeaderSize;

class GeneratorTest : public testing::Test {
 protected:
  // Declared before the panel, which is constructed from it; members are initialized in
  // declaration order.
  ToneState state;
  HeadlessPanel panel{state};

  const WaveImage& Image() const { return *state.WaveStream; }
  // Frames are interleaved, one byte per channel: the right sample of stereo frame 7 is 7 x 2 + 1
  // = 15 bytes past the header.
  int Sample8(size_t frame, int channel = 0) const {
    return Image().data()[kHeader + frame * Image().format().channels + channel];
  }
  int Sample16(size_t frame, int channel = 0) const {
    // Valid for 16-bit images. The cast to int16_t restores the sign, so bytes 01 80 read as
    // -32767.
    const uint8_t* p = Image().data() + kHeader + (frame * Image().format().channels + channel) * 2;
    return static_cast<int16_t>(p[0] | p[1] << 8);
  }
  // The two rate flags are plain fields that do not clear each other here, so both are set.
  void SixteenBitAt44100() {
    panel.format.eightBitChecked = false;
    panel.format.rate44100Checked = true;
    panel.format.rate22050Checked = false;
  }
  void SelectWave(Channel c, TWaveKind kind) {
    panel.waveButtons[c] = {kind == wkSin, kind == wkTri, kind == wkNok, kind == wkRec};
    panel.SetRB();
  }
  // Plays the left channel's `kind` at 441 Hz (100 samples a period) and 0 dB, 16-bit at 44100 Hz.
  void PlayFullScaleAt441(TWaveKind kind) {
    SixteenBitAt44100();
    SelectWave(kLeft, kind);
    panel.freqText[kLeft] = "441";
    panel.TypeLevel(kLeft, "0");
    panel.Play();
  }
  // Presses Play and says whether it built a new image.
  bool PlayBuilds() {
    // A build puts a new image in the state, so a changed pointer means one took place. The
    // caption history is cleared first to keep earlier builds out of the count, and the two signs
    // must agree.
    const auto before = state.WaveStream;
    panel.captionHistory.clear();
    panel.Play();
    const bool built = state.WaveStream != before;
    EXPECT_EQ(built, std::count(panel.captionHistory.begin(), panel.captionHistory.end(),
                                PlayCaption::kGenerating) == 1);
    return built;
  }
};

// Three seconds at 22050 Hz make 66150 one-byte frames plus the 44-byte header. At -10 dB the
// amplitude is about 0.316, so silence sits at 127 x 0.316 = 40 and the peak at twice that, 80.
TEST_F(GeneratorTest, FirstPlayBuildsTheDefaultTone) {
  EXPECT_FALSE(state.settings.Generated);
  ASSERT_TRUE(PlayBuilds());
  EXPECT_EQ(Image().size(), 66194u);
  EXPECT_EQ(Sample8(0), 40);
  int lowest = 255, highest = 0;
  for (size_t i = 0; i < 66150; ++i) {
    lowest = std::min(lowest, Sample8(i));
    highest = std::max(highest, Sample8(i));
  }
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, 80);
  EXPECT_TRUE(state.settings.Generated);
  EXPECT_EQ(state.settings.SampleCount, 66150);
  EXPECT_EQ(state.settings.FormatMode, 1);
  EXPECT_EQ(panel.freqText[0], "440");
  EXPECT_EQ(panel.levelText[0], "-10");
}

TEST_F(GeneratorTest, EffectsOnTheControlsInOrder) {
  panel.Play();
  EXPECT_EQ(panel.captionHistory,
            (std::vector<PlayCaption>{PlayCaption::kGenerating, PlayCaption::kPlay}));
  EXPECT_TRUE(panel.commandsEnabled);
  EXPECT_EQ(panel.caption, PlayCaption::kPlay);
  // Every 1000th frame of 66150, then back to 0.
  ASSERT_EQ(panel.progressHistory.size(), 68u);
  // Entry i belongs to frame 1000 x i. Frames 0 to 66000 give 67 entries, and the closing 0 is the
  // 68th.
  EXPECT_EQ(panel.progressHistory[0], 0);
  EXPECT_EQ(panel.progressHistory[1], 1);    // 1000 x 100 / 66150 = 1.51
  EXPECT_EQ(panel.progressHistory[66], 99);  // 66000 x 100 / 66150 = 99.77
  EXPECT_EQ(panel.progressHistory.back(), 0);
}

TEST_F(GeneratorTest, CommandsAreDisabledWhileBuilding) {
  // Starts as true so that the test fails if the renderer is never called.
  bool enabledDuringBuild = true;
  // The renderer given to Play runs in the middle of the build, the one moment when the disabled
  // state can be seen. It still returns a real image for Play to finish with.
  panel.Play([&](const TWaveParams& p, const ProgressFn& progress) {
    enabledDuringBuild = panel.commandsEnabled;
    return RenderReference(p, progress);
  });
  EXPECT_FALSE(enabledDuringBuild);
  EXPECT_TRUE(panel.commandsEnabled);
}

TEST_F(GeneratorTest, UnchangedRequestsReuseTheImage) {
  ASSERT_TRUE(PlayBuilds());
  EXPECT_FALSE(PlayBuilds());

  // In mono the right channel is silent but still compared.
  panel.sliders[kRight][1] = 40;
  EXPECT_TRUE(PlayBuilds());

  panel.TypeLevel(kLeft, "0");
  EXPECT_TRUE(PlayBuilds());
  // Levels above 0 dB are brought down to 0 and the text is rewritten, so the request equals the
  // one just built.
  for (const char* louder : {"3", "6"}) {
    panel.TypeLevel(kLeft, louder);
    EXPECT_FALSE(PlayBuilds()) << louder;
    EXPECT_EQ(panel.levelText[kLeft], "0");
  }
}

TEST_F(GeneratorTest, RewrittenLevelTextIsWhatIsRecorded) {
  // The refresh writes 15 digits; the build records the amplitude read back from that text.
  panel.TypeLevel(kLeft, "-2.498774732165999");
  ASSERT_TRUE(PlayBuilds());
  EXPECT_EQ(panel.levelText[kLeft], "-2.498774732166");
  // Had the build recorded the amplitude of the longer text that was typed, this second request
  // would differ from it and build again.
  EXPECT_FALSE(PlayBuilds());
}

TEST_F(GeneratorTest, NonNumericTextsFallBack) {
  panel.freqText[kLeft] = "abc";
  panel.TypeLevel(kLeft, "abc");
  panel.Play();
  EXPECT_EQ(panel.freqText[kLeft], "440");
  // An unreadable level falls back to 0 dB, amplitude 1, and not to the -10 that the panel starts
  // with.
  EXPECT_EQ(panel.levelText[kLeft], "0");
  EXPECT_EQ(state.settings.Amp[kLeft], 1.0);
}

TEST_F(GeneratorTest, StepsCompoundTheDisplayedRoundingOnlyAcrossBuilds) {
  // Without a Play in between, steps multiply the unrounded frequency, so twelve semitones give
  // exactly double.
  for (int i = 0; i < 12; ++i) panel.Step(kLeft, FrequencyStep::kSharp);
  EXPECT_EQ(panel.freqText[kLeft], "880.00");
  panel.Play();
  EXPECT_EQ(panel.freqText[kLeft], "880");

  ToneState other;
  HeadlessPanel stepped(other);
  // Each Play takes the frequency back from its two-decimal text, so the next step starts from
  // 466.16, then 493.88 and so on, and the rounding errors add up to 879.98.
  for (int i = 0; i < 12; ++i) {
    stepped.Step(kLeft, FrequencyStep::kSharp);
    stepped.Play();
  }
  EXPECT_EQ(stepped.freqText[kLeft], "879.98");
  EXPECT_EQ(other.settings.Freq[kLeft], 879.98);
}

TEST_F(GeneratorTest, TwoSharpsGenerateTheDisplayedFrequency) {
  panel.Step(kLeft, FrequencyStep::kSharp);
  panel.Step(kLeft, FrequencyStep::kSharp);
  EXPECT_EQ(panel.freqText[kLeft], "493.88");
  // The steps leave the unrounded value, about 493.8833, in the settings; Play replaces it with
  // the displayed one.
  EXPECT_NE(state.settings.Freq[kLeft], 493.88);
  panel.Play();
  EXPECT_EQ(state.PrevParams.Freq[kLeft], 493.88);
}

TEST_F(GeneratorTest, RectangleAt441HzFullScale) {
  PlayFullScaleAt441(wkRec);
  EXPECT_EQ(Sample16(0), -32767);
  for (size_t i = 1; i < 50; ++i) EXPECT_EQ(Sample16(i), -32767) << i;
  // The rounded argument of sample 50 lands just past pi.
  for (size_t i = 50; i < 100; ++i) EXPECT_EQ(Sample16(i), 32767) << i;
  for (size_t i = 0; i < 44100; ++i) ASSERT_EQ(std::abs(Sample16(i)), 32767) << i;
}

TEST_F(GeneratorTest, SawtoothAt441HzFullScale) {
  PlayFullScaleAt441(wkNok);
  // The wave climbs by 2 x 32767 / 100 = 655.34 a sample, from the bottom at sample 0 through zero
  // at sample 50.
  EXPECT_EQ(Sample16(0), -32767);
  EXPECT_EQ(Sample16(50), 0);
  // Exactly on a tie, -16383.5, which rounds to even; at sample 25 the rounded phase is not.
  EXPECT_EQ(Sample16(725), -16384);
  EXPECT_EQ(Sample16(25), -16383);
}

TEST_F(GeneratorTest, StereoFramesAreLeftThenRight) {
  panel.format.monoChecked = false;
  panel.freqText[kRight] = "1000";
  SelectWave(kRight, wkTri);
  panel.TypeLevel(kRight, "-3");
  panel.Play();
  ASSERT_EQ(Image().size(), kHeader + 2 * 66150);
  ChannelTone tones[2];
  // The expected samples are computed from the parameters recorded by the build, so they follow
  // what was rendered and not the control texts.
  ChannelTones(state.PrevParams, tones);
  // Covers both ends, 66149 being the last frame, and odd positions, where a slip in the
  // interleaving would show.
  for (size_t i : {0u, 1u, 7u, 100u, 66149u}) {
    EXPECT_EQ(Sample8(i, 0), ReferenceSample(tones[0], static_cast<int32_t>(i), 1)) << i;
    EXPECT_EQ(Sample8(i, 1), ReferenceSample(tones[1], static_cast<int32_t>(i), 1)) << i;
  }
  EXPECT_EQ(Sample8(0, 1), 0);  // triangle starts at -1: (F + 1) x 127 A = 0
}

TEST_F(GeneratorTest, FrequenciesAtOrBelowZeroStayInRange) {
  SixteenBitAt44100();
  panel.format.playTimeText = "1";
  panel.TypeLevel(kLeft, "0");
  for (TWaveKind kind : {wkSin, wkTri, wkNok, wkRec}) {
    SelectWave(kLeft, kind);
    for (const char* freq : {"0", "-1.00", "-441"}) {
      panel.freqText[kLeft] = freq;
      panel.Play();
      // Starting from 0 keeps both bounds meaningful for the constant signal that a frequency of 0
      // gives.
      int lowest = 0, highest = 0;
      for (size_t i = 0; i < 44100; ++i) {
        lowest = std::min(lowest, Sample16(i));
        highest = std::max(highest, Sample16(i));
      }
      EXPECT_GE(lowest, -32767) << kind << " " << freq;
      EXPECT_LE(highest, 32767) << kind << " " << freq;
      if (std::string(freq) == "-441" && kind != wkSin) {
        EXPECT_EQ(highest, 32767) << kind;  // a full-scale wave, not a clamped one
        EXPECT_EQ(lowest, -32767) << kind;
      }
    }
  }
  // Negative sawtooth runs downwards: phase -pi/2 is 3 pi/2.
  SelectWave(kLeft, wkNok);
  panel.freqText[kLeft] = "-441";
  panel.Play();
  // A rising sawtooth would have the opposite signs at these two samples. The tolerance accepts
  // either rounding of the half.
  EXPECT_NEAR(Sample16(25), 16383.5, 1);
  EXPECT_NEAR(Sample16(75), -16383.5, 1);
}

TEST_F(GeneratorTest, HugeFrequenciesBuildInRange) {
  panel.format.playTimeText = "1";
  for (TWaveKind kind : {wkTri, wkNok, wkRec, wkSin}) {
    SelectWave(kLeft, kind);
    // 10^300 is still finite as a double, but its phase is far too large to keep any fraction of a
    // period; the samples must stay in range all the same.
    panel.freqText[kLeft] = std::string("1") + std::string(300, '0') + ".00";
    panel.Play();
    ASSERT_EQ(Image().size(), kHeader + 22050);
    // 80 is the 8-bit peak at the untouched level of -10 dB. The bytes are unsigned, so no lower
    // bound is needed.
    for (size_t i = 0; i < 22050; ++i) ASSERT_LE(Sample8(i), 80) << kind << " " << i;
  }
}

}  // namespace
}  // namespace sorvel
