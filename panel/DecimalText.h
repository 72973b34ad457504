// SPDX-License-Identifier: MIT
#pragma once
// The one decimal syntax of every number a person writes, in the window's fields and on the
// renderer's command line alike: an optional sign, digits with at most one decimal separator (at
// least one digit in all), and an optional exponent ('e' or 'E', an optional sign, digits).
// Nothing else: no blanks, no "inf" or "nan", no hex. Each reader decides what the parts are worth.

#include <optional>
#include <string_view>

namespace sorvel {

// The parts of a decimal text, as views into it.
struct DecimalText {
  char sign = 0;              // '+', '-', or 0 when none is written
  std::string_view whole;     // the digits before the separator; may be empty
  std::string_view fraction;  // the digits after it; may be empty
  char exponentSign = 0;      // '+', '-', or 0 when none is written
  std::string_view exponent;  // the exponent's digits; empty when there is no exponent
};

// `text` cut into its parts when the whole of it is a decimal number written with `separator`;
// nullopt otherwise.
std::optional<DecimalText> ScanDecimal(std::string_view text, char separator);

// Whether `text` is one or more decimal digits and nothing else.
bool IsDigits(std::string_view text);

}  // namespace sorvel
