// SPDX-License-Identifier: MIT
#include "synth/testsignal/Periodic.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

#include "synth/testsignal/SignalSources.h"

namespace sorvel {
namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr int kPhaseStream = 2;  // the seed's stream of phases (0 is noise, 1 dither)

std::vector<int64_t> Bins(const ChannelSignal& signal) {
  std::vector<int64_t> bins;
  if (signal.kind != SignalKind::kMultitone) {
    for (int64_t b = signal.lowBin; b <= signal.highBin; ++b) bins.push_back(b);
    return bins;
  }
  for (int64_t j = 0;; ++j) {
    const long double at =
        signal.lowBin * std::exp2(j / static_cast<long double>(signal.tonesPerOctave));
    const int64_t b = std::llround(at);
    if (!(at < 0x1p62L) || b > signal.highBin) break;
    if (bins.empty() || b != bins.back()) bins.push_back(b);
  }
  return bins;
}

long double Term(const PeriodicComponent& c, int64_t period, int64_t n) {
  const int64_t m = static_cast<int64_t>((static_cast<__int128>(c.bin) * n) % period);
  return c.amp * std::cos(2 * kPi * static_cast<long double>(m) / period + c.phase);
}

// The terms' sum, halved recursively down to runs of at most 8 added in order: its rounding error
// grows with log2 of the count, not with the count.
long double PairwiseSum(const PeriodicComponent* c, size_t count, int64_t period, int64_t n) {
  if (count <= 8) {
    long double sum = 0;
    for (size_t j = 0; j < count; ++j) sum += Term(c[j], period, n);
    return sum;
  }
  const size_t half = count / 2;
  return PairwiseSum(c, half, period, n) + PairwiseSum(c + half, count - half, period, n);
}

struct FftwlFree {
  void operator()(long double* p) const { fftwl_free(p); }
};
struct PlanDestroy {
  void operator()(fftwl_plan_s* p) const { fftwl_destroy_plan(p); }
};

}  // namespace

bool IsPeriodicKind(SignalKind kind) {
  return kind == SignalKind::kPeriodicWhite || kind == SignalKind::kPeriodicPink ||
         kind == SignalKind::kMultitone;
}

std::vector<PeriodicComponent> PeriodicComponents(const ChannelSignal& signal, int64_t period,
                                                  uint64_t seed, int channel) {
  if (!IsPeriodicKind(signal.kind) || signal.lowBin < 1 || signal.highBin > period / 2 ||
      signal.lowBin > signal.highBin ||
      (signal.kind == SignalKind::kMultitone && !(signal.tonesPerOctave > 0))) {
    throw std::invalid_argument("PeriodicComponents: not a periodic channel of this period");
  }
  const std::vector<int64_t> bins = Bins(signal);
  std::vector<PeriodicComponent> components;
  components.reserve(bins.size());
  long double power = 0;
  const long double count = static_cast<long double>(bins.size());
  for (size_t j = 0; j < bins.size(); ++j) {
    const int64_t b = bins[j];
    const long double w =
        signal.kind == SignalKind::kPeriodicPink ? 1 / std::sqrt(static_cast<long double>(b)) : 1;
    long double phase = 0;
    if (signal.kind == SignalKind::kMultitone && signal.newmanPhases) {
      // pi j^2 / M, reduced exactly to [0, 2 pi) first so that the argument stays small
      const uint64_t turns = static_cast<uint64_t>(j) * j % (2 * bins.size());
      phase = kPi * static_cast<long double>(turns) / count;
    } else {
      const uint64_t bits = NoiseBits(seed, kPhaseStream, channel, b);
      phase = 2 * kPi * static_cast<long double>(bits >> 11) * 0x1p-53L;
    }
    if (2 * b == period) phase = 0;
    power += 2 * b == period ? w * w : w * w / 2;
    components.push_back({b, w, phase});
  }
  const long double norm = 1 / std::sqrt(2 * power);
  for (PeriodicComponent& c : components) c.amp *= norm;
  return components;
}

long double PeriodicValue(const std::vector<PeriodicComponent>& components, int64_t period,
                          int64_t n) {
  return PairwiseSum(components.data(), components.size(), period, n);
}

PeriodValues FastPeriodValues(const std::vector<PeriodicComponent>& components, int64_t period) {
  if (period < 2 || period > kMaxPeriodFrames) {
    throw std::invalid_argument("FastPeriodValues: period out of range");
  }
  const int64_t bins = period / 2 + 1;
  // In place: the spectrum's 2 (N / 2 + 1) values become the N values of the period.
  std::unique_ptr<long double, FftwlFree> data(fftwl_alloc_real(static_cast<size_t>(2 * bins)));
  long double* x = data.get();
  auto* spectrum = reinterpret_cast<fftwl_complex*>(x);
  const std::unique_ptr<fftwl_plan_s, PlanDestroy> plan(
      fftwl_plan_dft_c2r_1d(static_cast<int>(period), spectrum, x, FFTW_ESTIMATE));
  std::fill(x, x + 2 * bins, 0.0L);
  long double sumOfAmps = 0;
  for (const PeriodicComponent& c : components) {
    // The half-spectrum of c cos(2 pi b n / N + phi): c/2 e^(i phi) at b (c at N / 2).
    const long double half = 2 * c.bin == period ? c.amp : c.amp / 2;
    spectrum[c.bin][0] += half * std::cos(c.phase);
    spectrum[c.bin][1] += half * std::sin(c.phase);
    sumOfAmps += std::fabs(c.amp);
  }
  fftwl_execute(plan.get());

  // The inverse FFT's error in the 2-norm is at most t eta / (1 - t eta) of the result's norm,
  // t = log2 N stages, eta = mu + gamma_4 (sqrt 2 + mu), mu the error of the twiddle factors
  // (Higham, Accuracy and Stability of Numerical Algorithms, 2nd ed., Theorem 24.2, for radix 2).
  // The library's mixed radices and twiddles are allowed 8 times that, mu 8 units; the spectrum's
  // roundings add 2 units of the norm, which is sqrt(N / 2) (F's mean square is 1/2). The
  // definition's own sum strays from the exact one by a few units of the sum of the
  // amplitudes: each term's argument and cosine a few tens of units of its amplitude, the pairwise
  // sum log2 M + 8 units of the sum of the terms. Each value is within the 2-norm of the error.
  const long double u = 0x1p-64L;
  const long double t = std::ceil(std::log2(static_cast<long double>(period)));
  const long double mu = 8 * u;
  const long double eta = mu + 4 * u / (1 - 4 * u) * (std::sqrt(2.0L) + mu);
  const long double relative = 8 * t * eta / (1 - 8 * t * eta) + 2 * u;
  PeriodValues result;
  const long double sumUnits = 80 + 2 * std::ceil(std::log2(components.size() + 1.0L));
  result.bound = relative * std::sqrt(period / 2.0L) + sumUnits * u * sumOfAmps;
  result.values.assign(x, x + period);
  return result;
}

}  // namespace sorvel
