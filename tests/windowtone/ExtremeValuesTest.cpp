// SPDX-License-Identifier: MIT
// Odd input a person can produce: frequencies stepped to zero, below it or to the largest double,
// and any text in a level field. Every build must finish with every sample in range, and after it
// every field must show a text that reads back to what was built.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "panel/HeadlessPanel.h"
#include "panel/NumberText.h"

namespace sorvel {
namespace {

class ExtremeValuesTest : public testing::Test {
 protected:
  ToneState state;
  HeadlessPanel panel{state};

  void SetUp() override { panel.format.playTimeText = "1"; }

  void Use(Channel c, TWaveKind kind) {
    panel.waveButtons[c] = {kind == wkSin, kind == wkTri, kind == wkNok, kind == wkRec};
    panel.SetRB();
  }

  // Plays and checks the image's range and the fields against what was built.
  void PlayAndCheck(const std::string& context) {
    panel.Play();
    const WaveImage& image = *state.WaveStream;
    ASSERT_EQ(image.size(), WaveImage::kHeaderSize +
                                size_t(state.settings.SampleCount) * image.format().FrameSize())
        << context;
    for (size_t at = WaveImage::kHeaderSize; at < image.size();
         at += image.format().bytesPerSample) {
      if (image.format().bytesPerSample == 1) {
        ASSERT_LE(image.data()[at], 254) << context;
      } else {
        ASSERT_GE(int16_t(image.data()[at] | image.data()[at + 1] << 8), -32767) << context;
      }
    }
    for (Channel c : {kLeft, kRight}) {
      const auto shown = ReadNumber(panel.freqText[c], '.');
      ASSERT_TRUE(shown.has_value()) << context << ": \"" << panel.freqText[c] << '"';
      EXPECT_EQ(static_cast<double>(*shown), state.PrevParams.Freq[c]) << context;
    }
    ToneSettings reread;
    LevelsFromText(reread, panel.levelText[kLeft], panel.levelText[kRight], '.');
    EXPECT_EQ(reread.Amp[kLeft], state.PrevParams.Amp[kLeft]) << context;
    EXPECT_EQ(reread.Amp[kRight], state.PrevParams.Amp[kRight]) << context;
    EXPECT_TRUE(panel.commandsEnabled) << context;
  }
};

TEST_F(ExtremeValuesTest, FrequenciesAtAndBeyondTheEnds) {
  panel.format.monoChecked = false;
  panel.format.eightBitChecked = false;
  for (TWaveKind kind : {wkSin, wkTri, wkNok, wkRec}) {
    Use(kLeft, kind);
    Use(kRight, kind);
    for (const char* freq : {"0", "-1.00", "-440", "1e300", "-1e300", "1.7976931348623157e308"}) {
      panel.freqText[kLeft] = freq;
      panel.freqText[kRight] = "22050";
      PlayAndCheck(std::string("wave ") + std::to_string(kind) + " at " + freq);
    }
  }
  // The largest double has no 15-digit text of its own: the field shows the largest that reads
  // back, and that is what is built.
  panel.freqText[kLeft] = "-1.7976931348623157e308";
  PlayAndCheck("at minus the largest double");
  EXPECT_EQ(panel.freqText[kLeft], "-1.79769313486231E308");
}

TEST_F(ExtremeValuesTest, ThousandsOfStepsStayFinite) {
  for (int i = 0; i < 1100; ++i) panel.Step(kLeft, FrequencyStep::kDouble);
  EXPECT_TRUE(std::isfinite(state.settings.Freq[kLeft]));
  EXPECT_EQ(state.settings.Freq[kLeft], 440 * 0x1p1015);  // the largest finite 440 x 2^k
  // The field holds every digit of the largest value reached, and reads back to it.
  EXPECT_EQ(panel.freqText[kLeft].size(), 309u + 3u);
  EXPECT_EQ(static_cast<double>(*ReadNumber(panel.freqText[kLeft], '.')),
            state.settings.Freq[kLeft]);
  for (int i = 0; i < 1100; ++i) panel.Step(kRight, FrequencyStep::kHalve);
  EXPECT_EQ(panel.freqText[kRight], "0.00");
  PlayAndCheck("after 1100 presses of *2 and of /2");
  EXPECT_EQ(panel.freqText[kLeft], "1.5448925377723E308");
  EXPECT_EQ(panel.freqText[kRight], "0");

  // Downwards past zero and then doubled: the most negative double.
  panel.Step(kRight, FrequencyStep::kMinusOne);
  for (int i = 0; i < 1100; ++i) panel.Step(kRight, FrequencyStep::kDouble);
  EXPECT_EQ(state.settings.Freq[kRight], -0x1p1023);
  panel.format.monoChecked = false;
  PlayAndCheck("after -1 and 1100 presses of *2");
}

TEST_F(ExtremeValuesTest, AnyLevelText) {
  const std::string ones(10000, '1');
  struct Case {
    std::string text;
    double amp;
    std::string shown;  // after the build
  };
  const Case cases[] = {
      {"-7000", 0.0, "-7000"},  // underflows: silent, and the text is left as typed
      {"-6466", static_cast<double>(std::pow(10.0L, -6466.0L / 20)), ""},
      {"1e999", 1.0, "0"},
      {"-", 1.0, "0"},
      {".", 1.0, "0"},
      {"1e", 1.0, "0"},
      {"+-1", 1.0, "0"},
      // Full-width "－１０" reads as -10; full-width letters still spoil a number.
      {"\xEF\xBC\x8D\xEF\xBC\x91\xEF\xBC\x90", 0.31622776601683794, "-10"},
      {"\xEF\xBC\x8D\xEF\xBC\x91\xEF\xBC\x90\xEF\xBD\x84\xEF\xBC\xA2", 1.0, "0"},
      {ones, 1.0, "0"},
      {"-" + ones, 1.0, "0"},
      {"0." + std::string(9998, '0') + "1", 1.0, "0"},
      {"-1e-999", 1.0, "0"},
  };
  panel.format.eightBitChecked = false;
  for (const Case& c : cases) {
    panel.TypeLevel(kLeft, c.text);
    PlayAndCheck("level \"" + c.text.substr(0, 20) + "\"");
    EXPECT_EQ(state.PrevParams.Amp[kLeft], c.amp) << c.text.substr(0, 20);
    if (!c.shown.empty()) {
      EXPECT_EQ(panel.levelText[kLeft], c.shown) << c.text.substr(0, 20);
    }
  }
  // A silent channel is silent: every 16-bit sample of "-7000" is 0.
  panel.TypeLevel(kLeft, "-7000");
  panel.Play();
  const WaveImage& image = *state.WaveStream;
  for (size_t at = WaveImage::kHeaderSize; at < image.size(); ++at) ASSERT_EQ(image.data()[at], 0);
}

}  // namespace
}  // namespace sorvel
