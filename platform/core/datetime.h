// Date-times as the system holds them: days since 1899-12-30 as a double, the fraction being the
// time of day. For values before the origin the whole part is the day and the absolute fraction
// the time, as the platform's date arithmetic treats them.
#pragma once

#include <cstdint>

#include "platform/core/types.h"

namespace vl {

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec);

bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);               // raises EConvertError
TDateTime EncodeTime(int hour, int minute, int second, int msec);  // raises EConvertError
// Date plus time, the time of a negative date counted away from the origin.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

void DecodeDate(TDateTime value, int& year, int& month, int& day);
// Milliseconds are rounded to the nearest millisecond of the day.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// Current local time.
TDateTime Now();
// Seconds since 1970-01-01 UTC <-> date-time (no zone applied).
// Milliseconds since 1970-01-01 UTC (no zone applied), as JavaScript's Date counts them, and
// back. The milliseconds are rounded to the nearest: a Date drops a fraction of a millisecond,
// so 05:06:07 held a hair below the second would come back as 05:06:06.999. A negative date's
// time of day counts away from the origin in both directions.
double DateTimeToUnixMs(TDateTime value);
TDateTime UnixMsToDateTime(double ms);

}  // namespace vl
