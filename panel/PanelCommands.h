// SPDX-License-Identifier: MIT
#pragma once
// What the main window's controls do, once, over plain values: the window drives it from its
// widgets and the headless renderer from fields, so both build exactly what one press of Play
// builds.

#include <optional>
#include <string>

#include "panel/Generator.h"
#include "panel/ToneSettings.h"

namespace sorvel {

// The controls the commands and the generator read and change: the main window implements them
// with its widgets, HeadlessPanel with plain values. Setters only show the new value: they never
// run a handler themselves. Which handler a change fires, and only when the value really changes,
// is decided by PanelCommands, the same way for every front end.
class PanelControls {
 public:
  virtual ~PanelControls() = default;
  virtual char DecimalSeparator() const = 0;

  virtual std::string FrequencyText(Channel c) const = 0;
  virtual void SetFrequencyText(Channel c, const std::string& text) = 0;
  virtual std::string LevelText(Channel c) const = 0;
  virtual void SetLevelText(Channel c, const std::string& text) = 0;
  // The ten harmonic slider positions of channel c, 0..100, fundamental first.
  virtual SliderPositions Sliders(Channel c) const = 0;
  // k = 0..9 for harmonic k + 1.
  virtual void SetSlider(Channel c, int k, int position) = 0;
  virtual WaveButtons WaveButtonStates(Channel c) const = 0;
  // Checks one of the channel's waveform buttons, unchecking its other three.
  virtual void CheckWaveButton(Channel c, TWaveKind kind) = 0;
  virtual FormatControls Format() const = 0;

  // The sine's harmonic panel (Pl_LSIN, Pl_RSIN).
  virtual void SetHarmonicPanelVisible(Channel c, bool visible) = 0;
  // The right channel's panel and both copy buttons.
  virtual void SetRightChannelVisible(bool visible) = 0;
  // Pb_GraphPaint.
  virtual void RedrawPreview() = 0;

  // The generator's effects: Play and Exit enabled, the Play caption, the progress bar 0..100.
  virtual void SetCommandsEnabled(bool enabled) = 0;
  virtual void SetPlayCaption(PlayCaption caption) = 0;
  virtual void SetProgress(int percent) = 0;
};

// A build that could not finish: the machine refused the memory for the image. (Threads it will
// not start are done without.) The previous image stays current and the next Play tries again.
struct BuildFailure {
  std::string reason;  // in English, for a log or a terminal
};

class PanelCommands {
 public:
  PanelCommands(ToneState& state, PanelControls& controls);
  PanelCommands(const PanelCommands&) = delete;
  PanelCommands& operator=(const PanelCommands&) = delete;

  // Handlers, as the window's controls fire them.
  void SetSB();        // levels and harmonic weights of both channels, then the preview
  void SetRB();        // harmonic panels shown for the sine only, waveform kinds, the preview
  void Rb_Ch1Click();  // mono: hides the right channel and the copy buttons if checked
  void Rb_Ch2Click();  // stereo: shows them if checked
  void Step(Channel c, FrequencyStep step);  // one of the twelve step buttons
  void Bt_LtoRClick() { CopyChannel(kLeft, kRight); }
  void Bt_RtoLClick() { CopyChannel(kRight, kLeft); }
  // What the Play button does before the image is handed over: SetSB, then GenWave. On failure the
  // controls are as after any build and nothing is recorded, so the next press retries.
  std::optional<BuildFailure> Play(const ImageRenderer& render = RenderFast);
  // The generator (Generator.cpp): refreshes the settings from the controls, rewriting the texts
  // it reads, and rebuilds the image if any parameter changed. Throws what `render` throws; the
  // controls are handed back (caption, progress, buttons) however it ends.
  void GenWave(const ImageRenderer& render = RenderFast);

  // Changes made from code, each firing its control's handler only when the value really changes,
  // as the window's widgets do when a person changes them.
  void ChangeSlider(Channel c, int k, int position);
  void ChangeLevelText(Channel c, const std::string& text);
  void ChangeWaveButton(Channel c, TWaveKind kind);

 private:
  // The copy buttons, in the order the window sets the target's controls.
  void CopyChannel(Channel from, Channel to);

  ToneState& state_;
  PanelControls& controls_;
};

}  // namespace sorvel
