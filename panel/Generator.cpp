// SPDX-License-Identifier: MIT
#include "panel/Generator.h"

#include <utility>

namespace sorvel {
namespace {

// Whatever happens inside the build, the window gets its buttons, caption and progress back.
class RestoreControlsOnExit {
 public:
  RestoreControlsOnExit(ToneState& state, GenWaveControls& controls)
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
  GenWaveControls& controls_;
};

void ReadFrequencies(ToneSettings& s, GenWaveControls& controls, char separator) {
  const auto texts = FrequenciesFromText(s, controls.FrequencyText(kLeft),
                                         controls.FrequencyText(kRight), separator);
  controls.SetFrequencyText(kLeft, texts[0]);
  controls.SetFrequencyText(kRight, texts[1]);
}

// Each rewritten level text runs SetSB, which reads Amp back from it before the next one is
// written, so the amplitudes recorded below are those of the texts on display.
void ReadAndRefreshLevels(ToneSettings& s, GenWaveControls& controls, char separator) {
  LevelsFromText(s, controls.LevelText(kLeft), controls.LevelText(kRight), separator);
  for (Channel c : {kLeft, kRight}) {
    if (const auto text = LevelText(s.Amp[c], separator)) controls.SetLevelText(c, *text);
  }
}

}  // namespace

void GenWave(ToneState& state, GenWaveControls& controls, const ImageRenderer& render) {
  ToneSettings& s = state.settings;
  const char separator = controls.DecimalSeparator();
  controls.SetCommandsEnabled(false);
  RestoreControlsOnExit restore(state, controls);

  ReadFrequencies(s, controls, separator);
  OutputFormatFromControls(s, controls.Format());
  ReadAndRefreshLevels(s, controls, separator);
  FormatModeFromFormat(s);

  state.CurParams = ParamsFromSettings(s);
  if (state.WaveStream && SameParams(state.CurParams, state.PrevParams)) return;

  controls.SetPlayCaption(PlayCaption::kGenerating);
  auto image = render(state.CurParams, [&](int percent) { controls.SetProgress(percent); });
  // Recorded only once the image exists, so a build that fails is retried by the next Play.
  state.PrevParams = state.CurParams;
  state.WaveStream = std::move(image);
}

}  // namespace sorvel
