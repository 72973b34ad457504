// SPDX-License-Identifier: MIT
#include "synth/testsignal/detail/FarFrameShaped.h"

#include <algorithm>
#include <cmath>

#include "synth/detail/KernelBounds.h"
#include "synth/windowtone/PeriodReduction.h"
#include "synth/windowtone/WaveKind.h"
#include "synth/windowtone/Waveforms.h"

namespace sorvel {
namespace {

constexpr double kPiDouble = static_cast<double>(kPi);
constexpr double kInversePi = static_cast<double>(1 / kPi);
constexpr double kTwoOverPi = static_cast<double>(2 / kPi);

// The phase. The reference evaluates Tri, Nok or Rec at p_ref = PhaseInPeriod(x) for
// x = fl53(fl64(i step)); FastPhaseInPeriod takes the same extended steps in constant time and
// gives p_ref bit for bit, at any frame. Rounded to a double p, it lies within
// dp = kReferencePhaseBound = 2^-50 of p_ref (|p_ref| < 8), and as it is the reference's own
// reduced phase there is no period edge to be on the wrong side of, even where p_ref lies just
// outside [0, 2 pi).
//
// The values are the window kernels' on the reference's phase (ShapedWaveKernels.h): Tri as
// 1 - |2p / pi - 2| (both of its branches in one expression, so no choice near pi can differ)
// and Nok as p / pi - 1, within (2 / pi) dp + 12u of the reference's doubles; with the offset and
// the scale s = fl53(unit x amp), three more roundings, the value lies within
// s (dp + kShapedValueBound) of the reference value. Rec is decided only at least 2 dp from pi,
// where p and p_ref lie on the same side of the jump, and its two values are then exact up to the
// same roundings of the scale.
inline constexpr double kPhaseMargin = kReferencePhaseBound * kMarginSlack;

// values[j] = the wave's value at phases[j], offset and scaled; compiled once per vector unit
// (RunAt), element by element the same operations on each (no contraction).
template <int32_t kWave>
[[gnu::always_inline]] inline void ShapedValues(const double* phases, int32_t n, double offset,
                                                double scale, double* values) {
  for (int32_t j = 0; j < n; ++j) {
    const double p = phases[j];
    if constexpr (kWave == wkRec) {
      const bool decided = std::fabs(p - kPiDouble) >= 2 * kPhaseMargin;
      values[j] = decided ? ((p <= kPiDouble ? -1.0 : 1.0) + offset) * scale : NAN;
    } else if constexpr (kWave == wkNok) {
      values[j] = (p * kInversePi - 1.0 + offset) * scale;
    } else {
      values[j] = (1.0 - std::fabs(p * kTwoOverPi - 2.0) + offset) * scale;
    }
  }
}

}  // namespace

std::optional<FarFrameShaped> FarFrameShaped::Prepare(const ChannelTone& tone, SampleScale scale) {
  if (!kExtendedIsX87 || (tone.wave != wkTri && tone.wave != wkNok && tone.wave != wkRec) ||
      !std::isfinite(tone.phaseStep) || !std::isfinite(tone.amp)) {
    return std::nullopt;
  }
  FarFrameShaped shaped;
  shaped.wave_ = tone.wave;
  shaped.step_ = tone.phaseStep;
  shaped.offset_ = scale.offset ? 1.0 : 0.0;
  shaped.scale_ = static_cast<double>(scale.unit * tone.amp);
  // Every value, with the 8-bit offset, stays far below 2^50, where rounding is exact.
  if (!(std::fabs(shaped.scale_) * 4 < kMaxKernelValue)) return std::nullopt;
  const double phaseMargin = tone.wave == wkRec ? 0.0 : kPhaseMargin;
  shaped.margin_ = std::fabs(shaped.scale_) * (phaseMargin + kShapedValueBound) * kMarginSlack;
  return shaped;
}

void FarFrameShaped::Values(int64_t first, int32_t n, double* out, SimdLevel simd) const {
  constexpr int32_t kChunk = 512;
  double phases[kChunk];
  for (int32_t done = 0; done < n; done += kChunk) {
    const int32_t count = std::min(kChunk, n - done);
    for (int32_t j = 0; j < count; ++j) {
      const long double frame = static_cast<long double>(first + done + j);
      phases[j] = static_cast<double>(FastPhaseInPeriod(static_cast<double>(frame * step_)));
    }
    switch (wave_) {
      case wkTri:
        RunAt<ShapedValues<wkTri>>(simd, phases, count, offset_, scale_, out + done);
        break;
      case wkNok:
        RunAt<ShapedValues<wkNok>>(simd, phases, count, offset_, scale_, out + done);
        break;
      default:
        RunAt<ShapedValues<wkRec>>(simd, phases, count, offset_, scale_, out + done);
        break;
    }
  }
}

}  // namespace sorvel
