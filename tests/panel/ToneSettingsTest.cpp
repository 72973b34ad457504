// SPDX-License-Identifier: MIT
#include "panel/ToneSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {
namespace {

// Checks the conversions between what the panel's controls hold and the ToneSettings record: level
// text, slider positions, wave buttons, frequency text and steps, and output format. A test makes
// its own record, in nearly all cases fills it with Initialise, passes control values to a
// conversion and compares the fields it wrote. No panel is built, and the decimal separator is
// passed in as an argument. Computed doubles are compared with EXPECT_EQ, so even a last-bit
// change in rounding or order of operations shows up here.
TEST(ToneSettingsTest, StartValues) {
  ToneSettings s;
  Initialise(s);
  for (int c = 0; c < kChannelCount; ++c) {
    EXPECT_EQ(s.Freq[c], 440.0);
    EXPECT_EQ(s.Amp[c], 0.31622776601683794);
    EXPECT_EQ(s.Wave[c], wkSin);
    EXPECT_EQ(s.Harm[c], (HarmonicWeights{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  }
  EXPECT_FALSE(s.Generated);
  EXPECT_EQ(s.SampleRate, 0);
  // The start amplitude is exactly what the start text "-10" reads as.
  ToneSettings fromText = s;
  LevelsFromText(fromText, "-10", "-10", '.');
  EXPECT_EQ(fromText.Amp[0], s.Amp[0]);
}

// One level text, the amplitude 10^(dB/20) it must give, and the text made from that amplitude.
// The last differs from the input when the level was clamped or unreadable: "6" would be about
// 1.995, is held to 1.0 and so comes back as "0".
struct LevelCase {
  std::string text;
  double amp;
  std::string shownAfterBuild;
};

class LevelTest : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelTest, TextToAmplitudeAndBack) {
  ToneSettings s;
  Initialise(s);
  LevelsFromText(s, GetParam().text, "-10", '.');
  EXPECT_EQ(s.Amp[0], GetParam().amp);
  // value() throws when there is no text, so a case whose amplitude is zero does not belong in
  // this table.
  EXPECT_EQ(LevelText(s.Amp[0], '.').value(), GetParam().shownAfterBuild);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LevelTest,
    testing::Values(
        LevelCase{"0", 1.0, "0"}, LevelCase{"6", 1.0, "0"}, LevelCase{"100", 1.0, "0"},
        LevelCase{"-20", 0.1, "-20"}, LevelCase{"abc", 1.0, "0"}, LevelCase{"", 1.0, "0"},
        LevelCase{"-3.5", static_cast<double>(std::pow(10.0L, -3.5L / 20)), "-3.5"},
        LevelCase{"-10", 0.31622776601683794, "-10"},
        // A stray blank does not make the loudest tone.
        LevelCase{" -20", 0.1, "-20"}, LevelCase{"-20 ", 0.1, "-20"}, LevelCase{"- 20", 1.0, "0"},
        // Typed with a Japanese input method: full-width or U+2212, shown in ASCII
        // after the build; what is still no number keeps the rule above.
        LevelCase{"－６", static_cast<double>(std::pow(10.0L, -6.0L / 20)), "-6"},
        LevelCase{"-６", static_cast<double>(std::pow(10.0L, -6.0L / 20)), "-6"},
        LevelCase{"\u22126", static_cast<double>(std::pow(10.0L, -6.0L / 20)), "-6"},
        LevelCase{"　－３．５", static_cast<double>(std::pow(10.0L, -3.5L / 20)), "-3.5"},
        LevelCase{"－６ｄＢ", 1.0, "0"}));

TEST(LevelTest, ChannelsAreIndependentAndClampedSeparately) {
  ToneSettings s;
  Initialise(s);
  LevelsFromText(s, "12", "-20", '.');
  EXPECT_EQ(s.Amp[0], 1.0);
  EXPECT_EQ(s.Amp[1], 0.1);
}

TEST(LevelTest, AnUnderflowingAmplitudeLeavesTheFieldAlone) {
  ToneSettings s;
  Initialise(s);
  // -7000 dB is 10^-350, below the smallest positive double (about 4.9e-324), so the amplitude
  // becomes exactly zero.
  LevelsFromText(s, "-7000", "-1e300", '.');
  EXPECT_EQ(s.Amp[0], 0.0);
  EXPECT_EQ(s.Amp[1], 0.0);
  // Zero has no finite level in decibels, so the result is an empty optional instead of a text.
  EXPECT_FALSE(LevelText(s.Amp[0], '.').has_value());
  // Just above underflow the text still reads back to the same amplitude.
  LevelsFromText(s, "-6400", "-10", '.');
  // -6400 dB is 10^-320, which a double still holds as a subnormal number.
  ASSERT_GT(s.Amp[0], 0.0);
  const double amp = s.Amp[0];
  LevelsFromText(s, *LevelText(amp, '.'), "-10", '.');
  EXPECT_EQ(s.Amp[0], amp);
}

TEST(HarmonicsTest, WeightsAreRatiosOfThePositions) {
  ToneSettings s;
  Initialise(s);
  // Each weight is its position over the sum of the ten, 50 / 100 here and 100 / 200 on the right,
  // so both channels get the same weights.
  HarmonicsFromSliders(s, kLeft, {50, 50, 0, 0, 0, 0, 0, 0, 0, 0});
  HarmonicsFromSliders(s, kRight, {100, 100, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(s.Harm[kLeft], (HarmonicWeights{0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.Harm[kRight], s.Harm[kLeft]);

  // With all sliders at zero the sum cannot be a divisor; the result is the first harmonic alone,
  // as after Initialise.
  HarmonicsFromSliders(s, kLeft, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(s.Harm[kLeft], (HarmonicWeights{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  HarmonicsFromSliders(s, kRight, {100, 30, 0, 0, 0, 0, 0, 0, 0, 7});
  // The positions sum to 100 + 30 + 7 = 137.
  EXPECT_EQ(s.Harm[kRight][1], 30 / 137.0);
  EXPECT_EQ(s.Harm[kRight][9], 7 / 137.0);
}

TEST(WaveKindTest, EachChannelTakesItsCheckedButton) {
  ToneSettings s;
  Initialise(s);
  // The flags stand in the order sine, wkTri, wkNok, wkRec.
  WaveKindsFromButtons(s, {false, true, false, false}, {false, false, false, true});
  EXPECT_EQ(s.Wave[kLeft], wkTri);
  EXPECT_EQ(s.Wave[kRight], wkRec);
  WaveKindsFromButtons(s, {false, false, true, false}, {true, false, false, false});
  EXPECT_EQ(s.Wave[kLeft], wkNok);
  EXPECT_EQ(s.Wave[kRight], wkSin);
}

// Applies the steps in turn to the left channel and returns only the last step's text. The record
// keeps its frequency between calls, so successive calls continue from each other until Initialise
// runs again.
std::string Steps(ToneSettings& s, std::vector<FrequencyStep> steps) {
  std::string text;
  for (FrequencyStep step : steps) text = StepFrequency(s, kLeft, step, '.');
  return text;
}

TEST(FrequencyStepTest, StepsShowTwoDecimalsAndKeepFullPrecision) {
  using enum FrequencyStep;
  ToneSettings s;
  Initialise(s);
  EXPECT_EQ(Steps(s, {kSharp}), "466.16");
  EXPECT_EQ(Steps(s, {kSharp}), "493.88");
  // The second step multiplies the stored frequency, not the displayed 466.16, so display rounding
  // does not build up.
  EXPECT_EQ(s.Freq[kLeft], 440 * kSemitone * kSemitone);
  EXPECT_EQ(kSemitone, 1.0594630943592953);

  Initialise(s);
  EXPECT_EQ(Steps(s, {kDouble}), "880.00");
  EXPECT_EQ(Steps(s, {kHalve, kHalve}), "220.00");
  EXPECT_EQ(Steps(s, {kPlusOne}), "221.00");

  Initialise(s);
  EXPECT_EQ(Steps(s, {kSharp, kFlat}), "440.00");
  std::vector<FrequencyStep> twelveSharps(12, kSharp);
  Initialise(s);
  EXPECT_EQ(Steps(s, twelveSharps), "880.00");
}

TEST(FrequencyStepTest, NoLowerLimit) {
  ToneSettings s;
  Initialise(s);
  s.Freq[kLeft] = 1.0;
  EXPECT_EQ(StepFrequency(s, kLeft, FrequencyStep::kMinusOne, '.'), "0.00");
  EXPECT_EQ(StepFrequency(s, kLeft, FrequencyStep::kMinusOne, '.'), "-1.00");
  // A sharp multiplies whatever the sign: -1 x 1.0595 shows as "-1,06", with the separator passed
  // in.
  EXPECT_EQ(StepFrequency(s, kLeft, FrequencyStep::kSharp, ','), "-1,06");
}

TEST(FrequencyTextTest, FieldsAreReadBackAndRewritten) {
  ToneSettings s;
  Initialise(s);
  const auto texts = FrequenciesFromText(s, "466.16", "880.00", '.');
  EXPECT_EQ(s.Freq[kLeft], 466.16);
  EXPECT_EQ(s.Freq[kRight], 880.0);
  EXPECT_EQ(texts[0], "466.16");
  // The rewritten text drops trailing zeros, unlike the two fixed decimals a step shows.
  EXPECT_EQ(texts[1], "880");
  // A step can make more digits than the field keeps; the tone is then the one on display.
  const auto longTexts =
      FrequenciesFromText(s, "1316988355431623200000000.25", "123456789012.25", '.');
  // Fifteen significant digits are kept, and the stored frequency is read from that shortened
  // text. The 14 digits of the right channel fit unchanged.
  EXPECT_EQ(longTexts[0], "1.31698835543162E24");
  EXPECT_EQ(s.Freq[kLeft], 1.31698835543162E24);
  EXPECT_EQ(longTexts[1], "123456789012.25");
  EXPECT_EQ(s.Freq[kRight], 123456789012.25);
  // Unreadable and empty texts both fall back to 440.
  FrequenciesFromText(s, "junk", "", '.');
  EXPECT_EQ(s.Freq[kLeft], 440.0);
  EXPECT_EQ(s.Freq[kRight], 440.0);
}

struct FormatCase {
  FormatControls controls;
  uint16_t channels, bytes;
  int32_t rate, count, mode;
};

class OutputFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(OutputFormatTest, ControlsToFormat) {
  ToneSettings s;
  OutputFormatFromControls(s, GetParam().controls);
  // Works from the record alone, so the channels and sample width must already be set by the call
  // above.
  FormatModeFromFormat(s);
  EXPECT_EQ(s.Channels, GetParam().channels);
  EXPECT_EQ(s.BytesPerSample, GetParam().bytes);
  EXPECT_EQ(s.SampleRate, GetParam().rate);
  EXPECT_EQ(s.SampleCount, GetParam().count);
  EXPECT_EQ(s.FormatMode, GetParam().mode);
}

// The count is rate times seconds, as in 22050 x 3 = 66150. In these rows the mode equals channels
// + 2 x (bytes - 1), so 16-bit stereo gives 4.
INSTANTIATE_TEST_SUITE_P(
    Formats, OutputFormatTest,
    testing::Values(FormatCase{{true, false, true, true, "3"}, 1, 1, 22050, 66150, 1},
                    FormatCase{{false, false, true, true, "1"}, 2, 1, 22050, 22050, 2},
                    FormatCase{{true, true, false, false, "10"}, 1, 2, 44100, 441000, 3},
                    FormatCase{{false, true, false, false, "30"}, 2, 2, 44100, 1323000, 4},
                    // Neither rate checked: the rate read as zero until one is.
                    FormatCase{{true, false, false, true, "2"}, 1, 1, 0, 0, 1}));

}  // namespace
}  // namespace sorvel
