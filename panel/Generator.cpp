// SPDX-License-Identifier: MIT
// The generator: reads the controls, decides whether the existing image still matches them, and
// builds a new one only when it does not.

#include "panel/PanelCommands.h"

#include <utility>

namespace sorvel {
namespace {

// Whatever happens inside the build, the window gets its buttons, caption and progress back.
class RestoreControlsOnExit {
 public:
  RestoreControlsOnExit(ToneState& state, PanelControls& controls)
      : state_(state), controls_(controls) {}
  ~RestoreControlsOnExit() {
    controls_.SetPlayCaption(PlayCaption::kPlay);
    controls_.SetProgress(0);
    state_.settings.Generated = state_.WaveStream != nullptr;
    controls_.SetCommandsEnabled(true);
  }
  RestoreControlsOnExit(const RestoreControlsOnExit&) = delete;
  RestoreControlsOnExit& operator=(const RestoreControlsOnExit&) = delete;

 private:
  ToneState& state_;
  PanelControls& controls_;
};

void ReadFrequencies(ToneSettings& s, PanelControls& controls, char separator) {
  const auto texts = FrequenciesFromText(s, controls.FrequencyText(kLeft),
                                         controls.FrequencyText(kRight), separator);
  controls.SetFrequencyText(kLeft, texts[0]);
  controls.SetFrequencyText(kRight, texts[1]);
}

}  // namespace

void PanelCommands::GenWave(const ImageRenderer& render) {
  ToneSettings& s = state_.settings;
  const char separator = controls_.DecimalSeparator();
  controls_.SetCommandsEnabled(false);
  RestoreControlsOnExit restore(state_, controls_);

  ReadFrequencies(s, controls_, separator);
  OutputFormatFromControls(s, controls_.Format());
  // Each rewritten level text runs SetSB, which reads Amp back from it before the next one is
  // written, so the amplitudes recorded below are those of the texts on display.
  LevelsFromText(s, controls_.LevelText(kLeft), controls_.LevelText(kRight), separator);
  for (Channel c : {kLeft, kRight}) {
    if (const auto text = LevelText(s.Amp[c], separator)) ChangeLevelText(c, *text);
  }
  FormatModeFromFormat(s);

  state_.CurParams = ParamsFromSettings(s);
  if (state_.WaveStream && SameParams(state_.CurParams, state_.PrevParams)) return;

  controls_.SetPlayCaption(PlayCaption::kGenerating);
  auto image = render(state_.CurParams, [&](int percent) { controls_.SetProgress(percent); });
  // Recorded only once the image exists, so a build that fails is retried by the next Play.
  state_.PrevParams = state_.CurParams;
  state_.WaveStream = std::move(image);
}

}  // namespace sorvel
