/*
 * Checks the metadata value conversions against tables of inputs and expected results: IPTC time
 * text to a time, reals to and from rational text, and EXIF date-time text in both directions.
 * Errors raised as EConvertError are read back through ConvertErrorOf as their message and
 * compared with the message constants. Input that is malformed but not out of range gives zero
 * rather than throwing.
 */
#include "metadata/value_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "metadata/exif_messages.h"
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

using namespace vl;

// Returns the message of the EConvertError that f raises, or "(no error)" when nothing is thrown,
// so a missing throw shows as a mismatched string; exceptions of other types are not caught.
template <class F>
static WideString ConvertErrorOf(F f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return u"(no error)";
}

TEST(ValueConversions, IPTCTimeToTime) {
  const TDateTime t = EncodeTime(14, 30, 0, 0);
  struct Case { const char16_t* in; TDateTime want; };
  // Accepted: six digits, with or without a trailing zone, or colon, dot or dash separators.
  // "1430" is too short, "250000" has hour 25, "146000" minute 60, "14:30:" no seconds, "ab3000"
  // letters; each gives 0 without throwing.
  const Case cases[] = {
      {u"143000+0100", t}, {u"14:30:00", t}, {u"14.30.00", t}, {u"14-30-00", t}, {u"143000", t},
      {u"1430", 0},        {u"250000", 0},   {u"14:30:", 0},   {u"ab3000", 0},   {u"146000", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(IPTCTimeToTime(c.in), c.want) << U8(c.in);
}

TEST(ValueConversions, RealToRationalText) {
  struct Case { double in; const char16_t* want; };
  // 72.5 becomes 145/2, 1e-12 rounds to 0/1, and 2147483647 is the largest whole value accepted.
  const Case cases[] = {
      {0.5, u"1/2"},   {72, u"72/1"},     {72.5, u"145/2"}, {-2.5, u"-5/2"},   {0.1, u"1/10"},
      {1.0 / 3, u"1/3"}, {0, u"0/1"},     {1e-12, u"0/1"},  {0.004, u"1/250"}, {-0.25, u"-1/4"},
      {2147483647.0, u"2147483647/1"},
  };
  for (const Case& c : cases) EXPECT_EQ(RealToRationalText(c.in), c.want) << c.in;

  // pi needs the intermediate fraction step and stays within the bounds.
  const WideString pi = RealToRationalText(M_PI);
  // Splitting at the slash and parsing both parts checks the approximation itself rather than one
  // fixed string.
  const size_t slash = pi.find(u'/');
  const double n = StrToFloat(pi.substr(0, slash)), d = StrToFloat(pi.substr(slash + 1));
  EXPECT_LE(d, 1e9);
  EXPECT_NEAR(n / d, M_PI, 1e-15);

  // One past 2147483647 fails with the same message as -1e300 and infinity, while NaN has its own
  // message.
  EXPECT_EQ(ConvertErrorOf([] { RealToRationalText(2147483648.0); }), msg::kRationalOutOfRange);
  EXPECT_EQ(ConvertErrorOf([] { RealToRationalText(-1e300); }), msg::kRationalOutOfRange);
  EXPECT_EQ(ConvertErrorOf([] { RealToRationalText(std::numeric_limits<double>::infinity()); }),
            msg::kRationalOutOfRange);
  EXPECT_EQ(ConvertErrorOf([] { RealToRationalText(std::nan("")); }), msg::kNotANumber);
}

TEST(ValueConversions, RationalTextToReal) {
  EXPECT_DOUBLE_EQ(RationalTextToReal(u"1/2"), 0.5);
  EXPECT_DOUBLE_EQ(RationalTextToReal(u"300"), 300);
  EXPECT_DOUBLE_EQ(RationalTextToReal(u"2.5"), 2.5);
  EXPECT_DOUBLE_EQ(RationalTextToReal(u"-1/3"), -1.0 / 3);
  // A part is a signed or an unsigned 32-bit value, as written.
  EXPECT_DOUBLE_EQ(RationalTextToReal(u"4294967295/1"), 4294967295.0);
  EXPECT_DOUBLE_EQ(RationalTextToReal(u"-2147483648/4294967295"), -2147483648.0 / 4294967295.0);
  // Three parts or empty text give 0 instead of an error, unlike a zero denominator.
  EXPECT_DOUBLE_EQ(RationalTextToReal(u"1/2/3"), 0);
  EXPECT_DOUBLE_EQ(RationalTextToReal(u""), 0);
  EXPECT_EQ(ConvertErrorOf([] { RationalTextToReal(u"72/0"); }), msg::kDivisionByZero);
  // Parts outside 32 bits are refused, not cut to their low half (which would make these 1/0,
  // 1/1 and 2147483647/1).
  EXPECT_EQ(ConvertErrorOf([] { RationalTextToReal(u"1/4294967296"); }), msg::kRationalOutOfRange);
  EXPECT_EQ(ConvertErrorOf([] { RationalTextToReal(u"4294967297/1"); }), msg::kRationalOutOfRange);
  EXPECT_EQ(ConvertErrorOf([] { RationalTextToReal(u"-2147483649/1"); }), msg::kRationalOutOfRange);
  EXPECT_EQ(ConvertErrorOf([] { RationalTextToReal(u"abc"); }), msg::kNotANumber);
  EXPECT_EQ(ConvertErrorOf([] { RationalTextToReal(u"1,5"); }), msg::kNotANumber);
  // A part that fails to parse is named in the message.
  EXPECT_EQ(ConvertErrorOf([] { RationalTextToReal(u"x/2"); }), u"'x' is not a valid integer value");
}

TEST(ValueConversions, ExifDateText) {
  // 2024 is a leap year, so February 29 is valid; the same date in 2023 throws kInvalidDate and
  // hour 24 throws kInvalidTime, while a date alone or a non-digit returns 0.
  const TDateTime moment = ComposeDateTime(EncodeDate(2024, 2, 29), EncodeTime(13, 45, 10, 0));
  EXPECT_DOUBLE_EQ(ExifTextToDateTime(u"2024:02:29 13:45:10"), moment);
  EXPECT_DOUBLE_EQ(ExifTextToDateTime(u"2024-02-29T13:45:10"), moment);
  EXPECT_EQ(ExifTextToDateTime(u"2024:02:29"), 0);
  EXPECT_EQ(ExifTextToDateTime(u"2024:0x:29 13:45:10"), 0);
  EXPECT_EQ(ConvertErrorOf([] { ExifTextToDateTime(u"2023:02:29 13:45:10"); }), msg::kInvalidDate);
  EXPECT_EQ(ConvertErrorOf([] { ExifTextToDateTime(u"2023:02:28 24:45:10"); }), msg::kInvalidTime);

  EXPECT_EQ(DateTimeToExifText(moment), u"2024:02:29 13:45:10");
  // Zero is midnight of 1899-12-30; NaN and 1e9 give empty text instead of a date.
  EXPECT_EQ(DateTimeToExifText(0), u"1899:12:30 00:00:00");
  EXPECT_EQ(DateTimeToExifText(std::nan("")), u"");
  EXPECT_EQ(DateTimeToExifText(1e9), u"");
  EXPECT_DOUBLE_EQ(ExifTextToDateTime(DateTimeToExifText(moment)), moment);
}
