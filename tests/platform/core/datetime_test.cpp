/*
 * Tests the date helpers, where a TDateTime is a double counting days from 1899-12-30 with the
 * time of day as its fraction. The checks cover encoding and decoding against known days, round
 * trips over many centuries, and day of week running 1 for Sunday to 7 for Saturday. Further
 * checks cover invalid input raising EConvertError, conversion to and from Unix milliseconds, and
 * half-to-even rounding.
 */
#include "platform/core/datetime.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"

using namespace vl;

TEST(DateTime, OriginAndKnownDays) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  // 1899-12-31 is day 1, so 1900-01-01 is day 2; 25569 is the Unix epoch.
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
  EXPECT_EQ(DayOfWeek(0), 7);                          // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(1994, 11, 6)), 1);    // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(1900, 1, 1)), 2);     // Monday
}

TEST(DateTime, DecodeRoundTripsOverCenturies) {
  // The years cover century rules (100, 1900 not leap; 1600, 2000 leap) and the ends of the range,
  // and DaysInMonth adds each month's last day.
  for (int y : {1, 4, 100, 1600, 1899, 1900, 2000, 2023, 2024, 9999})
    for (int m : {1, 2, 12})
      for (int d : {1, 28, DaysInMonth(y, m)}) {
        int yy, mm, dd;
        DecodeDate(EncodeDate(y, m, d), yy, mm, dd);
        ASSERT_EQ(yy, y);
        ASSERT_EQ(mm, m);
        ASSERT_EQ(dd, d);
      }
}

TEST(DateTime, TimeOfDayAndNegativeDates) {
  const TDateTime t = EncodeTime(8, 49, 37, 0);
  int h, n, s, ms;
  DecodeTime(EncodeDate(1994, 11, 6) + t, h, n, s, ms);
  // Packing hour, minute and second as 8*10000+49*100+37 lets one comparison check all three.
  EXPECT_EQ(h * 10000 + n * 100 + s, 84937);
  // -1.25 is 1899-12-29 06:00.
  int y, m, d;
  // For a negative value the fraction still counts forward from the day's start: -1.25 is day -1
  // at 06:00, not day -2 at 18:00.
  DecodeDateTime(-1.25, y, m, d, h, n, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  // So composing day -1 with 0.25 subtracts the time, giving -1.25.
  EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
}

TEST(DateTime, InvalidDatesRaise) {
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  TDateTime v;
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, v));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
}

// Expected milliseconds from Python's calendar.timegm and datetime arithmetic.
TEST(DateTime, UnixMillisecondsAreRoundedAndNegativeDatesCountOnOneLine) {
  const struct {
    TDateTime value;
    double ms;
  } cases[] = {
      {EncodeDate(1970, 1, 1), 0},
      {EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 0), 1614834367000},  // held a hair below the second
      {EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 999), 1614834367999},
      {-1.25, -2209226400000},  // 1899-12-29 06:00
      {ComposeDateTime(EncodeDate(1600, 2, 29), EncodeTime(23, 59, 59, 0)), -11670912001000},
  };
  for (const auto& c : cases) {
    // Each row must survive the trip to milliseconds and back, to the millisecond.
    EXPECT_EQ(DateTimeToUnixMs(c.value), c.ms) << c.value;
    // And back to the same instant, to the millisecond.
    int y1, m1, d1, h1, n1, s1, ms1, y2, m2, d2, h2, n2, s2, ms2;
    DecodeDateTime(c.value, y1, m1, d1, h1, n1, s1, ms1);
    DecodeDateTime(UnixMsToDateTime(c.ms), y2, m2, d2, h2, n2, s2, ms2);
    EXPECT_EQ(std::vector<int>({y1, m1, d1, h1, n1, s1, ms1}), std::vector<int>({y2, m2, d2, h2, n2, s2, ms2})) << c.ms;
  }
  // A fraction of a millisecond goes to the nearer one.
  EXPECT_EQ(DateTimeToUnixMs(25569.0 + 999.6 / 86400000.0), 1000);
  EXPECT_EQ(DateTimeToUnixMs(25569.0 + 999.4 / 86400000.0), 999);
  EXPECT_EQ(UnixMsToDateTime(-2209226400000), -1.25);
}

// Ties go to the even neighbour (0.5 to 0, 2.5 to 2, -2.5 to -2), while 2.500001 is no tie; Trunc
// drops the fraction toward zero.
TEST(Numbers, RoundHalfToEven) {
  EXPECT_EQ(Round(0.5), 0);
  EXPECT_EQ(Round(1.5), 2);
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(2.500001), 3);
  EXPECT_EQ(Trunc(-2.7), -2);
}
