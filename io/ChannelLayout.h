// SPDX-License-Identifier: MIT
#pragma once
// The speaker layouts a stream's channels may feed, as the WAVE_FORMAT_EXTENSIBLE channel mask
// names them: one bit per speaker position, the channels in the order of their bits.

#include <cstdint>
#include <optional>
#include <string_view>

#include "io/StreamFormat.h"

namespace sorvel {

// A layout chosen by name.
struct ChannelLayout {
  const char* name;  // "mono", "stereo", "2.1", "quad", "5.1", "5.1-side", "7.1"
  int channels;
  uint32_t mask;
};

// Every named layout, in the order help lists them.
inline constexpr ChannelLayout kChannelLayouts[] = {
    {"mono", 1, 0x4}, {"stereo", 2, 0x3},     {"2.1", 3, 0xB},   {"quad", 4, 0x33},
    {"5.1", 6, 0x3F}, {"5.1-side", 6, 0x60F}, {"7.1", 8, 0x63F},
};

// The layout a name names, or nullopt.
std::optional<ChannelLayout> FindChannelLayout(std::string_view name);

// The mask of a channel count's standard layout (1..kMaxChannels): mono, stereo, 2.1, quad, 5.0
// (front left, right and centre, back left and right), 5.1, 6.1 (5.1 with a back centre between
// side surrounds), 7.1; 0 for any other count.
uint32_t StandardChannelMask(int channels);

// The mask a stream's header carries: its own, or its count's standard one when it has none.
uint32_t ChannelMaskOf(const StreamFormat& format);

// Whether `mask` names exactly `channels` speaker positions.
bool MaskFits(uint32_t mask, int channels);

// The speaker position bit (one bit of a mask) that channel `index` (from 0) of `mask` feeds, or
// 0 when the mask names fewer positions.
uint32_t ChannelPosition(uint32_t mask, int index);

// The speaker a position bit names, in words for people ("front left", "LFE", "side right"), or
// "unnamed position".
const char* PositionName(uint32_t position);

}  // namespace sorvel
