// SPDX-License-Identifier: MIT
#include "audio/pulse/detail/ChannelMap.h"

#include <bit>
#include <cstdint>
#include <iterator>

#include "io/ChannelLayout.h"

namespace sorvel {
namespace {

// The server's position for each bit of a channel mask, from 0x1 on.
constexpr pa_channel_position_t kPositions[] = {
    PA_CHANNEL_POSITION_FRONT_LEFT,
    PA_CHANNEL_POSITION_FRONT_RIGHT,
    PA_CHANNEL_POSITION_FRONT_CENTER,
    PA_CHANNEL_POSITION_LFE,
    PA_CHANNEL_POSITION_REAR_LEFT,
    PA_CHANNEL_POSITION_REAR_RIGHT,
    PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER,
    PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER,
    PA_CHANNEL_POSITION_REAR_CENTER,
    PA_CHANNEL_POSITION_SIDE_LEFT,
    PA_CHANNEL_POSITION_SIDE_RIGHT,
    PA_CHANNEL_POSITION_TOP_CENTER,
    PA_CHANNEL_POSITION_TOP_FRONT_LEFT,
    PA_CHANNEL_POSITION_TOP_FRONT_CENTER,
    PA_CHANNEL_POSITION_TOP_FRONT_RIGHT,
    PA_CHANNEL_POSITION_TOP_REAR_LEFT,
    PA_CHANNEL_POSITION_TOP_REAR_CENTER,
    PA_CHANNEL_POSITION_TOP_REAR_RIGHT,
};

}  // namespace

// Gives each channel its server position from the format's mask. Mono and stereo in their standard
// layout return nullopt, meaning no explicit map; the same channel counts with another mask still
// get one.
std::optional<pa_channel_map> ServerChannelMap(const StreamFormat& format) {
  const uint32_t mask = ChannelMaskOf(format);
  if (format.channels <= 2 && mask == StandardChannelMask(format.channels)) return std::nullopt;
  pa_channel_map map;
  pa_channel_map_init(&map);
  map.channels = static_cast<uint8_t>(format.channels);
  for (int c = 0; c < format.channels; ++c) {
    // The bit's number is the table index: 0x8 has three trailing zeros and selects entry 3, the
    // LFE. A 32-bit zero counts 32, which lies past the table.
    const int bit = std::countr_zero(ChannelPosition(mask, c));
    // A channel without an entry takes the auxiliary position of its own index, so channel 5
    // becomes AUX5 and no two such channels share a position.
    map.map[c] = bit < static_cast<int>(std::size(kPositions))
                     ? kPositions[bit]
                     : static_cast<pa_channel_position_t>(PA_CHANNEL_POSITION_AUX0 + c);
  }
  return map;
}

}  // namespace sorvel
