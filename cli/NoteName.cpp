// SPDX-License-Identifier: MIT
#include "cli/NoteName.h"

#include <cmath>
#include <string>

#include "panel/NumberText.h"

namespace sorvel {
namespace {

// Turns a note name into Hz by reading it once from left to right, with one position moving past
// the letter, the accidental, the octave and the cents. The first three add up to a whole semitone
// number, the cents to a fraction of one, and together they scale `a4` by a power of two. Whatever
// follows the octave must be a complete cents text, so stray characters end in nullopt.
constexpr long double kMaxCents = 100;

// Semitones of each letter above C in its octave.
std::optional<int> LetterSemitones(char letter) {
  switch (letter) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    case 'B':
      return 11;
    default:
      return std::nullopt;
  }
}

// "+15c", "-30.5c": a sign, digits with at most one '.', then 'c'; nothing else.
std::optional<long double> ReadCents(std::string_view text) {
  if (text.size() < 3 || (text[0] != '+' && text[0] != '-') || text.back() != 'c') {
    return std::nullopt;
  }
  const std::string_view number = text.substr(0, text.size() - 1);
  // Letting only digits and '.' through keeps exponents and a second sign away from ReadNumber.
  for (char ch : number.substr(1)) {
    if (ch != '.' && (ch < '0' || ch > '9')) return std::nullopt;
  }
  const auto cents = ReadNumber(number, '.');
  if (!cents || std::fabs(*cents) > kMaxCents) return std::nullopt;
  return cents;
}

}  // namespace

bool LooksLikeNoteName(std::string_view text) {
  return !text.empty() && LetterSemitones(text[0]).has_value();
}

std::optional<double> NoteFrequency(std::string_view text, long double a4) {
  if (!LooksLikeNoteName(text)) return std::nullopt;
  int n = *LetterSemitones(text[0]);
  size_t pos = 1;
  if (pos < text.size() && (text[pos] == '#' || text[pos] == 'b')) {
    n += text[pos] == '#' ? 1 : -1;
    ++pos;
  }
  int octave = 0;
  if (text.substr(pos, 2) == "-1") {
    octave = -1;
    pos += 2;
  } else if (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // Only one digit is taken: "A10" leaves "0", which ReadCents refuses.
    octave = text[pos] - '0';
    ++pos;
  } else {
    return std::nullopt;
  }
  long double cents = 0;
  if (pos < text.size()) {
    const auto read = ReadCents(text.substr(pos));
    if (!read) return std::nullopt;
    cents = *read;
  }
  // A4 gives 9 + 60 = 69 and so `a4` itself; Cb4 gives -1 + 60 = 59, the same as B3.
  n += 12 * (octave + 1);
  const long double exponent = static_cast<long double>(n - 69) / 12.0L + cents / 1200.0L;
  const auto frequency = static_cast<double>(a4 * std::exp2(exponent));
  if (!std::isfinite(frequency)) return std::nullopt;
  return frequency;
}

}  // namespace sorvel
