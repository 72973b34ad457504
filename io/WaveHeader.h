// SPDX-License-Identifier: MIT
#pragma once
// The WAV header of a stream of any format.

#include <cstdint>
#include <vector>

#include "io/StreamFormat.h"

namespace sorvel {

// The bytes of the WAV header for `format`, followed directly by the data: the 44-byte PCM header
// for 8- and 16-bit, WAVE_FORMAT_EXTENSIBLE with a fact chunk otherwise (80 bytes). Empty when the
// file would pass 4 GiB (its RIFF size would not fit in 32 bits) and for a format no file can have
// (channels other than 1 or 2, a rate <= 0, frames < 0). No pad byte follows data of odd length
// (8- and 24-bit mono, odd frame counts): the RIFF size counts the data as it is, as the window's
// 8-bit files do.
std::vector<uint8_t> WaveHeader(const StreamFormat& format);

// Bytes of data a stream of this format has, frames x channels x bytes per sample (saturated at
// the largest uint64; 0 for a format no file can have).
uint64_t DataBytes(const StreamFormat& format);

// The zero byte (1) that follows odd-sized data, since RIFF chunks are word-aligned, or 0. The
// header's RIFF size counts it; its data size does not.
uint64_t PadBytes(const StreamFormat& format);

}  // namespace sorvel
