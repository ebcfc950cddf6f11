#include "platform/core/datetime.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"

using namespace vl;

TEST(DateTime, OriginAndKnownDays) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), 25569.0);
  EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
  EXPECT_EQ(DayOfWeek(0), 7);                          // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(1994, 11, 6)), 1);    // Sunday
  EXPECT_EQ(DayOfWeek(EncodeDate(1900, 1, 1)), 2);     // Monday
}

TEST(DateTime, DecodeRoundTripsOverCenturies) {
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
  EXPECT_EQ(h * 10000 + n * 100 + s, 84937);
  // -1.25 is 1899-12-29 06:00.
  int y, m, d;
  DecodeDateTime(-1.25, y, m, d, h, n, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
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

TEST(Numbers, RoundHalfToEven) {
  EXPECT_EQ(Round(0.5), 0);
  EXPECT_EQ(Round(1.5), 2);
  EXPECT_EQ(Round(2.5), 2);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Round(2.500001), 3);
  EXPECT_EQ(Trunc(-2.7), -2);
}
