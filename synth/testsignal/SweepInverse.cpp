// SPDX-License-Identifier: MIT
#include "synth/testsignal/SweepInverse.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "synth/testsignal/SignalSources.h"

namespace sorvel {
namespace {

// Builds the inverse filter by dividing in the frequency domain: the sweep is rendered into one
// FFTW buffer, transformed in place, each bin replaced by its weighted reciprocal, and the result
// transformed back and rotated. The buffer holds samples or complex bins depending on the stage,
// so the steps depend on their order. The owning pointers release buffer and plans on exceptions
// too.
struct FftwFree {
  void operator()(double* p) const { fftw_free(p); }
};
struct PlanDestroy {
  void operator()(fftw_plan_s* p) const { fftw_destroy_plan(p); }
};
using Plan = std::unique_ptr<fftw_plan_s, PlanDestroy>;

// Half an octave inside the band edge gives sin^2(pi/4) = 0.5; negative octaves, outside the band,
// clamp to 0.
double EdgeWeight(double octaves) {
  const double s = std::sin(std::numbers::pi / 2 * std::clamp(octaves, 0.0, 1.0));
  return s * s;
}

}  // namespace

// 3 and 4 frames both give 8, 5 frames give 16.
int64_t InverseFrames(int64_t frames) {
  int64_t k = 1;
  while (k < 2 * frames) k *= 2;
  return k;
}

std::vector<float> SyncSweepInverse(const ChannelSignal& signal, int32_t rate, int64_t frames) {
  const int64_t k = InverseFrames(frames);
  // The upper limit also keeps k within the int that the plans take.
  if (signal.kind != SignalKind::kSyncSweep || frames < 1 || k > kMaxInverseFrames) {
    throw std::invalid_argument("SyncSweepInverse: not a synchronized sweep of a usable length");
  }
  const int64_t bins = k / 2 + 1;
  // In place: K real values in, K / 2 + 1 complex values out, in the same 2 (K / 2 + 1) doubles.
  std::unique_ptr<double, FftwFree> data(fftw_alloc_real(static_cast<size_t>(2 * bins)));
  double* x = data.get();
  auto* spectrum = reinterpret_cast<fftw_complex*>(x);
  // Planned before the values are written: only FFTW_ESTIMATE leaves the array alone.
  const Plan forward(fftw_plan_dft_r2c_1d(static_cast<int>(k), x, spectrum, FFTW_ESTIMATE));
  const Plan backward(fftw_plan_dft_c2r_1d(static_cast<int>(k), spectrum, x, FFTW_ESTIMATE));
  SweepValues(signal, rate, frames, 0, frames, x);
  // Scaling before the transform makes the reciprocal undo the amplitude as well.
  for (int64_t n = 0; n < frames; ++n) x[n] *= signal.amp;
  std::fill(x + frames, x + 2 * bins, 0.0);
  fftw_execute(forward.get());

  const double lowest = signal.freq, highest = signal.endFreq;
  for (int64_t b = 0; b < bins; ++b) {
    const double f = static_cast<double>(b) * rate / static_cast<double>(k);
    const std::complex<double> value(spectrum[b][0], spectrum[b][1]);
    const double power = std::norm(value);
    // Bin 0 is split off because f = 0 would divide by zero.
    const double w =
        b == 0 ? 0.0 : EdgeWeight(std::log2(f / lowest)) * EdgeWeight(std::log2(highest / f));
    // The 1 / K of the inverse transform is folded in here.
    const std::complex<double> h =
        w == 0 || power == 0 ? 0.0 : w * std::conj(value) / (power * static_cast<double>(k));
    spectrum[b][0] = h.real();
    spectrum[b][1] = h.imag();
  }
  fftw_execute(backward.get());

  std::vector<float> inverse(static_cast<size_t>(k));
  for (int64_t n = 0; n < k; ++n) {
    // Output 0 reads x[k - frames] and output `frames` reads x[0]; adding k keeps the index from
    // going negative.
    inverse[static_cast<size_t>(n)] = static_cast<float>(x[((n - frames) % k + k) % k]);
  }
  return inverse;
}

}  // namespace sorvel
