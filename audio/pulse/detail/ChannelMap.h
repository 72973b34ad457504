// SPDX-License-Identifier: MIT
#pragma once
// Private to audio/pulse: the server's channel map for a stream's speaker layout.

#include <pulse/channelmap.h>

#include <optional>

#include "io/StreamFormat.h"

namespace sorvel {

// The positions of the channels of `format`, from its channel mask, one per bit in the bits'
// order; none for mono and stereo in their standard layouts, which the server's own default map
// (mono, front left and right) describes as it always has.
std::optional<pa_channel_map> ServerChannelMap(const StreamFormat& format);

}  // namespace sorvel
