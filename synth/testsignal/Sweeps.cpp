// SPDX-License-Identifier: MIT
// Sine sweeps. The phase, in turns, of frame i (t = i / rate, T = frames / rate):
//   exponential  turns(t) = f1 L (e^(t/L) - 1), L = T / ln(f2 / f1)   (f1 = f2: f1 t)
//   linear       turns(t) = f1 t + (f2 - f1) t^2 / (2 T)
//   synchronized turns(t) = f1 L e^(t/L),        L = M / f1 with M = f1 L a whole number of cycles
// The synchronized sweep is the exponential one with L chosen so that f1 L is whole: the whole
// turns f1 L then drop out of the phase, so it is computed as f1 L (e^(t/L) - 1) by the same code,
// and a harmonic k of it is the sweep itself delayed by L ln k, in phase.
// and F = sin(2 pi turns). Frames are grouped on a fixed grid of anchors, multiples of a power of
// two B that depends only on the sweep. At an anchor a the phase and its rate of growth are
// computed in extended precision (the C library's expl, expm1l and logl) and the phase reduced to a
// fraction of a turn; frame a + k (0 <= k < B) adds a short double-precision expression in k to it
// and takes a double-precision sine polynomial of our own. Every frame is thus a function of its
// index alone (no recurrence, whatever the block sizes). The double part never carries more than
// the turns of B frames, so the error is set by the extended-precision anchors: against 50-digit
// arithmetic, 2e-12 turns (1e-11 in F) for an hour-long 20 Hz-20 kHz sweep at 192 kHz.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "synth/testsignal/SignalSources.h"

namespace sorvel {
namespace {

constexpr int64_t kMaxAnchorSpacing = 1024;

// |k x ln(f2 / f1) / frames| stays below this within an anchor's frames, so that expm1 of it
// converges to double precision within ten terms.
constexpr double kMaxExponentStep = 1.0 / 16;

// Adding and subtracting 1.5 x 2^52 rounds a double of magnitude below 2^51 to an integer, ties to
// even, in any rounding-free build (the target forbids contraction and fast-math).
constexpr double kRoundingMagic = 0x1.8p52;

constexpr double kTwoPiDouble = 6.283185307179586476925286766559;

// sin(2 pi turns) for |turns| < 2^50: the fraction of a turn, folded into [-1/4, 1/4] (exact
// subtractions), then the Taylor series of sin up to the 19th power, whose truncation at pi/2 is
// below 3e-16.
[[gnu::always_inline]] inline double SineOfTurns(double turns) {
  double r = turns - ((turns + kRoundingMagic) - kRoundingMagic);
  r = r > 0.25 ? 0.5 - r : r;
  r = r < -0.25 ? -0.5 - r : r;
  const double y = kTwoPiDouble * r;
  const double y2 = y * y;
  double p = 1.0 / 121645100408832000.0;  // 1 / 19!
  p = p * y2 - 1.0 / 355687428096000.0;   // 17!
  p = p * y2 + 1.0 / 1307674368000.0;     // 15!
  p = p * y2 - 1.0 / 6227020800.0;        // 13!
  p = p * y2 + 1.0 / 39916800.0;          // 11!
  p = p * y2 - 1.0 / 362880.0;            // 9!
  p = p * y2 + 1.0 / 5040.0;              // 7!
  p = p * y2 - 1.0 / 120.0;               // 5!
  p = p * y2 + 1.0 / 6.0;                 // 3!
  p = p * y2;
  const double s = y - y * p;
  return s > 1 ? 1 : (s < -1 ? -1 : s);
}

// e^x - 1 for |x| <= kMaxExponentStep: ten Taylor terms in Horner form (the eleventh is below
// 2^-40 / 11! of x, far under one double step).
[[gnu::always_inline]] inline double SmallExpm1(double x) {
  double p = 1.0 / 3628800;  // 1 / 10!
  p = p * x + 1.0 / 362880;  // 9!
  p = p * x + 1.0 / 40320;   // 8!
  p = p * x + 1.0 / 5040;    // 7!
  p = p * x + 1.0 / 720;     // 6!
  p = p * x + 1.0 / 120;     // 5!
  p = p * x + 1.0 / 24;      // 4!
  p = p * x + 1.0 / 6;       // 3!
  p = p * x + 0.5;           // 2!
  p = p * x + 1.0;
  return p * x;
}

struct Anchor {
  double turns;  // the phase at the anchor, reduced to [0, 1)
  double scale;  // exponential: f(a) L in turns; linear: f(a) / rate in turns per frame
};

long double FractionOfTurn(long double turns) {
  return turns - std::floor(turns);
}

class ExpSweep {
 public:
  ExpSweep(double f1, double f2, int32_t rate, int64_t frames)
      : logRatio_(std::log(static_cast<long double>(f2) / f1)),
        frames_(static_cast<long double>(frames)),
        turnsScale_(f1 * frames_ / (static_cast<long double>(rate) * logRatio_)),
        exponentStep_(static_cast<double>(logRatio_ / frames_)) {
    NarrowSpacing();
  }
  // The synchronized sweep of M = f1 L cycles from f1: the exponent of frame a is a f1 / (M rate).
  ExpSweep(int64_t cycles, double f1, int32_t rate)
      : logRatio_(f1),
        frames_(static_cast<long double>(cycles) * rate),
        turnsScale_(static_cast<long double>(cycles)),
        exponentStep_(static_cast<double>(logRatio_ / frames_)) {
    NarrowSpacing();
  }
  int64_t Spacing() const { return spacing_; }
  Anchor At(int64_t a) const {
    const long double x = static_cast<long double>(a) * logRatio_ / frames_;
    return {static_cast<double>(FractionOfTurn(turnsScale_ * std::expm1(x))),
            static_cast<double>(turnsScale_ * std::exp(x))};
  }
  // The turns frame a + k adds to the anchor's phase.
  double Offset(const Anchor& anchor, int32_t k) const {
    return anchor.scale * SmallExpm1(static_cast<double>(k) * exponentStep_);
  }

 private:
  void NarrowSpacing() {
    while (spacing_ > 1 && spacing_ * std::fabs(exponentStep_) > kMaxExponentStep) spacing_ /= 2;
  }

  // The exponent of frame a is a x logRatio_ / frames_ (for the synchronized sweep f1 and M rate).
  long double logRatio_;
  long double frames_;
  long double turnsScale_;  // f1 L in turns
  double exponentStep_;     // ln(f2 / f1) / frames: the exponent's growth per frame
  int64_t spacing_ = kMaxAnchorSpacing;
};

class LinearSweep {
 public:
  LinearSweep(double f1, double f2, int32_t rate, int64_t frames)
      : start_(static_cast<long double>(f1) / rate),
        slope_(static_cast<long double>(f2 - static_cast<long double>(f1)) /
               (2.0L * frames * rate)),
        slopeDouble_(static_cast<double>(slope_)) {}
  int64_t Spacing() const { return kMaxAnchorSpacing; }
  Anchor At(int64_t a) const {
    const long double la = static_cast<long double>(a);
    return {static_cast<double>(FractionOfTurn(la * (start_ + slope_ * la))),
            static_cast<double>(start_ + 2 * slope_ * la)};
  }
  double Offset(const Anchor& anchor, int32_t k) const {
    const double dk = static_cast<double>(k);
    return dk * (anchor.scale + slopeDouble_ * dk);
  }

 private:
  long double start_;  // f1 / rate: turns per frame at frame 0
  long double slope_;  // (f2 - f1) / (2 frames rate): the turns' second-order growth per frame^2
  double slopeDouble_;
};

// The frame loop, compiled once per vector unit (RunAt). The arithmetic is the same element by
// element on each (no contraction into fused multiply-adds), so every copy gives the same bits; the
// tests compare them.
template <class Sweep>
[[gnu::always_inline]] inline void Render(const Sweep& sweep, int64_t first, int64_t n,
                                          double* out) {
  const int64_t spacing = sweep.Spacing();
  int64_t i = first;
  const int64_t end = first + n;
  while (i < end) {
    const int64_t a = i / spacing * spacing;
    const int32_t from = static_cast<int32_t>(i - a);
    const int32_t to = static_cast<int32_t>(std::min(end, a + spacing) - a);
    const Anchor anchor = sweep.At(a);
    for (int32_t k = from; k < to; ++k) {
      out[k - from] = SineOfTurns(anchor.turns + sweep.Offset(anchor, k));
    }
    out += to - from;
    i = a + to;
  }
}

}  // namespace

void SweepValues(const ChannelSignal& signal, int32_t rate, int64_t frames, int64_t first,
                 int64_t n, double* out, SimdLevel simd) {
  if (n <= 0) return;
  const double f1 = signal.freq;
  const double f2 = signal.endFreq;
  if (signal.kind == SignalKind::kSyncSweep) {
    RunAt<Render<ExpSweep>>(simd, ExpSweep(signal.syncCycles, f1, rate), first, n, out);
  } else if (signal.kind == SignalKind::kExpSweep && f1 != f2) {
    RunAt<Render<ExpSweep>>(simd, ExpSweep(f1, f2, rate, frames), first, n, out);
  } else {
    // A linear sweep, or an exponential one from f to f, whose limit is the steady tone f.
    const double end = signal.kind == SignalKind::kExpSweep ? f1 : f2;
    RunAt<Render<LinearSweep>>(simd, LinearSweep(f1, end, rate, frames), first, n, out);
  }
}

// The phase's growth is monotone over a sweep, so the first and the last frame bound every other:
// where both have a value, each frame between them does too.
bool SweepIsComputable(const ChannelSignal& signal, int32_t rate, int64_t frames) {
  double ends[2] = {};
  SweepValues(signal, rate, frames, 0, 1, &ends[0], SimdLevel::kSse2);
  SweepValues(signal, rate, frames, std::max<int64_t>(frames - 1, 0), 1, &ends[1],
              SimdLevel::kSse2);
  return std::isfinite(ends[0]) && std::isfinite(ends[1]);
}

}  // namespace sorvel
