// SPDX-License-Identifier: MIT
#pragma once
// The parameters an image is built from. Two images built from equal records are identical.

#include <cstdint>

#include "io/WaveImage.h"
#include "synth/windowtone/WaveKind.h"

namespace sorvel {

struct TWaveParams {
  int32_t Mode = 0;  // FormatMode
  int32_t Rate = 0;  // SampleRate
  double Freq[2] = {};
  double Amp[2] = {};
  double HarmL[kHarmonicCount] = {};
  double HarmR[kHarmonicCount] = {};
  int32_t WaveL = 0;
  int32_t WaveR = 0;
  int32_t Count = 0;  // SampleCount
};

// Field-by-field comparison; floating-point fields compare for exact equality.
bool SameParams(const TWaveParams& a, const TWaveParams& b);

// The image format a record describes.
WaveFormat FormatOf(const TWaveParams& p);

}  // namespace sorvel
