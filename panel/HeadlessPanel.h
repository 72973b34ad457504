// SPDX-License-Identifier: MIT
#pragma once
// The main window's controls as plain values, driven by the same commands as the window: the
// headless renderer, the fuzzer and the tests run whole Play presses through it without a display.

#include <optional>
#include <string>
#include <vector>

#include "panel/PanelCommands.h"

namespace sorvel {

class HeadlessPanel : public PanelControls {
 public:
  // The controls in their start state, and the settings initialised to agree with them.
  explicit HeadlessPanel(ToneState& state, char decimalSeparator = '.');

  // Control values. Set them directly and then call the handler a person's change would fire, or
  // use the person-like actions below, which fire it only when the value really changes.
  std::string freqText[kChannelCount] = {"440", "440"};
  std::string levelText[kChannelCount] = {"-10", "-10"};
  SliderPositions sliders[kChannelCount] = {{100, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                            {100, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  WaveButtons waveButtons[kChannelCount];
  FormatControls format;

  // What is visible: the harmonic panels and the right channel with the copy buttons.
  bool harmonicPanelVisible[kChannelCount] = {true, true};
  bool rightChannelVisible = false;

  // Effects the commands reported.
  bool commandsEnabled = true;
  PlayCaption caption = PlayCaption::kPlay;
  int progress = 0;
  std::vector<PlayCaption> captionHistory;
  std::vector<int> progressHistory;
  int previewRedraws = 0;

  // Handlers.
  void SetSB() { commands_.SetSB(); }
  void SetRB() { commands_.SetRB(); }
  void Step(Channel c, FrequencyStep step) { commands_.Step(c, step); }
  void Bt_LtoRClick() { commands_.Bt_LtoRClick(); }
  void Bt_RtoLClick() { commands_.Bt_RtoLClick(); }
  // What the Play button does before handing the image over: SetSB, then GenWave.
  std::optional<BuildFailure> Play(const ImageRenderer& render = RenderFast) {
    return commands_.Play(render);
  }

  // A person's changes.
  void TypeLevel(Channel c, const std::string& text) { commands_.ChangeLevelText(c, text); }
  void MoveSlider(Channel c, int k, int position) { commands_.ChangeSlider(c, k, position); }
  void ClickWave(Channel c, TWaveKind kind) { commands_.ChangeWaveButton(c, kind); }
  void ClickMono();    // "モノラル"
  void ClickStereo();  // "ステレオ"

  // PanelControls
  char DecimalSeparator() const override { return separator_; }
  std::string FrequencyText(Channel c) const override { return freqText[c]; }
  void SetFrequencyText(Channel c, const std::string& text) override { freqText[c] = text; }
  std::string LevelText(Channel c) const override { return levelText[c]; }
  void SetLevelText(Channel c, const std::string& text) override { levelText[c] = text; }
  SliderPositions Sliders(Channel c) const override { return sliders[c]; }
  void SetSlider(Channel c, int k, int position) override;
  WaveButtons WaveButtonStates(Channel c) const override { return waveButtons[c]; }
  void CheckWaveButton(Channel c, TWaveKind kind) override;
  FormatControls Format() const override { return format; }
  void SetHarmonicPanelVisible(Channel c, bool visible) override;
  void SetRightChannelVisible(bool visible) override { rightChannelVisible = visible; }
  void RedrawPreview() override { ++previewRedraws; }
  void SetCommandsEnabled(bool enabled) override { commandsEnabled = enabled; }
  void SetPlayCaption(PlayCaption value) override;
  void SetProgress(int percent) override;

 private:
  ToneState& state_;
  char separator_;
  PanelCommands commands_{state_, *this};
};

}  // namespace sorvel
