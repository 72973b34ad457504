// SPDX-License-Identifier: MIT
#pragma once
// Exact counts from decimal texts: a duration in seconds or milliseconds becomes a number of frames
// with no binary rounding on the way, so "0.1" seconds at 44100 Hz is 4410 frames, not 4409.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvel {

// round(x x multiplier / 10^shift), x the value of `text`, rounded to nearest with ties to even,
// computed exactly from the digits. `text` is a decimal in the syntax of panel/DecimalText.h with
// '.' as separator and no sign. nullopt when the text is not such a number or the count passes
// `limit`.
std::optional<uint64_t> ScaledDecimal(std::string_view text, uint32_t multiplier, int shift,
                                      uint64_t limit);

// A whole number of decimal digits only, up to `limit`; nullopt otherwise.
std::optional<uint64_t> ReadCount(std::string_view text, uint64_t limit);

}  // namespace sorvel
