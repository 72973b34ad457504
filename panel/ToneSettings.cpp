// SPDX-License-Identifier: MIT
#include "panel/ToneSettings.h"

#include <cmath>

#include "panel/NumberText.h"

namespace sorvel {

const double kSemitone = std::pow(2.0, 1.0 / 12.0);

namespace {
// The largest number of 15 significant digits that a double holds.
constexpr long double kLargestShownFrequency = 1.79769313486231e308L;

// The sine of harmonic k at frame i uses the 32-bit product k x i, which must not overflow.
constexpr long long kMaxSampleCount = 0x7FFFFFFFLL / 10;
}  // namespace

void Initialise(ToneSettings& s) {
  for (int c = 0; c < kChannelCount; ++c) {
    s.Freq[c] = 440.0;
    s.Amp[c] = std::pow(10.0, -0.5);
    s.Wave[c] = wkSin;
    s.Harm[c] = HarmonicWeights{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  }
  s.Generated = false;
}

void LevelsFromText(ToneSettings& s, std::string_view left, std::string_view right,
                    char separator) {
  const std::string_view texts[kChannelCount] = {left, right};
  for (int c = 0; c < kChannelCount; ++c) {
    // A person types this text: a blank left before or after the number must not make it
    // "not a number", whose 0 dB would be the loudest tone there is.
    const long double decibels = ReadNumberAmidBlanks(texts[c], separator).value_or(0.0L);
    s.Amp[c] = static_cast<double>(std::pow(10.0L, decibels / 20.0L));
  }
  for (double& amp : s.Amp) {
    if (amp > 1.0) amp = 1.0;
  }
}

std::optional<std::string> LevelText(double amp, char separator) {
  if (amp == 0) return std::nullopt;
  return WriteGeneral(20.0L * std::log10(static_cast<long double>(amp)), separator);
}

void HarmonicsFromSliders(ToneSettings& s, Channel c, const SliderPositions& positions) {
  int sum = 0;
  for (int position : positions) sum += position;
  if (sum == 0) {
    s.Harm[c] = HarmonicWeights{1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return;
  }
  const double total = sum;
  for (int k = 0; k < kHarmonicCount; ++k) s.Harm[c][k] = positions[k] / total;
}

void WaveKindsFromButtons(ToneSettings& s, const WaveButtons& left, const WaveButtons& right) {
  const WaveButtons* buttons[kChannelCount] = {&left, &right};
  s.Wave[0] = s.Wave[1] = wkSin;
  for (int c = 0; c < kChannelCount; ++c) {
    if (buttons[c]->sine) s.Wave[c] = wkSin;
    if (buttons[c]->triangle) s.Wave[c] = wkTri;
    if (buttons[c]->sawtooth) s.Wave[c] = wkNok;
    if (buttons[c]->rectangle) s.Wave[c] = wkRec;
  }
}

std::string StepFrequency(ToneSettings& s, Channel c, FrequencyStep step, char separator) {
  double& f = s.Freq[c];
  double stepped = f;
  switch (step) {
    case FrequencyStep::kSharp:
      stepped = f * kSemitone;
      break;
    case FrequencyStep::kFlat:
      stepped = f / kSemitone;
      break;
    case FrequencyStep::kDouble:
      stepped = f * 2;
      break;
    case FrequencyStep::kHalve:
      stepped = f / 2;
      break;
    case FrequencyStep::kPlusOne:
      stepped = f + 1;
      break;
    case FrequencyStep::kMinusOne:
      stepped = f - 1;
      break;
  }
  // No limit applies, except that a frequency stays a number: at the largest value a double holds
  // a further step up leaves it where it is, instead of turning it into an infinity whose text
  // would not read back.
  if (std::isfinite(stepped)) f = stepped;
  return WriteFixed2(f, separator);
}

std::array<std::string, 2> FrequenciesFromText(ToneSettings& s, std::string_view left,
                                               std::string_view right, char separator) {
  const std::string_view texts[kChannelCount] = {left, right};
  std::array<std::string, 2> shown;
  for (int c = 0; c < kChannelCount; ++c) {
    const double read = static_cast<double>(ReadNumber(texts[c], separator).value_or(440.0L));
    shown[c] = WriteGeneral(read, separator);
    if (!ReadNumber(shown[c], separator)) {
      // Within half a unit of the 15th digit below the largest double, rounding would show a
      // number no double holds; the field shows the largest one that does.
      shown[c] = WriteGeneral(std::copysign(kLargestShownFrequency, read), separator);
    }
    // The tone is built at the frequency on display. Up to 15 significant digits that is the value
    // just read; a step can make a longer number (1E13 Hz and up), which the rewritten field then
    // shows to 15 digits, so the value is taken from that text.
    s.Freq[c] = static_cast<double>(ReadNumber(shown[c], separator).value_or(440.0L));
  }
  return shown;
}

void OutputFormatFromControls(ToneSettings& s, const FormatControls& controls) {
  s.Channels = controls.monoChecked ? 1 : 2;
  if (controls.rate44100Checked) {
    s.SampleRate = 44100;
  } else if (controls.rate22050Checked) {
    s.SampleRate = 22050;
  }
  s.BytesPerSample = controls.eightBitChecked ? 1 : 2;
  // The list only offers 1 to 30 seconds; any other whole number is taken while the frame count
  // stays within what the sample arithmetic can index.
  const long long count =
      static_cast<long long>(ReadInteger(controls.playTimeText).value_or(0)) * s.SampleRate;
  s.SampleCount = count <= kMaxSampleCount ? static_cast<int32_t>(count) : 0;
}

void FormatModeFromFormat(ToneSettings& s) {
  s.FormatMode = 1;
  if (s.BytesPerSample == 1 && s.Channels == 2) s.FormatMode = 2;
  if (s.BytesPerSample == 2 && s.Channels == 1) s.FormatMode = 3;
  if (s.BytesPerSample == 2 && s.Channels == 2) s.FormatMode = 4;
}

TWaveParams ParamsFromSettings(const ToneSettings& s) {
  TWaveParams p;
  p.Mode = s.FormatMode;
  p.Rate = s.SampleRate;
  for (int c = 0; c < kChannelCount; ++c) {
    p.Freq[c] = s.Freq[c];
    p.Amp[c] = s.Amp[c];
  }
  for (int k = 0; k < kHarmonicCount; ++k) {
    p.HarmL[k] = s.Harm[kLeft][k];
    p.HarmR[k] = s.Harm[kRight][k];
  }
  p.WaveL = s.Wave[kLeft];
  p.WaveR = s.Wave[kRight];
  p.Count = s.SampleCount;
  return p;
}

}  // namespace sorvel
