// SPDX-License-Identifier: MIT
#pragma once
// The phase within its period as the reference's waveforms compute it, bit for bit, at a cost that
// does not grow with the phase.

namespace sorvel {

// fmodl(x, kTwoPi) for every double x, bit for bit: the exact remainder, with the sign of x, in
// (-2 pi, 2 pi); NaN for infinite or NaN x. One table look-up and one 128-bit reduction, where
// fmodl loops over the exponent.
long double RemainderTwoPi(double x);

// PhaseInPeriod(x) for every double x, bit for bit, with the same extended-precision steps but
// RemainderTwoPi in place of fmodl and a floor that leaves the rounding mode alone.
long double FastPhaseInPeriod(double x);

}  // namespace sorvel
