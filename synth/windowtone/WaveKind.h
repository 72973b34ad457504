// SPDX-License-Identifier: MIT
#pragma once
// The waveform kinds and the harmonic count every layer above the sample arithmetic shares.

#include <array>
#include <cstdint>

namespace sorvel {

constexpr int kHarmonicCount = 10;

// Waveform of a channel; the numbers are stored and compared as such.
enum TWaveKind : int32_t { wkSin = 0, wkTri = 1, wkNok = 2, wkRec = 3 };

using HarmonicWeights = std::array<double, kHarmonicCount>;  // index k - 1 for harmonic k

}  // namespace sorvel
