// SPDX-License-Identifier: MIT
#include "panel/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace sorvel {
namespace {

// Checks the conversions between a field's text and its number in both directions. The readers
// return an optional that is empty when the text is not a number, and the writers give either up
// to 15 significant digits or two fixed decimals. The tests are mostly tables of parameters;
// ReadCase serves both the strict reader and the one that tolerates surrounding blanks, and its
// value is ignored when isNumber is false. Numbers are held as long double, so literals need the L
// suffix wherever the extra precision matters.
struct ReadCase {
  std::string text;
  char separator;
  bool isNumber;
  long double value;
};

class ReadNumberTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTest, ReadsOnlyPlainDecimalNumbers) {
  const ReadCase& c = GetParam();
  const auto value = ReadNumber(c.text, c.separator);
  // Stops the test on a mismatch, so that the value is not taken from an empty optional.
  ASSERT_EQ(value.has_value(), c.isNumber) << '"' << c.text << '"';
  if (c.isNumber) {
    // Compared exactly: the reader must round the decimal text just as the compiler rounds the
    // literal.
    EXPECT_EQ(*value, c.value) << '"' << c.text << '"';
  }
}

// Too small and too large are treated differently: 1e-5000 becomes 0, while 1e999 and -1e309 are
// refused because they pass the range of a double, about 1.8e308, even where a long double could
// hold them. The given separator is the sole one accepted, so 466.16 fails when it is a comma.
// Names such as inf and hexadecimal forms, which the C library's parsers take, are refused too.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadNumberTest,
    testing::Values(ReadCase{"440", '.', true, 440}, ReadCase{"-10", '.', true, -10},
                    ReadCase{"+3.5", '.', true, 3.5}, ReadCase{"466.16", '.', true, 466.16L},
                    ReadCase{"466,16", ',', true, 466.16L}, ReadCase{".5", '.', true, 0.5},
                    ReadCase{"5.", '.', true, 5}, ReadCase{"1E-6", '.', true, 1e-6L},
                    ReadCase{"2e+3", '.', true, 2000}, ReadCase{"1e-5000", '.', true, 0},
                    ReadCase{"-0", '.', true, 0},
                    // Not numbers: the fields fall back to their defaults.
                    ReadCase{"", '.', false, 0}, ReadCase{"abc", '.', false, 0},
                    ReadCase{"-", '.', false, 0}, ReadCase{".", '.', false, 0},
                    ReadCase{"1e", '.', false, 0}, ReadCase{"+-1", '.', false, 0},
                    ReadCase{" 1", '.', false, 0}, ReadCase{"1 ", '.', false, 0},
                    ReadCase{"1.2.3", '.', false, 0}, ReadCase{"466.16", ',', false, 0},
                    ReadCase{"inf", '.', false, 0}, ReadCase{"nan", '.', false, 0},
                    ReadCase{"0x10", '.', false, 0}, ReadCase{"1e999", '.', false, 0},
                    ReadCase{"-1e309", '.', false, 0}));

// What a Japanese input method types: full-width digits, signs and point (U+FF10..U+FF19,
// U+FF0B, U+FF0D, U+FF0E) and U+2212 MINUS SIGN read as their ASCII forms, alone or mixed with
// ASCII; anything else full-width still spoils the number.
INSTANTIATE_TEST_SUITE_P(
    FullWidth, ReadNumberTest,
    testing::Values(ReadCase{"－６", '.', true, -6}, ReadCase{"-６", '.', true, -6},
                    ReadCase{"\u22126", '.', true, -6}, ReadCase{"６．５", '.', true, 6.5},
                    ReadCase{"＋３", '.', true, 3}, ReadCase{"１", '.', true, 1},
                    ReadCase{"１２３４５６７８９０", '.', true, 1234567890},
                    ReadCase{"－３.２５", '.', true, -3.25}, ReadCase{"１e－３", '.', true, 1e-3L},
                    ReadCase{"６,５", ',', true, 6.5},
                    // Still not numbers.
                    ReadCase{"６．５", ',', false, 0}, ReadCase{"６。５", '.', false, 0},
                    ReadCase{"１Ｅ３", '.', false, 0}, ReadCase{"－", '.', false, 0},
                    ReadCase{"－－６", '.', false, 0}, ReadCase{"６\u2212", '.', false, 0},
                    ReadCase{"６ｄＢ", '.', false, 0}, ReadCase{"\xEF\xBC", '.', false, 0},
                    ReadCase{"\xEF\xBC\x9A", '.', false, 0}, ReadCase{"\xE2\x88", '.', false, 0}));

TEST(PlainNumberTextTest, ChangesOnlyFullWidthNumberCharacters) {
  std::string ascii;
  // Starts at 1, leaving out the null character.
  for (int c = 1; c < 128; ++c) ascii += static_cast<char>(c);
  EXPECT_EQ(PlainNumberText(ascii), ascii);
  // Both the full-width hyphen and U+2212 become an ASCII minus, hence the two at the end.
  EXPECT_EQ(PlainNumberText("＋０１２３４５６７８９．－\u2212"), "+0123456789.--");
  // Incomplete sequences must pass through untouched. E2 88 93 shares its first two bytes with
  // U+2212, which is E2 88 92, so the third byte has to be compared as well.
  for (const char* kept : {"ＡＢ", "。", "\xEF\xBC", "\xEF", "\xE2\x88\x93", "ｅ", "A4"}) {
    EXPECT_EQ(PlainNumberText(kept), kept) << kept;
  }
  EXPECT_EQ(ReadInteger("１００"), 100);
  // The sign is converted to ASCII like the digits, but a negative integer is still refused.
  EXPECT_FALSE(ReadInteger("－１"));
}

// Texts a person types: blanks at the ends are dropped, blanks inside still spoil the number.
class ReadNumberAmidBlanksTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberAmidBlanksTest, IgnoresBlanksAroundTheNumberOnly) {
  const ReadCase& c = GetParam();
  const auto value = ReadNumberAmidBlanks(c.text, c.separator);
  ASSERT_EQ(value.has_value(), c.isNumber) << '"' << c.text << '"';
  if (c.isNumber) {
    EXPECT_EQ(*value, c.value) << '"' << c.text << '"';
  }
}

// Spaces, tabs and the ideographic space U+3000, three bytes E3 80 80 in UTF-8, are dropped at
// either end. A newline does not count as a blank, and neither do the first two bytes of U+3000 on
// their own.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadNumberAmidBlanksTest,
    testing::Values(ReadCase{" -5", '.', true, -5}, ReadCase{"-5 ", '.', true, -5},
                    ReadCase{"  -3,5\t", ',', true, -3.5L}, ReadCase{"\t1E-6 ", '.', true, 1e-6L},
                    ReadCase{"\xE3\x80\x80-20\xE3\x80\x80", '.', true, -20},
                    ReadCase{"-10", '.', true, -10},
                    // Inner blanks, or nothing but blanks, are still not numbers.
                    ReadCase{"- 5", '.', false, 0}, ReadCase{"1 0", '.', false, 0},
                    ReadCase{"1e 5", '.', false, 0}, ReadCase{"-5 .", '.', false, 0},
                    ReadCase{"   ", '.', false, 0}, ReadCase{"\xE3\x80\x80", '.', false, 0},
                    ReadCase{"\xE3\x80-5", '.', false, 0}, ReadCase{"\n-5", '.', false, 0}));

TEST(ReadNumberTest, ValueIsTheTextRoundedToExtendedPrecision) {
  EXPECT_EQ(*ReadNumber("0.1", '.'), 0.1L);
  // Shows that the check above can tell the difference: a value read as a double and then widened
  // would not equal 0.1L.
  EXPECT_NE(static_cast<long double>(0.1), 0.1L);
  // 300 ones are about 1.1e299 and within range; the 10000 ones below are refused for their size.
  EXPECT_EQ(*ReadNumber(std::string(10000, '1').substr(0, 300), '.'),
            std::stold(std::string(300, '1')));
  EXPECT_FALSE(ReadNumber(std::string(10000, '1'), '.'));
}

struct WriteCase {
  long double value;
  std::string general;
};

class WriteGeneralTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteGeneralTest, FifteenSignificantDigitsShortestForm) {
  EXPECT_EQ(WriteGeneral(GetParam().value, '.'), GetParam().general);
}

// Plain notation reaches down to 0.00001 and up to 15 integer digits; beyond either the form
// changes to an exponent, as in 1E-6 and 1.23456789012346E15. Rounding to 15 digits can carry all
// the way up, so sixteen nines become 1 or 100. It also hides the error of 466.16, which is
// written here as a double.
INSTANTIATE_TEST_SUITE_P(
    Values, WriteGeneralTest,
    testing::Values(WriteCase{-10, "-10"}, WriteCase{-3.5L, "-3.5"}, WriteCase{0, "0"},
                    WriteCase{880, "880"}, WriteCase{466.16, "466.16"}, WriteCase{493.88, "493.88"},
                    WriteCase{0.00001L, "0.00001"}, WriteCase{0.000001L, "1E-6"},
                    WriteCase{-0.0000015L, "-1.5E-6"},
                    WriteCase{123456789012345.0L, "123456789012345"},
                    WriteCase{1234567890123456.0L, "1.23456789012346E15"},
                    WriteCase{1.5e20L, "1.5E20"}, WriteCase{2.0L / 3, "0.666666666666667"},
                    WriteCase{0.9999999999999999L, "1"}, WriteCase{99.99999999999999L, "100"},
                    WriteCase{-2.498774732165999L, "-2.498774732166"}));

// The separator replaces the decimal point and leaves the digits and sign alone.
TEST(WriteGeneralTest, UsesTheGivenSeparator) {
  EXPECT_EQ(WriteGeneral(-3.5L, ','), "-3,5");
}

class WriteFixedTest : public testing::TestWithParam<std::pair<long double, std::string>> {};

TEST_P(WriteFixedTest, ExactlyTwoDecimalsHalfAwayFromZero) {
  EXPECT_EQ(WriteFixed2(GetParam().first, '.'), GetParam().second);
}

// 0.125 and 0.375 are exact in binary, so they are true ties; rounding half to even would turn the
// first into 0.12. A negative value that rounds to zero loses its sign, as -0.004 does. 1e20 is
// written out in full although it exceeds a 64-bit integer, and infinity becomes the text INF.
INSTANTIATE_TEST_SUITE_P(Values, WriteFixedTest,
                         testing::Values(std::pair{440.0L, "440.00"}, std::pair{880.0L, "880.00"},
                                         std::pair{440.0L * 1.0594630943592953L, "466.16"},
                                         std::pair{0.0L, "0.00"}, std::pair{-1.0L, "-1.00"},
                                         std::pair{0.125L, "0.13"}, std::pair{-0.125L, "-0.13"},
                                         std::pair{0.004L, "0.00"}, std::pair{-0.004L, "0.00"},
                                         std::pair{0.375L, "0.38"}, std::pair{9.999L, "10.00"},
                                         std::pair{0.0001L, "0.00"},
                                         std::pair{1e20L, "100000000000000000000.00"},
                                         std::pair{static_cast<long double>(INFINITY), "INF"}));

}  // namespace
}  // namespace sorvel
