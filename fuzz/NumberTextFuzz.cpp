// SPDX-License-Identifier: MIT
// Fuzzes the number reader and both writers: anything a person can type into a field.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "panel/NumberText.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char separator = (data[0] & 1) ? ',' : '.';
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto value = sorvel::ReadNumber(text, separator);
  if (!value) return 0;
  // Whatever was read, its texts read back: the general form to the same 15 digits, the fixed
  // form to a number again.
  const std::string general = sorvel::WriteGeneral(*value, separator);
  const auto reread = sorvel::ReadNumber(general, separator);
  Require(reread.has_value());
  Require(sorvel::WriteGeneral(*reread, separator) == general);
  const std::string fixed = sorvel::WriteFixed2(*value, separator);
  Require(sorvel::ReadNumber(fixed, separator).has_value());
  return 0;
}
