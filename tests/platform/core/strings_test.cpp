/*
 * Checks the text helpers with literal inputs and expected strings. They cover UTF-8 and
 * Windows-1252 conversion to and from wide strings, ASCII-only case mapping and comparison,
 * integer and float parsing with their failure cases, and shortest float and printf-style
 * formatting. The 64-bit integer parser runs from a parameter table of inputs.
 */
#include "platform/core/strings.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"

using namespace vl;

TEST(Utf, RoundTripsAcrossPlanes) {
  // These are one-, two-, three- and four-byte UTF-8 sequences, so the last becomes a surrogate
  // pair in the wide string.
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  const WideString w = Utf8ToWide(s);
  EXPECT_EQ(w, u"a\u00E9\u20AC\U0001F600");
  EXPECT_EQ(WideToUtf8(w), s);
}

TEST(Utf, BadSequencesBecomeReplacementOrFailStrictly) {
  // Lenient decoding turns each bad or truncated sequence into U+FFFD. The overlong two-byte form
  // yields one U+FFFD per byte.
  EXPECT_EQ(Utf8ToWide("\xE9"), u"\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xC3"), u"\uFFFD");
  EXPECT_EQ(Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
  WideString out;
  // The strict variant reports failure and out is empty afterwards, not partly filled.
  EXPECT_FALSE(TryUtf8ToWideStrict("ab\xE9", out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(TryUtf8ToWideStrict("\xC3\xA9", out));
  EXPECT_EQ(out, u"\u00E9");
  // A lone surrogate is written as U+FFFD, never as invalid UTF-8.
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Ansi, Windows1252BothWays) {
  EXPECT_EQ(AnsiToWide("\x80\xE9\x9F"), u"\u20AC\u00E9\u0178");
  EXPECT_EQ(WideToAnsi(u"\u20AC\u00E9\u0178"), "\x80\xE9\x9F");
  // A character with no Windows-1252 byte becomes '?'.
  EXPECT_EQ(WideToAnsi(u"\u4E2D"), "?");
  EXPECT_EQ(AnsiCharToWide(0x81), u'\x81');
}

// Text decodes as UTF-8 only when all of it is valid UTF-8. The single 0x80 in the last non-empty
// case sends every byte through Windows-1252, including the C3 A9 that alone would be é.
TEST(Ansi, TextOfUnknownEncodingIsUtf8ElseWindows1252) {
  EXPECT_EQ(Utf8OrAnsiToWide("\xC3\xA9"), u"\u00E9");
  EXPECT_EQ(Utf8OrAnsiToWide("\xEF\xBB\xBF" "ab"), u"ab");  // the mark is skipped
  EXPECT_EQ(Utf8OrAnsiToWide("caf\xE9"), u"caf\u00E9");       // no UTF-8: every byte as 1252
  EXPECT_EQ(Utf8OrAnsiToWide("\x80\xC3\xA9"), u"\u20AC\u00C3\u00A9");
  EXPECT_EQ(Utf8OrAnsiToWide(""), u"");
}

TEST(Case, AsciiOnly) {
  EXPECT_EQ(UpperCase(u"abc\u00E9"), u"ABC\u00E9");
  EXPECT_EQ(LowerCase(u"JPG"), u"jpg");
  EXPECT_TRUE(SameText(u"Jpeg", u"JPEG"));
  EXPECT_FALSE(SameText(u"jpe", u"jpeg"));
}

// One table row: the input, whether parsing should succeed, and the value expected when it does.
struct IntCase {
  const char16_t* text;
  bool ok;
  int64_t value;
};

class StrToIntTest : public testing::TestWithParam<IntCase> {};
TEST_P(StrToIntTest, Parses) {
  // The value is checked only for successful rows, so what a failed parse leaves in v is not
  // asserted.
  int64_t v = -999;
  EXPECT_EQ(TryStrToInt64(GetParam().text, v), GetParam().ok);
  if (GetParam().ok) {
    EXPECT_EQ(v, GetParam().value);
  }
}
// Rows cover a leading space, the '$' and '0x' hex prefixes, trailing junk, a decimal point, and
// INT64_MAX, one past which fails.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntTest,
                         testing::Values(IntCase{u"42", true, 42}, IntCase{u"-7", true, -7},
                                         IntCase{u" 12", true, 12}, IntCase{u"$FF", true, 255},
                                         IntCase{u"0x1f", true, 31}, IntCase{u"", false, 0},
                                         IntCase{u"12a", false, 0}, IntCase{u"1.5", false, 0},
                                         IntCase{u"9223372036854775807", true, INT64_MAX},
                                         IntCase{u"9223372036854775808", false, 0}));

TEST(StrToInt, ThirtyTwoBitRangeAndError) {
  int32_t v;
  // A hex pattern filling 32 bits is accepted and reads back as -1, while decimal 2147483648 is
  // out of range.
  EXPECT_TRUE(TryStrToInt(u"$FFFFFFFF", v));
  EXPECT_EQ(v, -1);
  EXPECT_FALSE(TryStrToInt(u"2147483648", v));
  try {
    StrToInt(u"abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"'abc' is not a valid integer value");
  }
}

TEST(Float, ParsesWithDotWhateverTheLocale) {
  double v;
  EXPECT_TRUE(TryStrToFloat(u"72.5", v));
  EXPECT_DOUBLE_EQ(v, 72.5);
  EXPECT_TRUE(TryStrToFloat(u"-1e3", v));
  EXPECT_DOUBLE_EQ(v, -1000);
  // Only '.' separates decimals, so a comma fails.
  EXPECT_FALSE(TryStrToFloat(u"72,5", v));
  EXPECT_FALSE(TryStrToFloat(u"abc", v));
  EXPECT_FALSE(TryStrToFloat(u"", v));
}

TEST(Float, FormatsShortest) {
  EXPECT_EQ(FloatToStr(0.5), u"0.5");
  EXPECT_EQ(FloatToStr(72), u"72");
  EXPECT_EQ(FloatToStr(-2.25), u"-2.25");
  // Large and small magnitudes switch to an upper-case E exponent with no plus sign or leading
  // zeros.
  EXPECT_EQ(FloatToStr(1e20), u"1E20");
  EXPECT_EQ(FloatToStr(1.5e-7), u"1.5E-7");
  EXPECT_EQ(FloatToStr(0.1), u"0.1");
  EXPECT_EQ(FloatToStr(0), u"0");
}

TEST(Format, PrintfStyle) {
  // A precision of 2 pads 6 to "06", and a precision of 4 pads 994 to "0994".
  EXPECT_EQ(Format("%2.2d %s %4.4d", 6, "Nov", 994), u"06 Nov 0994");
  EXPECT_EQ(IntToHex(0xABC, 6), u"000ABC");
}
