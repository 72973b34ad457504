// SPDX-License-Identifier: MIT
#include "synth/testsignal/SignalRenderer.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "io/SampleBytes.h"
#include "io/WaveHeader.h"
#include "runtime/Simd.h"
#include "runtime/WorkerPool.h"
#include "synth/detail/KernelBounds.h"
#include "synth/testsignal/SignalSources.h"
#include "synth/testsignal/detail/FarFrameSine.h"
#include "synth/testsignal/detail/SampleRule.h"
#include "synth/windowtone/FastKernels.h"

namespace sorvel {
namespace {

// Frames one thread renders at a time: large enough that claiming a chunk costs nothing, small
// enough that a chunk's values stay in the first-level cache and both cores finish together.
constexpr int32_t kChunkFrames = 4096;

// Frames of pink noise generated at a time when frames are skipped.
constexpr int64_t kSkipFrames = 65536;

void CheckFormat(const StreamFormat& format) {
  if (DataBytes(format) == 0 && format.frames != 0) {
    throw std::invalid_argument("SignalRenderer: no file has this format");
  }
  if (format.channels != 1 && format.channels != 2) {
    throw std::invalid_argument("SignalRenderer: channels must be 1 or 2");
  }
}

// (y + M) - M is y rounded to the nearest integer, ties to even, for |y| < 2^51.
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 x 2^52

inline double RoundToInteger(double y) {
  return (y + kRoundMagic) - kRoundMagic;
}

// The integer sample of a value that lies within `margin` of the extended value the reference
// rounds (|value| < 2^50), or kUndecidedSample when a half-integer lies within the margin: then
// the two may round apart, and the reference decides. Values of 2^50 and beyond (levels far above
// full scale) are left to it too, as RoundToInteger stops being exact.
inline int32_t DecideInteger(double value, double margin, double lowest, double highest) {
  const double nearest = RoundToInteger(value);
  const double tieDistance = 0.5 - std::fabs(value - nearest);
  const double sample = std::min(std::max(nearest, lowest), highest);
  const bool decided = tieDistance > margin && std::fabs(value) < 0x1p50;
  return static_cast<int32_t>(decided ? sample : double{kUndecidedSample});
}

// The bits of the binary32 sample of a value within `margin` of the extended value the reference
// rounds, or kUndecidedSample. f = fl32(value) is decided when |value| -+ margin lie strictly
// between the midpoints from |f| to its neighbours in magnitude (the floats whose bits are one
// less and one more; each midpoint exact in a double, the upper one infinite past the largest
// float): every value in between, the reference's among them, rounds to f. The differences are
// compared as rounded, which is monotone: a rounded difference above the margin (a double) means
// an exact one above it too. A sample of 0 is left to the reference, which alone knows the sign
// of a zero, and so is a value that is not a number. Full scale is kept as for the integers, by
// clamping after the rounding.
inline int32_t DecideFloat(double value, double margin) {
  const float f = static_cast<float>(value);
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  const uint32_t magnitudeBits = bits & 0x7FFFFFFF;
  const double magnitude = std::fabs(value), stored = std::fabs(double{f});
  const double inner = 0.5 * (stored + double{std::bit_cast<float>(magnitudeBits - 1)});
  const double outer = 0.5 * (stored + double{std::bit_cast<float>(magnitudeBits + 1)});
  const bool decided =
      magnitudeBits != 0 && magnitude - inner > margin && outer - magnitude > margin;
  const int32_t clamped = std::bit_cast<int32_t>(std::clamp(f, -1.0f, 1.0f));
  return decided ? clamped : kUndecidedSample;
}

// W: the sum of the absolute harmonic weights of a sine, 1 for every other signal (whose values
// lie in [-1, 1]).
double WeightSum(const ChannelPlan& plan) {
  if (plan.signal().kind != SignalKind::kTone || plan.signal().wave != wkSin) return 1;
  double sum = 0;
  for (double w : plan.signal().harm) sum += std::fabs(w);
  return sum;
}

// Rescaling the kernels' values. The kernels compute a tone at the scale of a unit K (127 for the
// 8-bit rule, else 32767): v within m_K (the margin Values returns) of the reference value
// V_K = S x fl64(K A), S the reference's extended sum (of the offset waves for 8-bit), which does
// not depend on the unit. The reference value at the encoding's unit C (8388607, 2147483647, or 1
// for float) is V_C = S x fl64(C A): with each fl64 within 2^-64 relative,
// |V_C - R V_K| <= |S| C A 4.01 x 2^-64 for R = C / K. The rescaled w = fl53(v x fl53(R)) lies
// within u (2 + u) |v| R of v R (u = 2^-53), and |v| R <= |S| C A (1 + 2^-62) + R m_K, so
//     |w - V_C| <= R m_K (1 + 2.01u) + |S| C A (2.01u + 2^-62) <= R m_K (1 + 2^-51) + C A W 2^-51.4
// since |S| <= 1.01 W (W = the sum of |w_k| for the sine, 1 for the shaped waves, whose values
// exceed 1 by a few units of 2^-60 at most). The margin R m_K + C A W 2^-50, widened by
// kMarginSlack over its own few roundings, covers it: a value further than that from every
// half-integer (integers) or from both binary32 rounding midpoints (float) rounds as V_C does.
// For 8- and 16-bit C = K: w = v exactly, within m_K, and the wider margin holds all the same.
//
// Dither adds d (|d| < 1, a double) before rounding: the reference rounds V_C + d once to 64
// bits, the fast path w + d once to 53, so the margin widens by u |w + d| + 2^-64 |V_C + d|
// <= 2^-52 (B + 2) for B >= |w|, |V_C|: B = 2 C A (W + 1) bounds every value, the 8-bit offset
// included.
struct Rescaling {
  double ratio = 1;     // fl53(C / K)
  double absolute = 0;  // C A W 2^-50, plus the dither's widening
};

// The dither's widening of a margin (see above); 0 without dither.
double DitherWidening(const ChannelPlan& plan) {
  if (!plan.dither()) return 0;
  const double unit = static_cast<double>(plan.rule().scale.unit);
  return 0x1p-52 * (2 * unit * std::fabs(plan.tone().amp) * (WeightSum(plan) + 1) + 2);
}

Rescaling RescalingOf(const ChannelPlan& plan, double kernelUnit) {
  const double unit = static_cast<double>(plan.rule().scale.unit);
  Rescaling r;
  r.ratio = unit / kernelUnit;
  r.absolute = unit * std::fabs(plan.tone().amp) * WeightSum(plan) * 0x1p-50 + DitherWidening(plan);
  return r;
}

// The margin of a rescaled block from the kernel's margin.
inline double RescaledMargin(double kernelMargin, const Rescaling& r) {
  return (kernelMargin * r.ratio + r.absolute) * kMarginSlack;
}

// Sweeps and noise. The reference value is V = fl64(fl64(F + o) x fl64(C A)) (o = 1 for 8-bit, else
// 0), the fast one w = fl53(fl53(F + o) x fl53(C A)): three roundings of 2^-53 and three of 2^-64,
// all relative to |F + o| C A, so |w - V| <= |F + o| C A 2^-51.3 <= |w| 2^-51.2. Where w is so
// small that it is subnormal (a double's absolute rounding, 2^-1075, exceeds the relative one) the
// absolute term 2^-1000 covers it. So each sample's margin is |w| 2^-50 + 2^-1000, plus the
// dither's widening u |w + d| + 2^-64 |V + d| <= 2^-52 (|w| + 2).
inline double SourceMargin(double w, bool dither) {
  const double magnitude = std::fabs(w);
  return magnitude * 0x1p-50 + 0x1p-1000 + (dither ? (magnitude + 2) * 0x1p-52 : 0.0);
}

// One channel's fast path.
struct FastChannel {
  std::optional<ChannelKernel> kernel;  // tones within the kernels' limits
  bool fill = false;                    // 8- or 16-bit without dither: Fill decides every sample
  Rescaling rescaling;                  // Values' rescaling otherwise
  double scale = 0;                     // sweeps and noise: fl53(C A)
  double offset = 0;                    // 1 for 8-bit
  std::optional<FarFrameSine> far;      // sines, for frames from kMaxKernelFrames on
  double farMargin = 0;                 // its margin, widened for the dither
};

// The integer samples of a sweep or noise channel without dither, from its values F: the value
// (F + offset) x scale and its margin as SourceMargin gives it.
[[gnu::always_inline]] inline void SourceIntegers(const double* source, int32_t n, double offset,
                                                  double scale, double lowest, double highest,
                                                  int32_t* samples) {
  for (int32_t j = 0; j < n; ++j) {
    const double value = (source[j] + offset) * scale;
    samples[j] = DecideInteger(value, SourceMargin(value, false), lowest, highest);
  }
}

// The integer samples of a tone channel without dither from its values times ratio, each within
// margin of the reference's.
[[gnu::always_inline]] inline void ScaledIntegers(const double* values, int32_t n, double ratio,
                                                  double margin, double lowest, double highest,
                                                  int32_t* samples) {
  for (int32_t j = 0; j < n; ++j) {
    samples[j] = DecideInteger(values[j] * ratio, margin, lowest, highest);
  }
}

// Whether any of n samples is left to the reference. Few ever are: one pass without a branch per
// sample spares most chunks the loop that finds and settles them.
bool AnyUndecided(const int32_t* samples, int32_t n) {
  int32_t found = 0;
  for (int32_t j = 0; j < n; ++j) found |= static_cast<int32_t>(samples[j] == kUndecidedSample);
  return found != 0;
}

bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Whether channel 1 of a stereo test signal stores the same samples as channel 0: the same tone or
// sweep to the bit (a sign of zero included), without dither, which differs by channel, and not
// noise, whose streams do. Fades and the encoding are the test signal's, the same for both.
bool RightCopiesLeft(const TestSignal& testSignal) {
  const ChannelSignal& l = testSignal.channel[0];
  const ChannelSignal& r = testSignal.channel[1];
  const bool sameHarmonics = std::equal(std::begin(l.harm), std::end(l.harm), std::begin(r.harm),
                                        std::end(r.harm), SameBits);
  const bool deterministic = l.kind == SignalKind::kTone || l.kind == SignalKind::kExpSweep ||
                             l.kind == SignalKind::kLinearSweep;
  return testSignal.format.channels == 2 && !testSignal.tpdfDither && deterministic &&
         l.kind == r.kind && l.wave == r.wave && SameBits(l.freq, r.freq) &&
         SameBits(l.endFreq, r.endFreq) && SameBits(l.amp, r.amp) && sameHarmonics;
}

// F of one frame, or of consecutive frames, of a sweep or white noise, which any block computes on
// its own.
void IndependentSourceValues(const ChannelPlan& plan, int64_t first, int64_t n, double* out) {
  if (plan.signal().kind == SignalKind::kWhiteNoise) {
    WhiteNoiseValues(plan.seed(), plan.channel(), first, n, out);
  } else {
    SweepValues(plan.signal(), plan.rate(), plan.frames(), first, n, out);
  }
}

}  // namespace

struct SignalRenderer::Impl {
  explicit Impl(const TestSignal& s, const SignalRenderOptions& options)
      : testSignal(s), pool(ThreadCount(options.threads)) {
    CheckFormat(testSignal.format);
    simd = UsableSimdLevel(options.simd.value_or(BestSimdLevel()));
    channels = testSignal.format.channels;
    copyLeft = RightCopiesLeft(testSignal);
    const int64_t segment =
        std::min(std::max<int64_t>(testSignal.format.frames, 1), kSegmentFrames);
    for (int c = 0; c < channels; ++c) {
      plans[c].emplace(testSignal, c);
      PrepareFast(c);
      if (testSignal.channel[c].kind == SignalKind::kPinkNoise) {
        pink[c].emplace(testSignal.format.rate, testSignal.seed, c, simd);
        // Left uninitialised: every value is written before it is read, and zeroing megabytes
        // that are overwritten at once costs a short render more than its pink noise does.
        pinkValues[c].reset(new double[static_cast<size_t>(segment)]);
      }
    }
    rule = RuleOf(testSignal.format.encoding);
  }

  void PrepareFast(int c) {
    const ChannelPlan& plan = *plans[c];
    FastChannel& f = fast[c];
    const EncodingRule& r = plan.rule();
    if (plan.signal().kind != SignalKind::kTone) {
      f.scale = static_cast<double>(r.scale.unit * plan.tone().amp);
      f.offset = r.scale.offset ? 1 : 0;
      return;
    }
    const int kernelBytes = r.bytes == 1 ? 1 : 2;
    const int32_t count = static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(testSignal.format.frames, 0), kMaxKernelFrames));
    f.kernel = ChannelKernel::Prepare(plan.tone(), kernelBytes, count);
    f.fill = r.bytes <= 2 && !plan.dither();
    f.rescaling = RescalingOf(plan, kernelBytes == 1 ? 127.0 : 32767.0);
    if (testSignal.format.frames > kMaxKernelFrames) {
      f.far = FarFrameSine::Prepare(plan.tone(), r.scale);
      if (f.far) f.farMargin = f.far->Margin() + DitherWidening(plan);
    }
  }

  // Samples of a tone channel from the kernels, and beyond their reach from FarFrameSine;
  // kUndecidedSample where they cannot settle one.
  void ToneSamples(int c, int64_t first, int32_t n, int32_t* samples) const {
    const FastChannel& f = fast[c];
    const int32_t kernelFrames =
        f.kernel ? static_cast<int32_t>(std::clamp<int64_t>(kMaxKernelFrames - first, 0, n)) : 0;
    double values[kChunkFrames];
    if (kernelFrames > 0) {
      const int32_t at = static_cast<int32_t>(first);
      if (f.fill) {
        f.kernel->Fill(simd, at, kernelFrames, samples);
      } else {
        const double margin =
            RescaledMargin(f.kernel->Values(simd, at, kernelFrames, values), f.rescaling);
        DecideValues(c, first, kernelFrames, values, f.rescaling.ratio, margin, samples);
      }
    }
    const int32_t far = n - kernelFrames;
    if (far == 0) return;
    if (!f.far) {
      std::fill(samples + kernelFrames, samples + n, kUndecidedSample);
      return;
    }
    f.far->Values(first + kernelFrames, far, values, simd);
    DecideValues(c, first + kernelFrames, far, values, 1.0, f.farMargin, samples + kernelFrames);
  }

  // Samples of frames first .. first + n - 1 of a tone channel from their values times ratio,
  // each within margin of the reference's value (the dither's widening included for dithered
  // channels); kUndecidedSample where that cannot settle the sample.
  void DecideValues(int c, int64_t first, int32_t n, double* values, double ratio, double margin,
                    int32_t* samples) const {
    const ChannelPlan& plan = *plans[c];
    if (plan.rule().isFloat) {
      for (int32_t j = 0; j < n; ++j) samples[j] = DecideFloat(values[j] * ratio, margin);
      return;
    }
    const double lowest = plan.rule().lowest, highest = plan.rule().highest;
    if (!plan.dither()) {
      return RunAt<ScaledIntegers>(simd, values, n, ratio, margin, lowest, highest, samples);
    }
    AddDither(plan, first, n, values, ratio);
    for (int32_t j = 0; j < n; ++j) samples[j] = DecideInteger(values[j], margin, lowest, highest);
  }

  // values[j] = values[j] x ratio + the dither of frame first + j, in double.
  static void AddDither(const ChannelPlan& plan, int64_t first, int32_t n, double* values,
                        double ratio) {
    for (int32_t j = 0; j < n; ++j) {
      values[j] = values[j] * ratio + TpdfDither(plan.seed(), plan.channel(), first + j);
    }
  }

  // Samples of a sweep or noise channel whose F are given.
  void SourceSamples(int c, int64_t first, int32_t n, const double* source,
                     int32_t* samples) const {
    const FastChannel& f = fast[c];
    const ChannelPlan& plan = *plans[c];
    const double lowest = plan.rule().lowest, highest = plan.rule().highest;
    if (!plan.rule().isFloat && !plan.dither()) {
      return RunAt<SourceIntegers>(simd, source, n, f.offset, f.scale, lowest, highest, samples);
    }
    double values[kChunkFrames];
    for (int32_t j = 0; j < n; ++j) values[j] = (source[j] + f.offset) * f.scale;
    if (plan.rule().isFloat) {
      for (int32_t j = 0; j < n; ++j) {
        samples[j] = DecideFloat(values[j], SourceMargin(values[j], false));
      }
      return;
    }
    // Dithered integers.
    double margins[kChunkFrames];
    for (int32_t j = 0; j < n; ++j) margins[j] = SourceMargin(values[j], true);
    AddDither(plan, first, n, values, 1.0);
    for (int32_t j = 0; j < n; ++j) {
      samples[j] = DecideInteger(values[j], margins[j], lowest, highest);
    }
  }

  // Frames first .. first + n - 1 (n <= kChunkFrames) into out; pinkAt is where the chunk's pink
  // noise starts in the segment's pink values.
  void RenderChunk(int64_t first, int32_t n, int64_t pinkAt, uint8_t* out) {
    int32_t samples[2][kChunkFrames];
    double source[kChunkFrames];
    int64_t reference = 0;
    for (int c = 0; c < channels; ++c) {
      if (c == 1 && copyLeft) {
        std::memcpy(samples[1], samples[0], sizeof(int32_t) * static_cast<size_t>(n));
        reference *= 2;
        break;
      }
      const ChannelPlan& plan = *plans[c];
      const double* f = nullptr;
      switch (plan.signal().kind) {
        case SignalKind::kTone:
          ToneSamples(c, first, n, samples[c]);
          break;
        case SignalKind::kPinkNoise:
          f = pinkValues[c].get() + pinkAt;
          SourceSamples(c, first, n, f, samples[c]);
          break;
        default:
          IndependentSourceValues(plan, first, n, source);
          f = source;
          SourceSamples(c, first, n, f, samples[c]);
          break;
      }
      // The fades lie at the ends: a chunk meets one only where its first or last frame does.
      const bool fading = plan.InFade(first) || plan.InFade(first + n - 1);
      if (!fading && !AnyUndecided(samples[c], n)) continue;
      for (int32_t j = 0; j < n; ++j) {
        if (samples[c][j] != kUndecidedSample && !(fading && plan.InFade(first + j))) continue;
        samples[c][j] = plan.QuickSample(first + j, f ? f[j] : 0.0);
        ++reference;
      }
    }
    PackSamples(rule.bytes, samples[0], samples[1], channels, n, out);
    referenceSamples += reference;
  }

  // Renders `frames` frames from frame `done` into out, in segments whose pink noise is made
  // first, in order, and whose chunks are then rendered on every thread.
  void Render(int64_t frames, uint8_t* out) {
    const size_t frameSize = FrameSize();
    while (frames > 0) {
      const int64_t segment = std::min(frames, kSegmentFrames);
      MakePink(segment);
      const int64_t first = done;
      const int64_t chunks = (segment + kChunkFrames - 1) / kChunkFrames;
      std::atomic<int64_t> next{0};
      const auto work = [&](int) {
        for (int64_t k; (k = next.fetch_add(1)) < chunks;) {
          const int64_t at = k * kChunkFrames;
          const int32_t n = static_cast<int32_t>(std::min<int64_t>(kChunkFrames, segment - at));
          RenderChunk(first + at, n, at, out + static_cast<size_t>(at) * frameSize);
        }
      };
      if (chunks == 1) {
        work(0);
      } else {
        pool.Run(work);
      }
      done += segment;
      frames -= segment;
      out += static_cast<size_t>(segment) * frameSize;
    }
  }

  // The pink noise of the next `frames` frames (<= kSegmentFrames), each channel's on a thread of
  // its own: the filter is sequential within a channel, but the channels are independent.
  void MakePink(int64_t frames) {
    const auto make = [&](int c) { pink[c]->Next(frames, pinkValues[c].get()); };
    if (channels == 2 && pink[0] && pink[1] && pool.Size() > 1) {
      pool.Run([&](int t) {
        if (t < 2) make(t);
      });
      return;
    }
    for (int c = 0; c < channels; ++c) {
      if (pink[c]) make(c);
    }
  }

  size_t FrameSize() const { return static_cast<size_t>(channels) * rule.bytes; }

  // Frames whose pink noise is made before their samples: small enough that the pink values stay
  // in the second-level cache between being made and being read, and that their memory, faulted
  // in once and then reused, costs few page faults (a 10 s render's pink noise took a fifth less
  // time than with segments of 2^18 frames).
  static constexpr int64_t kSegmentFrames = 1 << 15;

  TestSignal testSignal;
  WorkerPool pool;
  SimdLevel simd = SimdLevel::kSse2;
  int channels = 1;
  bool copyLeft = false;  // channel 1's samples are channel 0's
  EncodingRule rule;
  std::optional<ChannelPlan> plans[2];
  FastChannel fast[2];
  std::optional<PinkNoise> pink[2];
  std::unique_ptr<double[]> pinkValues[2];  // kSegmentFrames at most
  int64_t done = 0;
  std::atomic<int64_t> referenceSamples{0};
};

SignalRenderer::SignalRenderer(const TestSignal& testSignal, const SignalRenderOptions& options)
    : impl_(std::make_unique<Impl>(testSignal, options)) {}

SignalRenderer::~SignalRenderer() = default;

void SignalRenderer::Next(int64_t frames, std::span<uint8_t> out) {
  Impl& m = *impl_;
  if (frames < 0 || frames > m.testSignal.format.frames - m.done) {
    throw std::out_of_range("SignalRenderer::Next: more frames than remain");
  }
  if (out.size() / m.FrameSize() < static_cast<uint64_t>(frames)) {
    throw std::out_of_range("SignalRenderer::Next: the output holds fewer frames");
  }
  m.Render(frames, out.data());
}

void SignalRenderer::SkipTo(int64_t frame) {
  Impl& m = *impl_;
  if (frame < m.done || frame > m.testSignal.format.frames) {
    throw std::out_of_range("SignalRenderer::SkipTo: not a frame ahead");
  }
  std::vector<double> discarded;
  for (int c = 0; c < m.channels; ++c) {
    if (!m.pink[c]) continue;
    discarded.resize(static_cast<size_t>(std::min(frame - m.done, kSkipFrames)));
    for (int64_t left = frame - m.done; left > 0; left -= kSkipFrames) {
      m.pink[c]->Next(std::min(left, kSkipFrames), discarded.data());
    }
  }
  m.done = frame;
}

int64_t SignalRenderer::FramesDone() const {
  return impl_->done;
}

size_t SignalRenderer::FrameSize() const {
  return impl_->FrameSize();
}

int64_t SignalRenderer::ReferenceSamples() const {
  return impl_->referenceSamples.load();
}

std::vector<uint8_t> RenderSignalReference(const TestSignal& testSignal) {
  return RenderSignalReference(testSignal, 0, testSignal.format.frames);
}

std::vector<uint8_t> RenderSignalReference(const TestSignal& testSignal, int64_t first,
                                           int64_t frames) {
  CheckFormat(testSignal.format);
  if (first < 0 || frames < 0 || frames > testSignal.format.frames - first) {
    throw std::out_of_range("RenderSignalReference: frames outside the stream");
  }
  const int channels = testSignal.format.channels;
  std::optional<ChannelPlan> plans[2];
  std::optional<PinkNoise> pink[2];
  for (int c = 0; c < channels; ++c) {
    plans[c].emplace(testSignal, c);
    if (testSignal.channel[c].kind == SignalKind::kPinkNoise) {
      pink[c].emplace(testSignal.format.rate, testSignal.seed, c, SimdLevel::kSse2);
      double discarded;
      for (int64_t i = 0; i < first; ++i) pink[c]->Next(1, &discarded);
    }
  }
  const int bytes = BytesPerSample(testSignal.format.encoding);
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(frames) * channels * bytes);
  for (int64_t i = first; i < first + frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const ChannelPlan& plan = *plans[c];
      double f = 0;
      switch (plan.signal().kind) {
        case SignalKind::kTone:
          break;
        case SignalKind::kPinkNoise:
          pink[c]->Next(1, &f);
          break;
        default:
          IndependentSourceValues(plan, i, 1, &f);
          break;
      }
      const uint32_t sample = static_cast<uint32_t>(plan.Sample(i, f));
      for (int b = 0; b < bytes; ++b) data.push_back(static_cast<uint8_t>(sample >> (8 * b)));
    }
  }
  return data;
}

}  // namespace sorvel
