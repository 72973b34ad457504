// SPDX-License-Identifier: MIT
#include "cli/DecimalCount.h"

#include <charconv>
#include <string>

#include "panel/DecimalText.h"

namespace sorvel {
namespace {

// Exponents beyond this size only ever give 0 or an overflow, decided without their digits.
constexpr long kExponentCap = 1000000;

struct Decimal {
  std::string digits;  // significant digits, no leading zeros; empty for zero
  long exponent = 0;   // value = digits x 10^exponent
};

// The value of a decimal text without a sign, as its significant digits and a power of ten.
std::optional<Decimal> ReadDecimal(std::string_view text) {
  const auto parts = ScanDecimal(text, '.');
  if (!parts || parts->sign != 0) return std::nullopt;
  Decimal d;
  d.digits = std::string(parts->whole) + std::string(parts->fraction);
  d.digits.erase(0, d.digits.find_first_not_of('0'));
  long exponent = 0;
  for (char ch : parts->exponent) {
    if (exponent < kExponentCap) exponent = exponent * 10 + (ch - '0');
  }
  d.exponent = (parts->exponentSign == '-' ? -exponent : exponent) -
               static_cast<long>(parts->fraction.size());
  return d;
}

// digits x multiplier, as decimal digits.
std::string Times(const std::string& digits, uint32_t multiplier) {
  std::string product(digits.size() + 10, '0');
  uint64_t carry = 0;
  size_t out = product.size();
  for (size_t i = digits.size(); i-- > 0;) {
    const uint64_t v = static_cast<uint64_t>(digits[i] - '0') * multiplier + carry;
    product[--out] = static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  while (carry != 0) {
    product[--out] = static_cast<char>('0' + carry % 10);
    carry /= 10;
  }
  return product.substr(out);
}

std::optional<uint64_t> ParseLimited(std::string_view digits, uint64_t limit) {
  if (digits.empty()) return 0;
  if (digits.size() > 20) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > limit) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<uint64_t> ScaledDecimal(std::string_view text, uint32_t multiplier, int shift,
                                      uint64_t limit) {
  const auto decimal = ReadDecimal(text);
  if (!decimal) return std::nullopt;
  if (decimal->digits.empty() || multiplier == 0) return 0;
  const std::string product = Times(decimal->digits, multiplier);
  const long exponent = decimal->exponent - shift;
  const long length = static_cast<long>(product.size());
  if (exponent >= 0) {
    // More than 20 digits is beyond any uint64_t.
    if (length + exponent > 20) return std::nullopt;
    return ParseLimited(product + std::string(static_cast<size_t>(exponent), '0'), limit);
  }
  // Below 1/10 the count rounds to 0 whatever the digits.
  if (-exponent > length) return 0;
  const size_t split = static_cast<size_t>(length + exponent);
  const std::string_view whole = std::string_view(product).substr(0, split);
  const std::string_view fraction = std::string_view(product).substr(split);
  auto value = ParseLimited(whole, limit);
  if (!value) return std::nullopt;
  // Round to nearest, ties to even: the fraction against one half.
  bool up = fraction[0] > '5';
  if (fraction[0] == '5') {
    const bool exactHalf = fraction.find_first_not_of('0', 1) == std::string_view::npos;
    up = !exactHalf || (*value % 2 == 1);
  }
  if (up) {
    if (*value == limit) return std::nullopt;
    ++*value;
  }
  return value;
}

std::optional<uint64_t> ReadCount(std::string_view text, uint64_t limit) {
  if (!IsDigits(text)) return std::nullopt;
  const size_t first = text.find_first_not_of('0');
  return ParseLimited(first == std::string_view::npos ? "" : text.substr(first), limit);
}

}  // namespace sorvel
