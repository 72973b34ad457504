// SPDX-License-Identifier: MIT
#pragma once
// What the waveform preview reads from the main window, and nothing more.

#include "panel/ToneSettings.h"

namespace sorvel::ui {

class PreviewSource {
 public:
  virtual ~PreviewSource() = default;
  // The live tone settings; the preview reads Wave, Harm and Amp of both channels.
  virtual const ToneSettings& PreviewSettings() const = 0;
  // Whether stereo ("ステレオ", Rb_Ch2) is checked: the right channel is drawn only then.
  virtual bool PreviewStereo() const = 0;
};

}  // namespace sorvel::ui
