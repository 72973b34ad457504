// SPDX-License-Identifier: MIT
#pragma once
// Private to synth/testsignal: a channel of a test signal that stores an earlier channel's
// samples, which the renderer then copies instead of computing again.

#include "synth/testsignal/TestSignal.h"

namespace sorvel {

// The first channel before `channel` whose samples `channel` stores too, or -1: the same tone,
// sweep or silence to the bit (a sign of zero included) over the same active frames, without
// dither, which differs by channel, and not noise, whose streams do. Fades and the encoding are
// the test signal's, the same for every channel.
int CopiedChannel(const TestSignal& testSignal, int channel);

}  // namespace sorvel
