// SPDX-License-Identifier: MIT
// Noise and dither from a counter-based generator: the 64-bit value of frame i of a channel is
// SplitMix64's output mixer applied to key + i x golden, the key itself mixed from the seed, the
// stream (noise or dither) and the channel. Integer arithmetic modulo 2^64 only, so every machine
// gives the same values, and any frame is computed without the frames before it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "runtime/Simd.h"
#include "synth/testsignal/SignalSources.h"

namespace sorvel {
namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15u;

enum Stream : uint64_t { kNoiseStream = 0, kDitherStream = 1 };

constexpr uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// Channels 0 and 1 keep the numbering stereo streams were made with (noise 1, 2; dither 3, 4);
// channels from 2 on continue past it, two numbers each, so no two streams share a key.
constexpr uint64_t Key(uint64_t seed, Stream stream, int channel) {
  const uint64_t c = static_cast<uint64_t>(channel);
  const uint64_t number = c < 2 ? 2 * stream + c + 1 : 2 * c + 1 + stream;
  return Mix(seed ^ Mix(kGolden * number));
}

constexpr uint64_t Value(uint64_t key, int64_t i) {
  return Mix(key + kGolden * static_cast<uint64_t>(i));
}

// Uniform noise on (-sqrt(3/2), sqrt(3/2)) has the mean square 1/2 of a full-scale sine.
constexpr double kWhiteScale = 1.2247448713915890491;

// The top 53 bits m of v as the odd multiple (2m + 1 - 2^53) / 2^53 of 2^-53: uniform on (-1, 1)
// and symmetric about 0, so the noise has no offset.
inline double SymmetricUniform(uint64_t v) {
  const int64_t m = static_cast<int64_t>(v >> 11);
  return static_cast<double>(2 * m + 1 - (int64_t{1} << 53)) * 0x1p-53;
}

// Compiled once per vector unit (RunAt): with AVX-512DQ, which multiplies 64-bit lanes and converts
// them to double, the whole loop runs eight frames to a vector; the integers and the one rounding
// of each conversion are the same on every unit.
[[gnu::always_inline]] inline void WhiteNoise(uint64_t key, int64_t first, int64_t n, double* out) {
  for (int64_t k = 0; k < n; ++k) out[k] = SymmetricUniform(Value(key, first + k)) * kWhiteScale;
}

// The dither of frames first .. first + n - 1, one loop per vector unit like WhiteNoise: both
// 32-bit halves convert to doubles exactly and their difference, of two multiples of 2^-32 below
// 1, is exact too, so every unit gives TpdfDither's bits.
[[gnu::always_inline]] inline void Dither(uint64_t key, int64_t first, int64_t n, double* out) {
  for (int64_t k = 0; k < n; ++k) {
    const uint64_t v = Value(key, first + k);
    out[k] =
        static_cast<double>(v >> 32) * 0x1p-32 - static_cast<double>(v & 0xFFFFFFFFu) * 0x1p-32;
  }
}

}  // namespace

void TpdfDitherValues(uint64_t seed, int channel, int64_t first, int64_t n, double* out,
                      SimdLevel simd) {
  RunAt<Dither>(simd, Key(seed, kDitherStream, channel), first, n, out);
}

void WhiteNoiseValues(uint64_t seed, int channel, int64_t first, int64_t n, double* out,
                      SimdLevel simd) {
  RunAt<WhiteNoise>(simd, Key(seed, kNoiseStream, channel), first, n, out);
}

uint64_t NoiseBits(uint64_t seed, int stream, int channel, int64_t i) {
  return Value(Key(seed, static_cast<Stream>(stream), channel), i);
}

double TpdfDither(uint64_t seed, int channel, int64_t i) {
  const uint64_t v = Value(Key(seed, kDitherStream, channel), i);
  return static_cast<double>(v >> 32) * 0x1p-32 - static_cast<double>(v & 0xFFFFFFFFu) * 0x1p-32;
}

// Pink noise. The filter is a staircase of real poles and zeros two octaves apart (poles at
// 8 x 4^k Hz, each zero one octave above its pole, up to the rate), which falls by 3 dB per octave
// on average, mapped to z by z = e^(-2 pi f / rate). The mapping loses the slope near the Nyquist
// frequency; one more pole-zero pair on the negative axis (pole -0.255, zero -0.34, chosen by a
// search over rates from 8000 to 384000) bends it back. Below the band it is limited: a
// second-order high-pass of two real poles at 6 and 9 Hz with both zeros at DC, and a shelf (pole
// 10 Hz, zero 16 Hz) that lifts back what the high-pass takes from the lowest octave, chosen by a
// search with the staircase. The power below 20 Hz was 39% of the power in the band; it is now
// 13% (17% at 8000 Hz). Designed and checked over the rates 8000..384000: the power
// per octave from 20 Hz to min(20 kHz, 0.45 x rate) within +-0.07 dB of its mean, with 9 to 12
// sections. It runs in parallel
// form (partial fractions): the interleaved poles and zeros make every residue positive and small,
// so the form loses nothing, and the sections are independent of each other, so they run side by
// side.
namespace {

constexpr long double kPiL = 3.14159265358979323846264338327950288L;
constexpr long double kLowestPoleHz = 8;
constexpr long double kHighPassHz[] = {6, 9};
constexpr long double kShelfPoleHz = 10;
constexpr long double kShelfZeroHz = 16;
// The band the level is stated in: from 20 Hz to 20 kHz, or to 0.45 x rate where that is lower.
constexpr long double kBandLowHz = 20;
constexpr long double kBandHighHz = 20000;
constexpr long double kBandTopOfRate = 0.45L;
// Points of the integral of the filter's power over the band, evenly spaced in log frequency.
constexpr int kBandPoints = 4096;
constexpr long double kPoleSpacing = 4;
constexpr long double kNyquistPole = -0.255L;
constexpr long double kNyquistZero = -0.34L;

struct PinkDesign {
  std::vector<long double> poles, residues;
  long double direct = 0;
};

// |H(f)|^2 = prod |1 - z_j w|^2 / |1 - p_j w|^2, w = e^(-i 2 pi f / rate), |1 - a w|^2 =
// 1 - 2 a cos + a^2 for real a.
long double PowerGain(const std::vector<long double>& poles, const std::vector<long double>& zeros,
                      long double f, int32_t rate) {
  const long double c = std::cos(2 * kPiL * f / rate);
  long double gain = 1;
  for (size_t j = 0; j < poles.size(); ++j) {
    gain *=
        (1 - 2 * zeros[j] * c + zeros[j] * zeros[j]) / (1 - 2 * poles[j] * c + poles[j] * poles[j]);
  }
  return gain;
}

// (2 / rate) x the integral of |H|^2 over the band, by Simpson's rule in log frequency
// (df = f d ln f), whose smooth integrand it integrates to far below 0.001 dB.
long double BandPower(const std::vector<long double>& poles, const std::vector<long double>& zeros,
                      int32_t rate) {
  const long double low = std::log(kBandLowHz);
  const long double high = std::log(std::min(kBandHighHz, kBandTopOfRate * rate));
  const long double step = (high - low) / kBandPoints;
  long double sum = 0;
  for (int k = 0; k <= kBandPoints; ++k) {
    const long double f = std::exp(low + k * step);
    const long double weight = k == 0 || k == kBandPoints ? 1 : (k % 2 == 1 ? 4 : 2);
    sum += weight * PowerGain(poles, zeros, f, rate) * f;
  }
  return sum * step / 3 * 2 / rate;
}

PinkDesign DesignPink(int32_t rate) {
  std::vector<long double> poles, zeros;
  for (long double f = kLowestPoleHz; f < rate; f *= kPoleSpacing) {
    poles.push_back(std::exp(-2 * kPiL * f / rate));
    zeros.push_back(std::exp(-2 * kPiL * f * std::sqrt(kPoleSpacing) / rate));
  }
  poles.push_back(kNyquistPole);
  zeros.push_back(kNyquistZero);
  for (long double f : kHighPassHz) {
    poles.push_back(std::exp(-2 * kPiL * f / rate));
    zeros.push_back(1);
  }
  poles.push_back(std::exp(-2 * kPiL * kShelfPoleHz / rate));
  zeros.push_back(std::exp(-2 * kPiL * kShelfZeroHz / rate));

  // H(w) = prod (1 - z_j w) / (1 - p_j w) = direct + sum r_k / (1 - p_k w), w = 1/z.
  PinkDesign d;
  d.poles = poles;
  d.direct = 1;
  for (size_t j = 0; j < poles.size(); ++j) d.direct *= zeros[j] / poles[j];
  for (long double pk : poles) {
    long double r = 1;
    for (size_t j = 0; j < poles.size(); ++j) {
      r *= 1 - zeros[j] / pk;
      if (poles[j] != pk) r /= 1 - poles[j] / pk;
    }
    d.residues.push_back(r);
  }

  // The level holds in the band: dividing by the root of the filter's mean power gain over the
  // band, (2 / rate) x the integral of |H|^2 over it, gives the output's power in the band that of
  // the input's over all frequencies, the mean square of a full-scale sine.
  const long double gain = 1 / std::sqrt(BandPower(poles, zeros, rate));
  d.direct *= gain;
  for (long double& r : d.residues) r *= gain;
  return d;
}

// The design of a rate, made once per process: its band integral evaluates thousands of extended
// cosines, a millisecond that every pink channel of a render (eight for channel identification in
// 7.1) would otherwise pay again for the same filter.
const PinkDesign& PinkDesignOf(int32_t rate) {
  static std::mutex mutex;
  static std::map<int32_t, PinkDesign> designs;
  std::lock_guard lock(mutex);
  auto found = designs.find(rate);
  if (found == designs.end()) found = designs.emplace(rate, DesignPink(rate)).first;
  return found->second;
}

// Frames of noise run through the filter before frame 0, so that the noise is steady from its
// first frame: a quarter of a second is over nine time constants of the lowest pole (6 Hz).
int64_t WarmUpFrames(int32_t rate) {
  return rate / 4;
}

constexpr int64_t kChunkFrames = 1024;

using Quad = double __attribute__((vector_size(4 * sizeof(double))));

// The filter's sections and output weight, and the sections' states, which it carries on.
struct PinkFilter {
  const double* pole;
  const double* residue;
  double* state;
  double direct;
};

// s = pole x s + addend rounded once, lane by lane: the state's update is one rounding, and its
// chain from one frame to the next is one fused operation long instead of a multiplication and an
// addition.
struct PortableFusedMultiplyAdd {
  [[gnu::always_inline]] static inline void Apply(Quad& s, const Quad& pole, const Quad& addend) {
    for (int k = 0; k < 4; ++k) s[k] = std::fma(pole[k], s[k], addend[k]);
  }
};

#if defined(__x86_64__)
// Not always_inline: that would inline it into Filter's generic body first, which may not use
// FMA; the AVX2 copy of the filter, flattened, takes it in.
struct X86FusedMultiplyAdd {
  [[gnu::target(SORVEL_TARGET_AVX2)]] static inline void Apply(Quad& s, const Quad& pole,
                                                               const Quad& addend) {
    s = Quad(_mm256_fmadd_pd(__m256d(pole), __m256d(s), __m256d(addend)));
  }
};
#endif

// The filter's sections four to a vector (the last group padded with sections of pole and
// residue 0, which stay 0), each state updated as s = fma(pole, s, residue x).
template <int kSections, class Fma>
struct QuadSections {
  static_assert(kSections % 4 == 0);
  static constexpr int kQuads = kSections / 4;
  Quad pole[kQuads], residue[kQuads], state[kQuads];

  explicit QuadSections(const PinkFilter& f) {
    std::memcpy(pole, f.pole, sizeof pole);
    std::memcpy(residue, f.residue, sizeof residue);
    std::memcpy(state, f.state, sizeof state);
  }
  void Store(const PinkFilter& f) const { std::memcpy(f.state, state, sizeof state); }
  // One frame: the states updated, and the groups' lane-wise sum, from the first group on.
  [[gnu::always_inline]] inline void Step(double x, Quad& sum) {
    for (int q = 0; q < kQuads; ++q) {
      Fma::Apply(state[q], pole[q], residue[q] * x);
      sum = q == 0 ? state[q] : sum + state[q];
    }
  }
};

// n frames of the filter. The output is direct x + ((l0 + l2) + (l1 + l3)), where lane l of the
// groups' sum adds the groups' lane l in their order from the first group. GCC's and clang's
// generic vectors do element by element the same arithmetic as scalar code (no contraction), so
// every width and instruction set gives the same bits.
template <class Sections>
[[gnu::always_inline]] inline void Filter(const PinkFilter& f, const double* white, int64_t n,
                                          double* out) {
  Sections sections(f);
  int64_t i = 0;
  // Two frames at a time, so that one vector finishes both frames' sums: frame i's in the low
  // lanes, frame i + 1's in the high ones, each lane adding as one frame alone would.
  for (; i + 1 < n; i += 2) {
    const double x0 = white[i], x1 = white[i + 1];
    Quad sum0, sum1;
    sections.Step(x0, sum0);
    sections.Step(x1, sum1);
    const Quad halves = __builtin_shufflevector(sum0, sum1, 0, 1, 4, 5) +
                        __builtin_shufflevector(sum0, sum1, 2, 3, 6, 7);
    out[i] = f.direct * x0 + (halves[0] + halves[1]);
    out[i + 1] = f.direct * x1 + (halves[2] + halves[3]);
  }
  for (; i < n; ++i) {
    Quad sum;
    sections.Step(white[i], sum);
    out[i] = f.direct * white[i] + ((sum[0] + sum[2]) + (sum[1] + sum[3]));
  }
  sections.Store(f);
}

#if defined(__x86_64__)
using Octet = double __attribute__((vector_size(8 * sizeof(double))));

// The sections on AVX-512: the first two groups of four share one vector, whose halves added are
// the first two groups' sum; a third group, if any, is added to that, as QuadSections adds it.
template <int kSections>
struct WideSections {
  static_assert(kSections == 8 || kSections == 12);
  static constexpr bool kThirdGroup = kSections == 12;
  Octet pole, residue, state;
  Quad pole3 = {}, residue3 = {}, state3 = {};

  [[gnu::target(SORVEL_TARGET_AVX512)]] explicit WideSections(const PinkFilter& f) {
    std::memcpy(&pole, f.pole, sizeof pole);
    std::memcpy(&residue, f.residue, sizeof residue);
    std::memcpy(&state, f.state, sizeof state);
    if constexpr (kThirdGroup) {
      std::memcpy(&pole3, f.pole + 8, sizeof pole3);
      std::memcpy(&residue3, f.residue + 8, sizeof residue3);
      std::memcpy(&state3, f.state + 8, sizeof state3);
    }
  }
  [[gnu::target(SORVEL_TARGET_AVX512)]] void Store(const PinkFilter& f) const {
    std::memcpy(f.state, &state, sizeof state);
    if constexpr (kThirdGroup) std::memcpy(f.state + 8, &state3, sizeof state3);
  }
  [[gnu::target(SORVEL_TARGET_AVX512)]] void Step(double x, Quad& sum) {
    state = Octet(_mm512_fmadd_pd(__m512d(pole), __m512d(state), __m512d(residue * x)));
    sum = __builtin_shufflevector(state, state, 0, 1, 2, 3) +
          __builtin_shufflevector(state, state, 4, 5, 6, 7);
    if constexpr (kThirdGroup) {
      state3 = Quad(_mm256_fmadd_pd(__m256d(pole3), __m256d(state3), __m256d(residue3 * x)));
      sum += state3;
    }
  }
};

#endif

// The sections on each vector unit: portable code on the baseline, FMA instructions on AVX2, and
// on AVX-512 one 8-wide vector for the first two groups.
template <int kSections, SimdLevel kLevel>
struct SectionsOn {
  using Type = QuadSections<kSections, PortableFusedMultiplyAdd>;
};
#if defined(__x86_64__)
template <int kSections>
struct SectionsOn<kSections, SimdLevel::kAvx2> {
  using Type = QuadSections<kSections, X86FusedMultiplyAdd>;
};
template <int kSections>
struct SectionsOn<kSections, SimdLevel::kAvx512> {
  using Type = WideSections<kSections>;
};
#endif

// The filter, compiled once per vector unit (RunAt), whose copies are flattened: the sections'
// steps, whose target attributes keep them out of the baseline's code, are inlined into them.
template <int kSections>
struct PinkFilterBody {
  template <SimdLevel kLevel>
  [[gnu::always_inline]] static inline void At(const PinkFilter& f, const double* white, int64_t n,
                                               double* out) {
    Filter<typename SectionsOn<kSections, kLevel>::Type>(f, white, n, out);
  }
};

}  // namespace

PinkNoise::PinkNoise(int32_t rate, uint64_t seed, int channel, SimdLevel simd)
    : simd_(simd), seed_(seed), channel_(channel) {
  const PinkDesign& design = PinkDesignOf(rate);
  for (size_t k = 0; k < design.poles.size() && k < kMaxSections; ++k) {
    pole_[k] = static_cast<double>(design.poles[k]);
    residue_[k] = static_cast<double>(design.residues[k]);
  }
  sections_ = static_cast<int>(design.poles.size());
  direct_ = static_cast<double>(design.direct);
  next_ = -WarmUpFrames(rate);
  std::vector<double> discard(kChunkFrames);
  while (next_ < 0) Next(std::min<int64_t>(-next_, kChunkFrames), discard.data());
}

void PinkNoise::Next(int64_t n, double* out) {
  const PinkFilter filter{pole_, residue_, state_, direct_};
  double white[kChunkFrames];
  while (n > 0) {
    const int64_t chunk = std::min(n, kChunkFrames);
    WhiteNoiseValues(seed_, channel_, next_, chunk, white, simd_);
    if (sections_ <= 8) {
      RunAt<PinkFilterBody<8>>(simd_, filter, white, chunk, out);
    } else {
      RunAt<PinkFilterBody<kMaxSections>>(simd_, filter, white, chunk, out);
    }
    next_ += chunk;
    out += chunk;
    n -= chunk;
  }
}

}  // namespace sorvel
