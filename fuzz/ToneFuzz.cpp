// SPDX-License-Identifier: MIT
// Fuzzes the way from control values to an image through the commands the window runs: step
// presses, copies between the channels, any level text, any slider positions and waveforms, any
// format, then Play. Images are
// cut to a few dozen frames so that each run stays fast.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "panel/Generator.h"
#include "panel/HeadlessPanel.h"
#include "panel/NumberText.h"
#include "synth/windowtone/FastRender.h"
#include "synth/windowtone/ReferenceRender.h"

namespace {

using namespace sorvel;

constexpr int32_t kMaxFrames = 48;
constexpr int kMaxStepPresses = 1100;

void Require(bool condition) {
  if (!condition) std::abort();
}

std::shared_ptr<const WaveImage> RenderShort(const TWaveParams& params,
                                             const ProgressFn& progress) {
  TWaveParams shortened = params;
  shortened.Count = std::min(params.Count, kMaxFrames);
  auto image = RenderFast(shortened, progress);
  // The fast build agrees with the plain extended-precision one, byte for byte.
  const auto reference = RenderReference(shortened, nullptr);
  Require(image->size() == reference->size());
  Require(std::equal(image->bytes().begin(), image->bytes().end(), reference->bytes().begin()));
  return image;
}

void CheckImage(const ToneState& state) {
  const WaveImage& image = *state.WaveStream;
  const WaveFormat& format = image.format();
  const size_t frames = static_cast<size_t>(std::min(state.PrevParams.Count, kMaxFrames));
  Require(image.size() == WaveImage::kHeaderSize + frames * format.FrameSize());
  for (size_t at = WaveImage::kHeaderSize; at < image.size(); at += format.bytesPerSample) {
    if (format.bytesPerSample == 1) {
      Require(image.data()[at] <= 254);
    } else {
      const int sample = static_cast<int16_t>(image.data()[at] | image.data()[at + 1] << 8);
      Require(sample >= -32767);
    }
  }
}

// After a build every field shows a text that reads back to what was built.
void CheckFields(const HeadlessPanel& panel, const ToneState& state) {
  const char separator = panel.DecimalSeparator();
  for (Channel c : {kLeft, kRight}) {
    const auto freq = ReadNumber(panel.freqText[c], separator);
    Require(freq.has_value() && static_cast<double>(*freq) == state.PrevParams.Freq[c]);
  }
  ToneSettings levels;
  LevelsFromText(levels, panel.levelText[kLeft], panel.levelText[kRight], separator);
  Require(levels.Amp[kLeft] == state.PrevParams.Amp[kLeft]);
  Require(levels.Amp[kRight] == state.PrevParams.Amp[kRight]);
  Require(panel.commandsEnabled && panel.caption == PlayCaption::kPlay && panel.progress == 0);
}

void Play(HeadlessPanel& panel, ToneState& state) {
  Require(!panel.Play(RenderShort));
  CheckImage(state);
  CheckFields(panel, state);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  ToneState state;
  HeadlessPanel panel(state, input.ConsumeBool() ? ',' : '.');
  panel.format.monoChecked = input.ConsumeBool();
  panel.format.eightBitChecked = input.ConsumeBool();
  panel.format.rate44100Checked = input.ConsumeBool();
  panel.format.rate22050Checked = !panel.format.rate44100Checked;
  panel.format.playTimeText = "1";

  int stepPresses = 0;
  for (int action = 0; action < 64 && input.remaining_bytes() > 0; ++action) {
    const Channel c = input.ConsumeBool() ? kRight : kLeft;
    switch (input.ConsumeIntegralInRange(0, 5)) {
      case 0: {
        const auto step = static_cast<FrequencyStep>(input.ConsumeIntegralInRange(0, 5));
        const int presses = std::min(input.ConsumeIntegralInRange(1, kMaxStepPresses),
                                     kMaxStepPresses - stepPresses);
        for (int i = 0; i < presses; ++i) panel.Step(c, step);
        stepPresses += presses;
        break;
      }
      case 1:  // the copy button towards channel c
        if (c == kRight) {
          panel.Bt_LtoRClick();
        } else {
          panel.Bt_RtoLClick();
        }
        break;
      case 2:
        panel.TypeLevel(c, input.ConsumeRandomLengthString(80));
        break;
      case 3: {
        const int position = input.ConsumeIntegralInRange(0, 100);
        panel.MoveSlider(c, input.ConsumeIntegralInRange(0, 9), position);
        break;
      }
      case 4:
        panel.ClickWave(c, static_cast<TWaveKind>(input.ConsumeIntegralInRange(0, 3)));
        break;
      default:
        Play(panel, state);
        break;
    }
  }
  Play(panel, state);
  return 0;
}
