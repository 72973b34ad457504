// SPDX-License-Identifier: MIT
// Writes a WAV file of a 1 kHz sine at half full scale, header and data as the test-signal mode
// makes them, for the tests that read such files back with other programs.
//
//   signal_wav_file FILE RATE CHANNELS ENCODING FRAMES
//
// ENCODING is u8, s16, s24, s32 or f32.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/WaveHeader.h"
#include "synth/testsignal/SignalRenderer.h"

namespace {

bool EncodingOf(const std::string& name, sorvel::SampleEncoding& encoding) {
  using sorvel::SampleEncoding;
  const std::pair<const char*, SampleEncoding> names[] = {{"u8", SampleEncoding::kUnsigned8},
                                                          {"s16", SampleEncoding::kSigned16},
                                                          {"s24", SampleEncoding::kSigned24},
                                                          {"s32", SampleEncoding::kSigned32},
                                                          {"f32", SampleEncoding::kFloat32}};
  for (const auto& [text, value] : names) {
    if (name == text) {
      encoding = value;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  sorvel::TestSignal testSignal;
  if (argc != 6 || !EncodingOf(argv[4], testSignal.format.encoding)) {
    std::fprintf(stderr, "usage: signal_wav_file FILE RATE CHANNELS u8|s16|s24|s32|f32 FRAMES\n");
    return 2;
  }
  testSignal.format.rate = std::atoi(argv[2]);
  testSignal.format.channels = std::atoi(argv[3]);
  testSignal.format.frames = std::atoll(argv[5]);
  for (sorvel::ChannelSignal& channel : testSignal.channel) {
    channel.freq = 1000;
    channel.amp = 0.5;
    channel.harm = {1};
  }
  const std::vector<uint8_t> header = sorvel::WaveHeader(testSignal.format);
  if (header.empty()) return 2;
  std::vector<uint8_t> data(sorvel::DataBytes(testSignal.format) +
                            sorvel::PadBytes(testSignal.format));
  sorvel::SignalRenderer(testSignal).Next(testSignal.format.frames, data);
  FILE* file = std::fopen(argv[1], "wb");
  if (!file) return 1;
  const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                       std::fwrite(data.data(), 1, data.size(), file) == data.size();
  return std::fclose(file) == 0 && written ? 0 : 1;
}
