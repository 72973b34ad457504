// SPDX-License-Identifier: MIT
#pragma once
// What the generator keeps and how it builds: the state carried from one build to the next and the
// renderer it calls. The generator itself, GenWave, is one of the panel's commands
// (PanelCommands.h), since it reads and rewrites the same controls they do.

#include <functional>
#include <memory>

#include "io/WaveImage.h"
#include "panel/ToneSettings.h"
#include "synth/windowtone/FastRender.h"
#include "synth/windowtone/ReferenceRender.h"
#include "synth/windowtone/WaveParams.h"

namespace sorvel {

enum class PlayCaption { kPlay, kGenerating };  // "再生" / "生成中"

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

}  // namespace sorvel
