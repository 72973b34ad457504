#pragma once
// The main window's controls as plain values, wired like the window: the headless renderer and the
// tests run whole Play presses through it without a display.

#include <string>
#include <vector>

#include "Generator.h"

namespace sorvel {

class HeadlessPanel : public GenWaveControls {
 public:
  // The controls in their start state, and the settings initialised to agree with them.
  explicit HeadlessPanel(ToneState& state, char decimalSeparator = '.');

  // Control values; change them, then call the handler a person's change would fire.
  std::string freqText[kChannelCount] = {"440", "440"};
  std::string levelText[kChannelCount] = {"-10", "-10"};
  SliderPositions sliders[kChannelCount] = {{100, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                            {100, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  WaveButtons waveButtons[kChannelCount];
  FormatControls format;

  // Effects the generator reported.
  bool commandsEnabled = true;
  PlayCaption caption = PlayCaption::kPlay;
  int progress = 0;
  std::vector<PlayCaption> captionHistory;
  std::vector<int> progressHistory;
  int setSBCount = 0;

  // Handlers.
  void SetSB();  // levels and harmonic weights of both channels from the controls
  void SetRB();  // waveform kinds from the buttons
  void Step(Channel c, FrequencyStep step);
  // Types into a level field: the text changes, then SetSB runs if it differs.
  void TypeLevel(Channel c, const std::string& text);
  // What the Play button does before handing the image over: SetSB, then GenWave.
  void Play(const ImageRenderer& render = RenderFast);

  // GenWaveControls
  char DecimalSeparator() const override { return separator_; }
  std::string FrequencyText(Channel c) const override { return freqText[c]; }
  void SetFrequencyText(Channel c, const std::string& text) override { freqText[c] = text; }
  std::string LevelText(Channel c) const override { return levelText[c]; }
  void SetLevelText(Channel c, const std::string& text) override { TypeLevel(c, text); }
  FormatControls Format() const override { return format; }
  void SetCommandsEnabled(bool enabled) override { commandsEnabled = enabled; }
  void SetPlayCaption(PlayCaption value) override;
  void SetProgress(int percent) override;

 private:
  ToneState& state_;
  char separator_;
};

}  // namespace sorvel
