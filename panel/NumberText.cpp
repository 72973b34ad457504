// SPDX-License-Identifier: MIT
#include "panel/NumberText.h"

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "panel/DecimalText.h"

namespace sorvel {
namespace {

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The text rewritten for the C library, with '.' as separator, once it has the decimal syntax.
std::optional<std::string> Canonical(std::string_view text, char separator) {
  const auto parts = ScanDecimal(text, separator);
  if (!parts) return std::nullopt;
  std::string out;
  if (parts->sign != 0) out += parts->sign;
  out += parts->whole;
  if (!parts->fraction.empty()) (out += '.') += parts->fraction;
  if (!parts->exponent.empty()) {
    out += 'e';
    if (parts->exponentSign != 0) out += parts->exponentSign;
    out += parts->exponent;
  }
  return out;
}

// The "C" locale, so that the C library's conversions never follow the user's decimal separator.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// The exact decimal expansion of a finite, non-zero value: digits d0 d1 d2 ... with
// value = d0.d1d2... x 10^exponent.
struct ExactDecimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

ExactDecimal Expand(long double value) {
  int binaryExponent = 0;
  std::frexp(value, &binaryExponent);
  // A 64-bit mantissa times 2^q has at most about 20 + 0.7 |q| significant decimal digits.
  const int lowestBit = binaryExponent - 64;
  const int precision = 30 + (std::abs(lowestBit) * 7) / 10;
  std::string buffer(static_cast<size_t>(precision) + 32, '\0');
  const locale_t previous = uselocale(CLocale());
  const int written = std::snprintf(buffer.data(), buffer.size(), "%.*Le", precision, value);
  uselocale(previous);
  buffer.resize(static_cast<size_t>(written));

  ExactDecimal result;
  size_t pos = 0;
  if (buffer[pos] == '-') {
    result.negative = true;
    ++pos;
  }
  for (; pos < buffer.size() && buffer[pos] != 'e'; ++pos) {
    if (IsDigit(buffer[pos])) result.digits += buffer[pos];
  }
  result.exponent = std::atoi(buffer.c_str() + pos + 1);
  return result;
}

// Keeps the first `count` digits, rounding half away from zero; a carry raises the exponent.
// count may be zero or negative: the value is then below the kept position.
void RoundDigits(ExactDecimal& number, int count) {
  if (count < 0) {  // below half a unit of the kept position
    number.digits.assign(1, '0');
    return;
  }
  const auto keep = static_cast<size_t>(count);
  if (keep >= number.digits.size()) return;
  const bool roundUp = number.digits[keep] >= '5';
  number.digits.resize(keep);
  if (!roundUp) return;
  size_t i = keep;
  while (i > 0 && number.digits[i - 1] == '9') number.digits[--i] = '0';
  if (i == 0) {
    // All nines: 9.99 becomes 1.00 one decade up, still `keep` digits long.
    number.digits.insert(number.digits.begin(), '1');
    number.exponent += 1;
    if (keep > 0) number.digits.pop_back();
  } else {
    ++number.digits[i - 1];
  }
}

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

// The text without the blanks at its ends.
std::string_view TrimBlanks(std::string_view text) {
  for (;;) {
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
      text.remove_prefix(1);
    } else if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      text.remove_suffix(1);
    } else if (text.starts_with(kIdeographicSpace)) {
      text.remove_prefix(kIdeographicSpace.size());
    } else if (text.ends_with(kIdeographicSpace)) {
      text.remove_suffix(kIdeographicSpace.size());
    } else {
      return text;
    }
  }
}

std::string NonFinite(long double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

bool AllZeros(const std::string& digits) {
  return digits.find_first_not_of('0') == std::string::npos;
}

// The ASCII form of the full-width character whose UTF-8 form is EF BC `last`, or 0.
char PlainFullWidth(unsigned char last) {
  if (last >= 0x90 && last <= 0x99) return static_cast<char>('0' + (last - 0x90));
  switch (last) {
    case 0x8B:
      return '+';
    case 0x8D:
      return '-';
    case 0x8E:
      return '.';
    default:
      return 0;
  }
}

constexpr std::string_view kFullWidthLead = "\xEF\xBC";
constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212

// The ASCII form of the character at the front of `text` and its length in bytes when it is a
// full-width number character or U+2212; {0, 0} for anything else.
std::pair<char, size_t> PlainFormAtFront(std::string_view text) {
  if (text.starts_with(kMinusSign)) return {'-', kMinusSign.size()};
  if (text.size() >= 3 && text.starts_with(kFullWidthLead)) {
    const char ascii = PlainFullWidth(static_cast<unsigned char>(text[2]));
    if (ascii != 0) return {ascii, 3};
  }
  return {0, 0};
}

}  // namespace

std::string PlainNumberText(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  while (!text.empty()) {
    const auto [ascii, length] = PlainFormAtFront(text);
    plain += length > 0 ? ascii : text.front();
    text.remove_prefix(length > 0 ? length : 1);
  }
  return plain;
}

std::optional<long double> ReadNumber(std::string_view text, char decimalSeparator) {
  const auto canonical = Canonical(PlainNumberText(text), decimalSeparator);
  if (!canonical) return std::nullopt;
  const long double value = strtold_l(canonical->c_str(), nullptr, CLocale());
  if (std::isinf(static_cast<double>(value))) return std::nullopt;
  return value;
}

std::optional<long double> ReadNumberAmidBlanks(std::string_view text, char decimalSeparator) {
  return ReadNumber(TrimBlanks(text), decimalSeparator);
}

std::optional<int> ReadInteger(std::string_view text) {
  const std::string plain = PlainNumberText(text);
  if (plain.size() > 9 || !IsDigits(plain)) return std::nullopt;
  int value = 0;
  for (char ch : plain) value = value * 10 + (ch - '0');
  return value;
}

std::string WriteGeneral(long double value, char decimalSeparator) {
  constexpr int kPrecision = 15;
  if (!std::isfinite(value)) return NonFinite(value);
  if (value == 0) return "0";
  ExactDecimal number = Expand(value);
  RoundDigits(number, kPrecision);
  while (number.digits.size() > 1 && number.digits.back() == '0') number.digits.pop_back();

  std::string out = number.negative ? "-" : "";
  const int exponent = number.exponent;
  const std::string& d = number.digits;
  if (exponent >= kPrecision || exponent < -5) {
    out += d[0];
    if (d.size() > 1) out += decimalSeparator + d.substr(1);
    out += 'E' + std::to_string(exponent);
  } else if (exponent < 0) {
    out += '0';
    out += decimalSeparator;
    out += std::string(static_cast<size_t>(-exponent - 1), '0') + d;
  } else {
    const auto integerDigits = static_cast<size_t>(exponent) + 1;
    if (d.size() <= integerDigits) {
      out += d + std::string(integerDigits - d.size(), '0');
    } else {
      out += d.substr(0, integerDigits) + decimalSeparator + d.substr(integerDigits);
    }
  }
  return out;
}

std::string WriteFixed2(long double value, char decimalSeparator) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (value == 0) return std::string("0") + decimalSeparator + "00";
  ExactDecimal number = Expand(value);
  // Keep every digit down to the hundredths.
  RoundDigits(number, number.exponent + 3);
  // Digits now stand for d0 x 10^exponent ...; lay them out on a grid ending at 10^-2.
  std::string grid;
  if (number.exponent < 0) {
    grid = std::string(static_cast<size_t>(-number.exponent), '0') + number.digits;
  } else {
    grid = number.digits;
  }
  const size_t wanted = static_cast<size_t>(std::max(number.exponent, 0)) + 3;
  if (grid.size() < wanted) grid += std::string(wanted - grid.size(), '0');
  grid.resize(wanted);
  std::string integerPart = grid.substr(0, wanted - 2);
  const size_t firstNonZero = integerPart.find_first_not_of('0');
  integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);
  const std::string fraction = grid.substr(wanted - 2);
  const bool zero = AllZeros(grid);
  return (number.negative && !zero ? "-" : "") + integerPart + decimalSeparator + fraction;
}

}  // namespace sorvel
