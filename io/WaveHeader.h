// SPDX-License-Identifier: MIT
#pragma once
// Every WAV header this program writes or reads: the header of a stream of any format, written,
// and read back from the first bytes of a stream as they arrive.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "io/StreamFormat.h"

namespace sorvel {

// The bytes of the WAV header for `format`, followed directly by the data: the 44-byte PCM header
// for 8- and 16-bit mono and stereo (the window's images have it), WAVE_FORMAT_EXTENSIBLE with the
// layout's channel mask and a fact chunk otherwise (80 bytes). Data of odd size is to be followed
// by a pad byte, which the RIFF size counts. Empty when the file would pass 4 GiB (its RIFF size
// would not fit in 32 bits) and for a format no file can have (channels outside 1..kMaxChannels, a
// channel mask that does not name one position per channel, a rate <= 0, frames < 0).
std::vector<uint8_t> WaveHeader(const StreamFormat& format);

// Bytes of data a stream of this format has, frames x channels x bytes per sample (saturated at
// the largest uint64; 0 for a format no file can have).
uint64_t DataBytes(const StreamFormat& format);

// The zero byte (1) that follows odd-sized data, since RIFF chunks are word-aligned, or 0. The
// header's RIFF size counts it; its data size does not.
uint64_t PadBytes(const StreamFormat& format);

// A WAV header read from the front of a stream.
struct WaveStreamHeader {
  // frames: the whole frames the data chunk states, or -1 when it says "unknown".
  StreamFormat format;
  size_t headerBytes = 0;             // from the start of the stream to the first data byte
  std::optional<uint64_t> dataBytes;  // as the data chunk states; none when it says "unknown"
};

enum class HeaderStatus {
  kComplete,  // the header is whole and describes a format a stream may have
  kNeedMore,  // a longer prefix of the stream is needed
  kRefused,   // not a WAV stream, or not one of those formats
};

// The header read from the first bytes of a stream: the headers WaveHeader writes,
// WAVE_FORMAT_EXTENSIBLE with fewer valid bits than the container, and the plain float format
// tag, with any other chunks before the data; 1..kMaxChannels channels of a SampleEncoding at
// kMinStreamRate..kMaxStreamRate. The format's channel mask is the header's, or 0 (the count's
// standard layout) when the header names that layout, none or one that does not fit the count. The
// data chunk's size 0xFFFFFFFF, which a writer that cannot seek leaves there, means "until the
// stream ends".
HeaderStatus ReadWaveStreamHeader(std::span<const uint8_t> prefix, WaveStreamHeader& header);

// A header longer than this is refused rather than waited for.
inline constexpr size_t kMaxWaveHeaderBytes = 1 << 16;

}  // namespace sorvel
