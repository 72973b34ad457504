// SPDX-License-Identifier: MIT
#include "io/ChannelLayout.h"

#include <bit>
#include <iterator>

namespace sorvel {

std::optional<ChannelLayout> FindChannelLayout(std::string_view name) {
  for (const ChannelLayout& layout : kChannelLayouts) {
    if (name == layout.name) return layout;
  }
  return std::nullopt;
}

uint32_t StandardChannelMask(int channels) {
  // Five and seven channels have no name of their own here; 5.0 and 6.1 are the layouts the
  // common formats mean by those counts.
  constexpr uint32_t kMasks[kMaxChannels] = {0x4, 0x3, 0xB, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
  return channels >= 1 && channels <= kMaxChannels ? kMasks[channels - 1] : 0;
}

uint32_t ChannelMaskOf(const StreamFormat& format) {
  return format.channelMask != 0 ? format.channelMask : StandardChannelMask(format.channels);
}

bool MaskFits(uint32_t mask, int channels) {
  return std::popcount(mask) == channels;
}

uint32_t ChannelPosition(uint32_t mask, int index) {
  for (int i = 0; i < index && mask != 0; ++i) mask &= mask - 1;
  return mask & (~mask + 1);
}

const char* PositionName(uint32_t position) {
  // The positions in the order of their bits, from 0x1.
  constexpr const char* kNames[] = {
      "front left",      "front right",      "front center",      "LFE",
      "rear left",       "rear right",       "front left center", "front right center",
      "rear center",     "side left",        "side right",        "top center",
      "top front left",  "top front center", "top front right",   "top rear left",
      "top rear center", "top rear right",
  };
  if (std::popcount(position) != 1) return "unnamed position";
  const int bit = std::countr_zero(position);
  return bit < static_cast<int>(std::size(kNames)) ? kNames[bit] : "unnamed position";
}

}  // namespace sorvel
