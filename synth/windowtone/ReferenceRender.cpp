// SPDX-License-Identifier: MIT
#include "synth/windowtone/ReferenceRender.h"

#include <algorithm>
#include <cmath>

#include "synth/windowtone/Waveforms.h"

namespace sorvel {
namespace {

// Rounds to the nearest integer, ties to even (the default rounding mode), and keeps the result in
// the format's range. The sample formulas stay within it for every finite phase; the bound is a
// guard for phases whose reduction is rounded past a period edge.
int RoundSample(long double value, int lowest, int highest) {
  const long double rounded = std::nearbyint(value);
  if (!(rounded >= lowest)) return lowest;
  if (rounded > highest) return highest;
  return static_cast<int>(rounded);
}

int EncodeSample(long double value, int bytesPerSample) {
  return bytesPerSample == 1 ? RoundSample(value, 0, 254) : RoundSample(value, -32767, 32767);
}

}  // namespace

double PhaseStep(double freq, int32_t rate) {
  return static_cast<double>(static_cast<long double>(freq) * 2 * kPi /
                             static_cast<long double>(rate));
}

void ChannelTones(const TWaveParams& p, ChannelTone tones[2]) {
  tones[0] = {p.WaveL, PhaseStep(p.Freq[0], p.Rate), p.Amp[0], p.HarmL};
  tones[1] = {p.WaveR, PhaseStep(p.Freq[1], p.Rate), p.Amp[1], p.HarmR};
}

SampleScale WindowScale(int bytesPerSample) {
  return bytesPerSample == 1 ? SampleScale{127.0L, true} : SampleScale{32767.0L, false};
}

long double ReferenceValue(const ChannelTone& tone, int32_t i, int bytesPerSample) {
  return ScaledReferenceValue(tone, i, WindowScale(bytesPerSample));
}

long double ScaledReferenceValue(const ChannelTone& tone, int64_t i, SampleScale sampleScale) {
  if (tone.wave != wkSin) {
    const double x = static_cast<double>(static_cast<long double>(i) * tone.phaseStep);
    return ScaledShapedValue(tone, ShapedWave(tone.wave, x), sampleScale);
  }
  const bool offset = sampleScale.offset;
  const long double scale = sampleScale.unit * tone.amp;
  // Ten sines of the whole, unreduced argument m x step with m = k x i formed as an integer.
  long double sum = 0;
  for (int k = 1; k <= kHarmonicCount; ++k) {
    const int64_t m = k * i;
    const long double s = std::sin(static_cast<long double>(m) * tone.phaseStep);
    sum += (offset ? s + 1 : s) * tone.harm[k - 1];
  }
  return sum * scale;
}

int ReferenceSample(const ChannelTone& tone, int32_t i, int bytesPerSample) {
  return EncodeSample(ReferenceValue(tone, i, bytesPerSample), bytesPerSample);
}

long double ShapedValue(const ChannelTone& tone, double f, int bytesPerSample) {
  return ScaledShapedValue(tone, f, WindowScale(bytesPerSample));
}

long double ScaledShapedValue(const ChannelTone& tone, double f, SampleScale sampleScale) {
  const long double scale = sampleScale.unit * tone.amp;
  const long double wave = f;
  return (sampleScale.offset ? wave + 1 : wave) * scale;
}

int ShapedSample(const ChannelTone& tone, double f, int bytesPerSample) {
  return EncodeSample(ShapedValue(tone, f, bytesPerSample), bytesPerSample);
}

int ProgressPercent(int32_t i, int32_t count) {
  return static_cast<int>(std::trunc(static_cast<long double>(int64_t{i} * 100) / count));
}

std::shared_ptr<const WaveImage> RenderReference(const TWaveParams& p, const ProgressFn& progress) {
  const WaveFormat format = FormatOf(p);
  auto image = std::make_shared<WaveImage>(format);
  ChannelTone tones[2];
  ChannelTones(p, tones);
  const int bytes = format.bytesPerSample;
  for (int32_t i = 0; i < p.Count; ++i) {
    for (int c = 0; c < format.channels; ++c) {
      const int sample = ReferenceSample(tones[c], i, bytes);
      if (bytes == 1) {
        image->Append8(sample);
      } else {
        image->Append16(sample);
      }
    }
    if (i % 1000 == 0 && progress) progress(ProgressPercent(i, p.Count));
  }
  return image;
}

}  // namespace sorvel
