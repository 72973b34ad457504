// SPDX-License-Identifier: MIT
#pragma once
// Renders a TestSignal block by block into the bytes of a WAV file's data, so that a file of any
// length is written with bounded memory. Blocks use every core.
//
// The fast path computes values in double precision with a proven margin from the reference's:
// the vector kernels for tones up to kMaxKernelFrames (FastKernels.h); beyond, each harmonic of a
// sine reduced exactly (FarFrameSine.h) and the shaped waves on the reference's own phase
// (FarFrameShaped.h); sweeps and noise encoded in double. A sample the margin cannot
// settle, and every sample inside a fade, is evaluated by the reference arithmetic, so the bytes
// are those of RenderSignalReference.
//
// How a sample is made, in this order, each step in extended precision:
//   1. the signal's value at the encoding's scale: tones by the reference arithmetic of
//      ScaledReferenceValue (m = k x i as an int64); sweeps and noise give F per frame, encoded
//      as ScaledShapedValue does (F, + 1 for 8-bit, times unit x amp);
//   2. inside a fade, rest + (value - rest) x FadeGain for the window's 8-bit tones, whose rest is
//      the tone's own (unit x amp x the sum of the harmonic weights for sines, unit x amp
//      otherwise), and value x FadeGain for everything else, which rests at 0;
//   3. with TPDF dither (integer encodings only), + TpdfDither in LSB;
//   4. integer encodings: rounded to the nearest integer, ties to even, then kept within
//      -(2^(b-1) - 1) .. 2^(b-1) - 1 (8-bit: 0..254 for tones at 22050 or 44100 Hz, as the
//      window stores them; every other 8-bit channel has no offset in step 1 and is kept within
//      -128 .. 127, then stored plus 128, so that it sits on the unsigned midpoint); float: rounded
//      once to binary32, then kept within -1 .. 1 (noise passes full scale; a value that is not a
//      number, which finite settings never give, is stored as 0).
// Samples are stored little-endian, channels interleaved; 8-bit unsigned, the others signed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "runtime/Simd.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

struct SignalRenderOptions {
  std::optional<SimdLevel> simd;  // the vector unit (UsableSimdLevel); the best if unset
  int threads = 0;                // worker threads including the caller; 0 for one per core
  bool measure = false;           // whether to keep each channel's StoredSums
};

// What one channel's stored samples add up to, read as StoredScale reads them: the figures a
// level meter starts from, measured on exactly the samples stored, silences included.
struct StoredSums {
  int64_t samples = 0;
  double squares = 0;        // the sum of (sample - zero)^2
  double low = 0, high = 0;  // the lowest and highest sample minus zero, and 0
  int64_t clipped = 0;       // samples at the lowest or highest stored value (float: -1 or 1)
};

class SignalRenderer {
 public:
  // Throws std::invalid_argument for a format no file can have (see WaveHeader).
  explicit SignalRenderer(const TestSignal& testSignal, const SignalRenderOptions& options = {});
  ~SignalRenderer();
  SignalRenderer(const SignalRenderer&) = delete;
  SignalRenderer& operator=(const SignalRenderer&) = delete;

  // Renders the next `frames` frames (no more than remain) into out, which holds at least
  // frames x frame size bytes. Blocks come in order, from frame 0. Throws std::out_of_range
  // otherwise.
  void Next(int64_t frames, std::span<uint8_t> out);

  // Moves on to frame `frame` (>= FramesDone(), <= the stream's frames) without storing the
  // frames in between; pink noise still runs through them, every other signal jumps.
  void SkipTo(int64_t frame);

  int64_t FramesDone() const;
  // Bytes of one frame: channels x bytes per sample.
  size_t FrameSize() const;
  // Samples so far that the fast path left to the reference arithmetic, for tests and benchmarks.
  int64_t ReferenceSamples() const;
  // The sums of channel c's samples stored so far (skipped frames are not), with
  // SignalRenderOptions::measure: the same whatever the threads, and for integer samples whatever
  // the blocks too (floats are summed in order, chunk by chunk).
  StoredSums Sums(int channel) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// How the stored samples of one channel read back as the signal's values: (sample - zero) / unit,
// sample the integer (8-bit as unsigned) or the float; lowest and highest are the samples the
// clamping to full scale stores.
struct StoredScale {
  double zero = 0;  // 128 for 8-bit on the midpoint, the tone's rest for the window's 8-bit tones
  double unit = 1;  // the sample of a full-scale sine's peak above zero
  double lowest = -1, highest = 1;
  bool isFloat = false;
  int bytes = 4;
};
StoredScale StoredScaleOf(const TestSignal& testSignal, int channel);

// Every data byte of a test signal, built one frame and one sample at a time by the reference
// arithmetic: the judge of SignalRenderer in tests. Slow; for short streams.
std::vector<uint8_t> RenderSignalReference(const TestSignal& testSignal);

// The data bytes of frames first .. first + frames - 1 alone, as RenderSignalReference gives
// them (pink noise is still run from frame 0).
std::vector<uint8_t> RenderSignalReference(const TestSignal& testSignal, int64_t first,
                                           int64_t frames);

}  // namespace sorvel
