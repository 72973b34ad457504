// SPDX-License-Identifier: MIT
// Within the window's formats the renderer writes the window's bytes: the fast and reference builds
// of the same records, and the image Play builds through the window's own commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "panel/HeadlessPanel.h"
#include "panel/ToneSettings.h"
#include "synth/testsignal/SignalRenderer.h"
#include "synth/windowtone/FastRender.h"
#include "synth/windowtone/ReferenceRender.h"
#include "synth/windowtone/WaveParams.h"
#include "tests/testsignal/SignalRendererSupport.h"

namespace sorvel {
namespace {

using namespace signal_test;

// Checks the signal renderer against the window's renderers byte by byte. A WindowCase becomes a
// window record in ParamsOf, TestSignalOf turns that same record into a TestSignal, and the two
// renderings are compared without the WAV header. The second test takes its record from a played
// panel instead of a table. In the arrays, index 0 is the left channel and index 1 the right.
struct WindowCase {
  const char* name;
  int32_t mode;  // 1 8-bit mono, 2 8-bit stereo, 3 16-bit mono, 4 16-bit stereo
  int32_t rate;
  int32_t count;
  double freq[2];
  double amp[2];
  int32_t wave[2];
  SliderPositions sliders[2];
};

constexpr SliderPositions kOne = {100, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr SliderPositions kDown = {100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
constexpr SliderPositions kUp = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};

// Initialise comes first so that settings not named in the case hold their defaults. The harmonics
// go through the slider conversion, not straight into the record, so they carry the same rounding
// as in the window.
TWaveParams ParamsOf(const WindowCase& w) {
  ToneSettings s;
  Initialise(s);
  for (Channel c : {kLeft, kRight}) {
    s.Freq[c] = w.freq[c];
    s.Amp[c] = w.amp[c];
    s.Wave[c] = w.wave[c];
    HarmonicsFromSliders(s, c, w.sliders[c]);
  }
  s.SampleRate = w.rate;
  s.SampleCount = w.count;
  s.FormatMode = w.mode;
  return ParamsFromSettings(s);
}

// A window record as a TestSignal: the same doubles, the format named.
TestSignal TestSignalOf(const TWaveParams& p) {
  const WaveFormat f = FormatOf(p);
  TestSignal testSignal;
  testSignal.format = {
      p.Rate, f.channels,
      f.bytesPerSample == 1 ? SampleEncoding::kUnsigned8 : SampleEncoding::kSigned16, p.Count};
  // Both channels are filled even for a mono record. The copy below writes through harm.begin(),
  // so the harm that Tone returns must already hold kHarmonicCount elements.
  const double* harm[2] = {p.HarmL, p.HarmR};
  const int32_t wave[2] = {p.WaveL, p.WaveR};
  for (int c = 0; c < 2; ++c) {
    testSignal.channel[c] = Tone(p.Freq[c], p.Amp[c], wave[c]);
    std::copy(harm[c], harm[c] + kHarmonicCount, testSignal.channel[c].harm.begin());
  }
  return testSignal;
}

std::vector<uint8_t> DataOf(const WaveImage& image) {
  return {image.data() + WaveImage::kHeaderSize, image.data() + image.size()};
}

TEST(SignalRendererTest, WindowFormatsRenderTheWindowsBytes) {
  // 10^(-10/20), about 0.316: an amplitude of -10 dB.
  const double minusTen = std::pow(10.0, -0.5);
  const WindowCase cases[] = {
      {"startUp", 1, 22050, 66150, {440, 440}, {minusTen, minusTen}, {wkSin, wkSin}, {kOne, kOne}},
      {"stereo8", 2, 44100, 44100, {1000, 523.25}, {1, 0.5}, {wkSin, wkTri}, {kDown, kOne}},
      {"mono16", 3, 22050, 22050, {12543.85, 0}, {1, 1}, {wkNok, wkSin}, {kOne, kOne}},
      {"stereo16Shapes", 4, 44100, 10 * 44100, {441, -441}, {1, 1}, {wkRec, wkNok}, {kOne, kOne}},
      {"highAndNegative",
       4,
       22050,
       20000,
       {1.5e6, -90000},
       {1, minusTen},
       {wkSin, wkSin},
       {kDown, kUp}},
      {"onATie8", 2, 22050, 4000, {11025, 11025}, {0.5, 0.5}, {wkSin, wkNok}, {kUp, kOne}},
      // The window's largest and most expensive image.
      {"worstCase",
       4,
       44100,
       30 * 44100,
       {440, 440 * (659.26 / 440)},
       {1, 1},
       {wkSin, wkSin},
       {kDown, kUp}},
  };
  for (const WindowCase& w : cases) {
    const TWaveParams p = ParamsOf(w);
    const TestSignal testSignal = TestSignalOf(p);
    const auto window = DataOf(*RenderFast(p, nullptr));
    const size_t frameSize = FormatOf(p).FrameSize();
    // An empty string from FirstDifference means equal bytes; otherwise its text shows up in the
    // failure message.
    EXPECT_EQ(
        FirstDifference(window, RenderFastRange(testSignal, 0, p.Count, 1 << 20), frameSize, 0), "")
        << w.name;
    // The reference comparison is limited to short cases. It runs for the five of up to 66150
    // frames and is skipped for stereo16Shapes (441000) and worstCase (1323000), which are still
    // checked against the fast build.
    if (p.Count <= 100000) {
      EXPECT_EQ(FirstDifference(window, RenderSignalReference(testSignal), frameSize, 0), "")
          << w.name;
    }
  }
}

// Through the window's own commands: the image Play builds.
TEST(SignalRendererTest, ThePanelsImageHasTheSameBytes) {
  ToneState state;
  HeadlessPanel panel(state);
  panel.format.monoChecked = false;
  panel.format.eightBitChecked = false;
  panel.format.rate44100Checked = true;
  panel.format.rate22050Checked = false;
  panel.format.playTimeText = "2";
  panel.freqText[kRight] = "659.26";
  panel.waveButtons[kRight] = {false, false, true, false};
  panel.sliders[kLeft] = kDown;
  panel.SetRB();
  ASSERT_FALSE(panel.Play());
  // PrevParams is the record Play built from, so the signal is derived from what was rendered and
  // not from the panel's fields.
  const TestSignal testSignal = TestSignalOf(state.PrevParams);
  EXPECT_EQ(testSignal.format.channels, 2);
  EXPECT_EQ(RenderFastRange(testSignal, 0, testSignal.format.frames, 65536),
            DataOf(*state.WaveStream));
}

}  // namespace
}  // namespace sorvel
