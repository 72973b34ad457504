// SPDX-License-Identifier: MIT
#include "panel/PanelCommands.h"

#include <algorithm>
#include <new>

namespace sorvel {
namespace {

bool IsChecked(const WaveButtons& buttons, TWaveKind kind) {
  switch (kind) {
    case wkSin:
      return buttons.sine;
    case wkTri:
      return buttons.triangle;
    case wkNok:
      return buttons.sawtooth;
    case wkRec:
      return buttons.rectangle;
  }
  return false;
}

constexpr TWaveKind kWaveButtonOrder[] = {wkSin, wkTri, wkNok, wkRec};

}  // namespace

PanelCommands::PanelCommands(ToneState& state, PanelControls& controls)
    : state_(state), controls_(controls) {}

void PanelCommands::SetSB() {
  const char separator = controls_.DecimalSeparator();
  LevelsFromText(state_.settings, controls_.LevelText(kLeft), controls_.LevelText(kRight),
                 separator);
  for (Channel c : {kLeft, kRight}) HarmonicsFromSliders(state_.settings, c, controls_.Sliders(c));
  controls_.RedrawPreview();
}

void PanelCommands::SetRB() {
  const WaveButtons left = controls_.WaveButtonStates(kLeft);
  const WaveButtons right = controls_.WaveButtonStates(kRight);
  controls_.SetHarmonicPanelVisible(kLeft, left.sine);
  controls_.SetHarmonicPanelVisible(kRight, right.sine);
  WaveKindsFromButtons(state_.settings, left, right);
  controls_.RedrawPreview();
}

void PanelCommands::Rb_Ch1Click() {
  if (controls_.Format().monoChecked) controls_.SetRightChannelVisible(false);
  controls_.RedrawPreview();
}

void PanelCommands::Rb_Ch2Click() {
  if (!controls_.Format().monoChecked) controls_.SetRightChannelVisible(true);
  controls_.RedrawPreview();
}

// The field shows the new value with two decimals; the picture does not depend on the frequency,
// so the preview is left alone.
void PanelCommands::Step(Channel c, FrequencyStep step) {
  controls_.SetFrequencyText(c,
                             StepFrequency(state_.settings, c, step, controls_.DecimalSeparator()));
}

// Each control is set in turn and fires its own handler when its value really changes. A waveform
// button of an exclusive group cannot be unchecked by itself, so setting the target's buttons from
// the source's comes down to checking the one the source has checked. The frequency field is copied
// as text: the target's stored frequency stays until the next Play reads the field back.
void PanelCommands::CopyChannel(Channel from, Channel to) {
  const SliderPositions source = controls_.Sliders(from);
  for (int k = 0; k < kHarmonicCount; ++k) ChangeSlider(to, k, source[k]);
  const WaveButtons sourceWave = controls_.WaveButtonStates(from);
  for (TWaveKind kind : kWaveButtonOrder) {
    if (IsChecked(sourceWave, kind)) ChangeWaveButton(to, kind);
  }
  controls_.SetFrequencyText(to, controls_.FrequencyText(from));
  ChangeLevelText(to, controls_.LevelText(from));
  SetRB();
}

std::optional<BuildFailure> PanelCommands::Play(const ImageRenderer& render) {
  SetSB();
  // GenWave hands the controls back however it ends, and records the build's parameters only once
  // the image exists.
  try {
    GenWave(render);
  } catch (const std::bad_alloc&) {
    return BuildFailure{"not enough memory for the image"};
  }
  return std::nullopt;
}

void PanelCommands::ChangeSlider(Channel c, int k, int position) {
  position = std::clamp(position, 0, kSliderMax);  // a scroll bar stays within its range
  if (controls_.Sliders(c)[k] == position) return;
  controls_.SetSlider(c, k, position);
  SetSB();
}

void PanelCommands::ChangeLevelText(Channel c, const std::string& text) {
  if (controls_.LevelText(c) == text) return;
  controls_.SetLevelText(c, text);
  SetSB();
}

void PanelCommands::ChangeWaveButton(Channel c, TWaveKind kind) {
  if (IsChecked(controls_.WaveButtonStates(c), kind)) return;
  controls_.CheckWaveButton(c, kind);
  SetRB();
}

}  // namespace sorvel
