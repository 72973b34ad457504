// SPDX-License-Identifier: MIT
#pragma once
// The generator: reads the controls, decides whether the existing image still matches them, and
// builds a new one only when it does not.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "io/WaveImage.h"
#include "panel/ToneSettings.h"
#include "synth/windowtone/FastRender.h"
#include "synth/windowtone/ReferenceRender.h"
#include "synth/windowtone/WaveParams.h"

namespace sorvel {

enum class PlayCaption { kPlay, kGenerating };  // "再生" / "生成中"

// The controls the generator reads and the effects it has on them. The main window implements this
// with its widgets; HeadlessPanel with plain values.
class GenWaveControls {
 public:
  virtual ~GenWaveControls() = default;
  virtual char DecimalSeparator() const = 0;
  virtual std::string FrequencyText(Channel c) const = 0;
  virtual void SetFrequencyText(Channel c, const std::string& text) = 0;
  virtual std::string LevelText(Channel c) const = 0;
  // Setting a level text that differs from the one shown must run SetSB, as typing does.
  virtual void SetLevelText(Channel c, const std::string& text) = 0;
  virtual FormatControls Format() const = 0;
  // Enables or disables the Play and Exit buttons.
  virtual void SetCommandsEnabled(bool enabled) = 0;
  virtual void SetPlayCaption(PlayCaption caption) = 0;
  // Progress bar position 0..100.
  virtual void SetProgress(int percent) = 0;
};

// Builds the image of a record: RenderFast, or RenderReference, whose output it matches byte for
// byte.
using ImageRenderer =
    std::function<std::shared_ptr<const WaveImage>(const TWaveParams&, const ProgressFn&)>;

// Everything the generator keeps from one build to the next.
struct ToneState {
  ToneSettings settings;
  TWaveParams CurParams{};
  TWaveParams PrevParams{};  // all zero until the first build, so the first call always builds
  std::shared_ptr<const WaveImage> WaveStream;  // the current image; nullptr before the first build
};

// Refreshes the settings from the controls and rebuilds the image if any parameter changed.
void GenWave(ToneState& state, GenWaveControls& controls, const ImageRenderer& render = RenderFast);

}  // namespace sorvel
