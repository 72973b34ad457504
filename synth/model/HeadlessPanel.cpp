/*
 * Keeps control values in plain fields and copies them into the settings of the caller's
 * ToneState, on which GenWave then runs with this object passed in.
 */
#include "HeadlessPanel.h"

namespace sorvel {

HeadlessPanel::HeadlessPanel(ToneState& state, char decimalSeparator)
    : state_(state), separator_(decimalSeparator) {
  Initialise(state_.settings);
}

// Rereads both channels whichever control changed; the wave buttons are left to SetRB.
void HeadlessPanel::SetSB() {
  ++setSBCount;
  LevelsFromText(state_.settings, levelText[kLeft], levelText[kRight], separator_);
  HarmonicsFromSliders(state_.settings, kLeft, sliders[kLeft]);
  HarmonicsFromSliders(state_.settings, kRight, sliders[kRight]);
}

void HeadlessPanel::SetRB() {
  WaveKindsFromButtons(state_.settings, waveButtons[kLeft], waveButtons[kRight]);
}

void HeadlessPanel::Step(Channel c, FrequencyStep step) {
  freqText[c] = StepFrequency(state_.settings, c, step, separator_);
}

// Retyping the same text returns early, so setSBCount does not rise.
void HeadlessPanel::TypeLevel(Channel c, const std::string& text) {
  if (levelText[c] == text) return;
  levelText[c] = text;
  SetSB();
}

void HeadlessPanel::Play(const ImageRenderer& render) {
  SetSB();
  GenWave(state_, *this, render);
}

void HeadlessPanel::SetPlayCaption(PlayCaption value) {
  caption = value;
  captionHistory.push_back(value);
}

// Repeated values are appended too, so the history holds one entry per call.
void HeadlessPanel::SetProgress(int percent) {
  progress = percent;
  progressHistory.push_back(percent);
}

}  // namespace sorvel
