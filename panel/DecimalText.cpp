// SPDX-License-Identifier: MIT
#include "panel/DecimalText.h"

namespace sorvel {
namespace {

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The run of digits at the front of `text`, taken off it.
std::string_view TakeDigits(std::string_view& text) {
  size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  const std::string_view digits = text.substr(0, n);
  text.remove_prefix(n);
  return digits;
}

// A '+' or '-' at the front of `text`, taken off it; 0 when there is none.
char TakeSign(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return 0;
  const char sign = text.front();
  text.remove_prefix(1);
  return sign;
}

}  // namespace

std::optional<DecimalText> ScanDecimal(std::string_view text, char separator) {
  DecimalText parts;
  parts.sign = TakeSign(text);
  parts.whole = TakeDigits(text);
  if (!text.empty() && text.front() == separator) {
    text.remove_prefix(1);
    parts.fraction = TakeDigits(text);
  }
  if (parts.whole.empty() && parts.fraction.empty()) return std::nullopt;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    parts.exponentSign = TakeSign(text);
    parts.exponent = TakeDigits(text);
    if (parts.exponent.empty()) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;
  return parts;
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text) {
    if (!IsDigit(ch)) return false;
  }
  return true;
}

}  // namespace sorvel
