// SPDX-License-Identifier: MIT
#pragma once
// Conversions between numbers and the texts the controls show.

#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

// `text` (UTF-8) with the full-width digits, plus, minus and full stop (U+FF10..U+FF19, U+FF0B,
// U+FF0D, U+FF0E) and the minus sign U+2212 replaced by their ASCII forms: what a Japanese input
// method types for "-6" or "6.5". Everything else is kept as it is, so an ASCII text comes back
// unchanged.
std::string PlainNumberText(std::string_view text);

// Reads a decimal number in the syntax of DecimalText.h (an optional sign, digits with at most one
// separator, an optional exponent; no blanks, "inf", "nan" or hex), and no value beyond the range
// of a double, after PlainNumberText. The result is the text's value rounded to extended
// precision.
std::optional<long double> ReadNumber(std::string_view text, char decimalSeparator);

// ReadNumber after dropping blanks (space, tab, the ideographic space U+3000 in UTF-8) at either
// end: for texts a person types, where a stray blank must not turn the whole text into "not a
// number". Blanks inside the number still make it not a number.
std::optional<long double> ReadNumberAmidBlanks(std::string_view text, char decimalSeparator);

// Reads a whole number of decimal digits (no sign, no blanks) after PlainNumberText; nullopt for
// anything else or a value beyond int range.
std::optional<int> ReadInteger(std::string_view text);

// General notation: rounded to 15 significant digits, trailing zeros and a trailing separator
// removed; scientific ("1E-6", "1.5E20") only below 0.00001 or with more than 15 integer digits.
std::string WriteGeneral(long double value, char decimalSeparator);

// Fixed notation with exactly two decimals ("466.16", "880.00"); a value that rounds to zero is
// written without a sign.
std::string WriteFixed2(long double value, char decimalSeparator);

}  // namespace sorvel
