// SPDX-License-Identifier: MIT
#pragma once
// Reads the header of a WAV stream as it arrives, so that playing can start before the data has
// come: the 44-byte PCM header of the window's images, WAVE_FORMAT_EXTENSIBLE with PCM or IEEE
// float samples, and the plain float format tag, with any other chunks before the data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "audio/pulse/PcmLayout.h"

namespace sorvel {

struct WaveStreamHeader {
  PcmLayout layout;
  size_t headerBytes = 0;             // from the start of the stream to the first data byte
  std::optional<uint64_t> dataBytes;  // as the data chunk states; none when it says "unknown"
};

enum class HeaderStatus {
  kComplete,  // the header is whole and describes a layout the player plays
  kNeedMore,  // a longer prefix of the stream is needed
  kRefused,   // not a WAV stream, or one the player cannot play
};

// The header read from the first bytes of a stream. The data chunk's size 0xFFFFFFFF, which a
// writer that cannot seek leaves there, means "until the stream ends".
HeaderStatus ReadWaveStreamHeader(std::span<const uint8_t> prefix, WaveStreamHeader& header);

// A header longer than this is refused rather than waited for.
inline constexpr size_t kMaxWaveHeaderBytes = 1 << 16;

}  // namespace sorvel
