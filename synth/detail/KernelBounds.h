// SPDX-License-Identifier: MIT
#pragma once
// Private to the fast kernels and to the tests of their error bounds: every bound the kernels'
// proofs establish and every limit they assume, named once. Proof, code and tests cite these names.
//
// How the kernels stay byte-exact. Each computes a sample's value in double precision with a
// proven bound on its distance from the reference's extended-precision value; a value further than
// that from every half-integer rounds, ties to even or not, to the same integer as the reference
// value, and any other sample is left to the reference arithmetic. The proof of each bound sits
// above the kernel it covers:
//   SineRotationKernel.h  the sine while the phase is small enough to rotate exactly
//   SineTurnsKernel.h     the sine at any phase, each harmonic reduced exactly in turns
//   ShapedWaveKernels.h   triangle, sawtooth and rectangle, at small and at any phase
// FastKernels.cpp picks the kernel of each block.
//
// Notation shared by the proofs: u = 2^-53 (the double rounding unit), theta = i x step the exact
// phase of frame i, T = |step| x (last frame of the block), w_k the harmonic weights and
// W = sum of |w_k|, s = |scale| (127 A or 32767 A).

#include <cstdint>

namespace sorvel {

// The limits of every kernel: a channel beyond them has none (ChannelKernel::Prepare).
//
// Frames |i| < kMaxKernelFrames: every frame index and every harmonic multiple k i < 2^25 is then
// exact in a double and in the products the proofs call exact.
inline constexpr int32_t kMaxKernelFrames = 1 << 21;

// s x 2 (W + 1) < kMaxKernelValue: every encoded value, with the 8-bit offset, stays far below
// 2^51, where RoundToInteger is exact.
inline constexpr double kMaxKernelValue = 0x1p40;

// Every margin is widened by this factor, which covers the roundings of its own computation (a few
// products of doubles, each within u).
inline constexpr double kMarginSlack = 1 + 0x1p-20;

// The sine while the phase is small (SineRotationKernel.h): blocks with T <= kMaxRotationPhase and
// |step| >= kMinSplitStep (or 0).
inline constexpr double kMaxRotationPhase = 0x1p24;  // radians
inline constexpr double kMinSplitStep = 0x1p-900;    // smaller steps make subnormal split products

// Its values lie within s W (kRotationSineBound + kRotationSinePerRadian T) of the reference's.
inline constexpr double kRotationSineBound = 0x1p-44;
inline constexpr double kRotationSinePerRadian = 0x1p-60;

// The sine at any phase (SineTurnsKernel.h): its values lie within s W kTurnsSineBound of the
// reference's, for every finite step and every |i| < kMaxKernelFrames.
inline constexpr double kTurnsSineBound = 0x1p-47;

// The triangle, the sawtooth and the rectangle (ShapedWaveKernels.h): a block's phase lies within
// dp = kShapedPhasePerRadian T + kShapedPhaseBound of the reference's phase while T <=
// kMaxRotationPhase, and within kReferencePhaseBound beyond.
inline constexpr double kShapedPhasePerRadian = 0x1p-51;
inline constexpr double kShapedPhaseBound = 0x1p-47;
inline constexpr double kReferencePhaseBound = 0x1p-50;
// Its triangle and sawtooth values lie within s (dp + kShapedValueBound) of the reference's.
inline constexpr double kShapedValueBound = 0x1p-47;

}  // namespace sorvel
