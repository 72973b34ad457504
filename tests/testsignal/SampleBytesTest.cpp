// SPDX-License-Identifier: MIT
// The packer both engines store their samples with (io/SampleBytes.h). It lives here, beside the
// renderer that packs every encoding, rather than in tests/io.
#include "io/SampleBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sorvel {
namespace {

// Every width and channel count, at lengths around the 24-bit packer's whole-word stores: the
// bytes are each sample's low bytes, little-endian, left before right, and the byte after the
// output keeps its value.
TEST(SampleBytesTest, StoresEachSamplesLowBytesAndNothingPastThem) {
  const std::vector<int32_t> left = {-1, 0x7FFFFF, -8388607, 0x12345678, 254, -32767, 0, 1};
  const std::vector<int32_t> right = {5, -2, INT32_MIN, 0x0BADF00D, 127, 32767, -1, 0x00FF00FF};
  constexpr uint8_t kGuard = 0xA5;
  for (int bytes = 1; bytes <= 4; ++bytes) {
    for (int channels : {1, 2}) {
      for (int32_t n : {0, 1, 2, 7, 8}) {
        const size_t size = static_cast<size_t>(n) * channels * bytes;
        std::vector<uint8_t> out(size + 8, kGuard);
        PackSamples(bytes, left.data(), right.data(), channels, n, out.data());
        std::vector<uint8_t> expected;
        for (int32_t j = 0; j < n; ++j) {
          for (int c = 0; c < channels; ++c) {
            const uint32_t sample = static_cast<uint32_t>(c == 0 ? left[j] : right[j]);
            for (int b = 0; b < bytes; ++b) expected.push_back(uint8_t(sample >> (8 * b)));
          }
        }
        expected.resize(size + 8, kGuard);
        EXPECT_EQ(out, expected) << bytes << " bytes, " << channels << " channels, " << n
                                 << " frames";
      }
    }
  }
}

}  // namespace
}  // namespace sorvel
