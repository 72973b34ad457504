// SPDX-License-Identifier: MIT
#pragma once
// The reference build: every sample evaluated one at a time in plain extended-precision
// arithmetic, exactly as the sample formulas define it. Slow (ten sines per sample and channel) but
// the judge of every faster path, which must produce the same bytes.

#include <cstdint>
#include <functional>
#include <memory>

#include "io/WaveImage.h"
#include "synth/windowtone/WaveParams.h"

namespace sorvel {

// Called with the progress bar position 0..99 while an image is built.
using ProgressFn = std::function<void(int percent)>;

// One channel's tone as the sample formulas use it.
struct ChannelTone {
  int32_t wave = 0;              // TWaveKind
  double phaseStep = 0;          // radians per sample
  double amp = 0;                // linear amplitude
  const double* harm = nullptr;  // ten weights, harmonic k at index k - 1
};

// How an extended value becomes a sample's value: the value of a full-scale wave (127 for the
// window's 8-bit rule, 32767, 8388607, 2147483647, or 1 for float samples) times the amplitude,
// and for the 8-bit rule the wave offset by +1 first.
struct SampleScale {
  long double unit = 32767;
  bool offset = false;
};

// The scale of the window's 8-bit (bytesPerSample 1) and 16-bit (2) samples.
SampleScale WindowScale(int bytesPerSample);

// Radians per sample: freq x 2 x pi / rate in extended precision, stored as a double.
double PhaseStep(double freq, int32_t rate);

// The tones of both channels of a record.
void ChannelTones(const TWaveParams& p, ChannelTone tones[2]);

// The integer sample of one channel at frame index i, within 0..254 (8-bit) or -32767..32767
// (16-bit): ReferenceValue rounded to the nearest integer, ties to even.
int ReferenceSample(const ChannelTone& tone, int32_t i, int bytesPerSample);

// The unrounded sample value of one channel at frame index i: about 0..254 (8-bit) or
// -32767..32767 (16-bit).
long double ReferenceValue(const ChannelTone& tone, int32_t i, int bytesPerSample);

// ReferenceValue at any frame index i >= 0 and any scale, with the same operations in the same
// order: m = k x i formed as an int64, the scale as unit x amp in extended precision.
long double ScaledReferenceValue(const ChannelTone& tone, int64_t i, SampleScale scale);

// ShapedValue at any scale: (f, + 1 with the offset) x unit x amp in extended precision, for a
// waveform value f of a shaped wave or of any other signal in [-1, 1].
long double ScaledShapedValue(const ChannelTone& tone, double f, SampleScale scale);

// The integer sample and the unrounded value of a triangle, sawtooth or rectangle channel whose
// waveform value is f, in [-1, 1]: the encoding ReferenceSample applies to Tri, Nok and Rec.
int ShapedSample(const ChannelTone& tone, double f, int bytesPerSample);
long double ShapedValue(const ChannelTone& tone, double f, int bytesPerSample);

// The progress position after frame i: i x 100 / count, truncated.
int ProgressPercent(int32_t i, int32_t count);

// Builds the whole image; progress is reported after every 1000th frame.
std::shared_ptr<const WaveImage> RenderReference(const TWaveParams& p, const ProgressFn& progress);

}  // namespace sorvel
