// SPDX-License-Identifier: MIT
#pragma once
// The tone settings every image and every preview is computed from, and the operations that turn
// control values (texts, checked states, slider positions) into them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "synth/windowtone/WaveKind.h"
#include "synth/windowtone/WaveParams.h"

namespace sorvel {

// Channel index: 0 is left ("L"), 1 is right ("R").
enum Channel : int { kLeft = 0, kRight = 1 };
constexpr int kChannelCount = 2;

using SliderPositions = std::array<int, kHarmonicCount>;  // 0..kSliderMax, index k - 1
constexpr int kSliderMax = 100;

struct ToneSettings {
  double Freq[kChannelCount] = {};   // Hz
  double Amp[kChannelCount] = {};    // linear, 0 <= Amp <= 1
  int32_t Wave[kChannelCount] = {};  // a TWaveKind
  HarmonicWeights Harm[kChannelCount] = {};

  // Output format: zero until the first build reads the controls.
  uint16_t Channels = 0;        // 1 mono, 2 stereo
  uint16_t BytesPerSample = 0;  // 1 or 2
  int32_t SampleRate = 0;       // 22050 or 44100
  int32_t SampleCount = 0;      // samples per channel
  int32_t FormatMode = 0;       // 1 8-bit mono, 2 8-bit stereo, 3 16-bit mono, 4 16-bit stereo

  bool Generated = false;  // an image exists
};

// The checked states of a channel's four waveform buttons.
struct WaveButtons {
  bool sine = true;
  bool triangle = false;
  bool sawtooth = false;
  bool rectangle = false;
};

// The items of the play-time list in seconds, in the order it shows them: the only durations the
// window offers and the renderer accepts.
inline constexpr std::array<std::string_view, 12> kPlayTimeItems = {
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "15", "30"};
inline constexpr int kDefaultPlayTimeItem = 2;  // "3" seconds

// The output-format controls as the generator reads them.
struct FormatControls {
  bool monoChecked = true;                                         // "モノラル"
  bool rate44100Checked = false;                                   // "44.10KHz"
  bool rate22050Checked = true;                                    // "22.05KHz"
  bool eightBitChecked = true;                                     // "8Bit"
  std::string playTimeText{kPlayTimeItems[kDefaultPlayTimeItem]};  // an item of the list
};

enum class FrequencyStep { kSharp, kFlat, kDouble, kHalve, kPlusOne, kMinusOne };

// The equal-tempered semitone, 2^(1/12).
extern const double kSemitone;

// Start values: 440 Hz, -10 dB, sine, fundamental only; no image yet.
void Initialise(ToneSettings& s);

// Amp[0] from the left level text, then Amp[1] from the right: 10^(x/20) with x the text in dB
// (0 when the text is not a number; blanks around the number are ignored), then each clamped to at
// most 1.
void LevelsFromText(ToneSettings& s, std::string_view left, std::string_view right, char separator);

// The text a level field shows after a build: 20 log10(Amp) in general notation. nullopt when the
// amplitude is 0, whose logarithm has no text that reads back to it: the field is then left alone.
std::optional<std::string> LevelText(double amp, char separator);

// Harm[c] from one channel's ten slider positions: position / sum, or the pure fundamental when
// every slider is at 0.
void HarmonicsFromSliders(ToneSettings& s, Channel c, const SliderPositions& positions);

// Wave[0] and Wave[1] from the two channels' waveform buttons.
void WaveKindsFromButtons(ToneSettings& s, const WaveButtons& left, const WaveButtons& right);

// One press of a step button: Freq[c] changes in double arithmetic, without limits but for staying
// finite (a step that would overflow leaves it unchanged); returns the text the channel's
// frequency field then shows, with two decimals.
std::string StepFrequency(ToneSettings& s, Channel c, FrequencyStep step, char separator);

// Freq[0] and Freq[1] read back from the frequency fields (440 when a text is not a number);
// returns the texts the fields are rewritten with, in general notation.
std::array<std::string, 2> FrequenciesFromText(ToneSettings& s, std::string_view left,
                                               std::string_view right, char separator);

// Channels, SampleRate, BytesPerSample and SampleCount from the format controls. A play time that
// is not a whole number (the list offers none) counts as 0 seconds.
void OutputFormatFromControls(ToneSettings& s, const FormatControls& controls);

// FormatMode from BytesPerSample and Channels.
void FormatModeFromFormat(ToneSettings& s);

// The record an image is built from, of the current settings.
TWaveParams ParamsFromSettings(const ToneSettings& s);

}  // namespace sorvel
