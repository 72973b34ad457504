#pragma once
// The vector kernels of the fast build. Each computes a block of one channel's samples in double
// precision together with a proven bound on how far its value can lie from the extended-precision
// value of the reference build; a sample whose rounding that bound cannot settle is left for the
// reference arithmetic. The derivation of the bounds is in FastKernels.cpp.

#include <cstdint>
#include <optional>

#include "ReferenceRender.h"
#include "WaveKind.h"

namespace sorvel {

// Instruction sets the kernels are compiled for; the processor picks one at run time.
enum class SimdLevel { kSse2, kAvx2, kAvx512 };

// The widest level this processor (and its operating system) supports.
SimdLevel BestSimdLevel();
bool SimdLevelSupported(SimdLevel level);
const char* SimdLevelName(SimdLevel level);

// A sample the kernel leaves undecided; the caller evaluates it with ReferenceSample.
inline constexpr int32_t kNeedsReference = INT32_MIN;

// One channel prepared for the kernels.
class ChannelKernel {
 public:
  // The kernel of a channel of `count` frames, or nullopt when the bounds below are not
  // established for its values (non-finite phase steps, huge levels, over 2^21 frames): such a
  // channel is built by the reference arithmetic throughout. Every finite phase step, of any
  // magnitude or sign, has a kernel.
  static std::optional<ChannelKernel> Prepare(const ChannelTone& tone, int bytesPerSample,
                                              int32_t count);

  // Samples of frames first .. first + n - 1 (first >= 0, n >= 0) into out[0 .. n - 1]: the
  // sample ReferenceSample would give, or kNeedsReference. Returns how many are kNeedsReference.
  int32_t Fill(SimdLevel level, int32_t first, int32_t n, int32_t* out) const;

  // What Fill decides from, for tests of the error bound: the unrounded values of the same frames
  // (NaN where Fill defers for the phase alone). Returns the margin: every value Fill decides lies
  // within it of ReferenceValue.
  double Values(SimdLevel level, int32_t first, int32_t n, double* values) const;

  struct Params {
    int32_t wave;
    double step;               // the phase step, radians per frame
    double stepHigh, stepLow;  // phase step = stepHigh + stepLow, each exact times any frame index
    bool rotationAllowed;      // whether stepHigh and stepLow keep their products exact
    // The phase step as |step| = (unitsHigh 2^26 + unitsLow) 2^e with both parts integers, and in
    // turns (fractions of 2 pi, modulo one turn) split into three parts of 26, 26 and 53 bits:
    // step / 2 pi as stepTurns, sign(step) 2^e / 2 pi as unitTurns.
    double unitsHigh, unitsLow;
    double stepTurns[3];
    double unitTurns[3];
    double amp;  // linear amplitude
    int32_t bytesPerSample;
    double harm[kHarmonicCount];
    double offset;                        // 1 for 8-bit samples (F + 1), else 0
    double scale;                         // 127 A or 32767 A, rounded to a double
    double lowest, highest;               // sample range
    double sumOfWeights;                  // sum of |w_k|
    double sumOfSignedWeights;            // sum of w_k
    int32_t rectangleLow, rectangleHigh;  // the samples of Rec = -1 and Rec = +1
  };

 private:
  explicit ChannelKernel(const Params& params) : params_(params) {}
  Params params_;
};

}  // namespace sorvel
