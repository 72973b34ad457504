// SPDX-License-Identifier: MIT
#pragma once
// Private to synth/testsignal: the sums of one channel's stored samples, taken in the chunk
// workers from the samples before they are packed, so that measuring costs a pass over samples
// already in the first-level cache, shared by every thread. Integer samples are summed exactly, so
// their sums depend neither on which thread took which chunk nor on where blocks begin; floats in
// doubles, chunk by chunk in order.

#include <cstdint>

#include "runtime/Simd.h"
#include "synth/testsignal/SignalRenderer.h"

namespace sorvel {

// What the samples of some chunks add up to, as stored (8-bit unsigned, a float's bits as the
// float).
struct SampleTotals {
  int64_t samples = 0;
  __int128 sum = 0;                    // of the integers
  unsigned __int128 sumOfSquares = 0;  // of the integers
  double floatSquares = 0;             // of the floats
  double low = 0, high = 0;            // the extreme samples minus zero, and 0
  int64_t clipped = 0;
};

class SampleSummer {
 public:
  explicit SampleSummer(const StoredScale& scale) : scale_(scale) {}
  // The totals of n stored samples.
  SampleTotals Of(const int32_t* samples, int32_t n, SimdLevel simd) const;
  // The totals of n samples of the same value.
  SampleTotals OfRepeated(int32_t sample, int64_t n) const;
  // The sums the totals stand for, the squares of (sample - zero) rounded once from their exact
  // value for whole zeros.
  StoredSums Sums(const SampleTotals& totals) const;

 private:
  StoredScale scale_;
};

// Adds the totals of later samples to total: exactly for integers, in this order for floats.
void MergeTotals(SampleTotals& total, const SampleTotals& later);

}  // namespace sorvel
