// SPDX-License-Identifier: MIT
#include "panel/HeadlessPanel.h"

#include <algorithm>

namespace sorvel {

HeadlessPanel::HeadlessPanel(ToneState& state, char decimalSeparator)
    : state_(state), separator_(decimalSeparator) {
  Initialise(state_.settings);
}

// The flag changes before the handler runs, so a handler that asks Format() sees the new choice.
void HeadlessPanel::ClickMono() {
  if (format.monoChecked) return;  // a radio button already checked fires nothing
  format.monoChecked = true;
  commands_.Rb_Ch1Click();
}

void HeadlessPanel::ClickStereo() {
  if (!format.monoChecked) return;
  format.monoChecked = false;
  commands_.Rb_Ch2Click();
}

// A scroll bar keeps its position within its range.
void HeadlessPanel::SetSlider(Channel c, int k, int position) {
  sliders[c][k] = std::clamp(position, 0, kSliderMax);
}

void HeadlessPanel::CheckWaveButton(Channel c, TWaveKind kind) {
  // Replacing all four flags unchecks the previous wave: wkTri gives {false, true, false, false}.
  waveButtons[c] = {kind == wkSin, kind == wkTri, kind == wkNok, kind == wkRec};
}

void HeadlessPanel::SetHarmonicPanelVisible(Channel c, bool visible) {
  harmonicPanelVisible[c] = visible;
}

// A GenWave that builds adds kGenerating, then kPlay; one that keeps its image adds kPlay alone.
void HeadlessPanel::SetPlayCaption(PlayCaption value) {
  caption = value;
  captionHistory.push_back(value);
}

// GenWave ends by reporting 0, so a build's percentages remain only in the history.
void HeadlessPanel::SetProgress(int percent) {
  progress = percent;
  progressHistory.push_back(percent);
}

}  // namespace sorvel
