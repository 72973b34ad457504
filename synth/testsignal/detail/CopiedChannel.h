// SPDX-License-Identifier: MIT
#pragma once
// Private to synth/testsignal: a stereo test signal whose right channel stores the left's samples,
// which the renderer then copies instead of computing twice.

#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// Whether channel 1 of a stereo test signal stores the same samples as channel 0: the same tone or
// sweep to the bit (a sign of zero included), without dither, which differs by channel, and not
// noise, whose streams do. Fades and the encoding are the test signal's, the same for both.
bool RightCopiesLeft(const TestSignal& testSignal);

}  // namespace sorvel
