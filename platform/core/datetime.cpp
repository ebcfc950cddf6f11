/*
 * Converts between calendar dates and times and the day-count double, validating each part, and
 * converts to and from Unix milliseconds. Encoding adds the days before the year, the month
 * lengths and the day, then subtracts the origin offset. Decoding first splits a value into whole
 * days and a millisecond of the day rounded from the absolute fraction, then reduces the days
 * through 400-year, 100-year, 4-year and 1-year cycles. LinearDays and FromLinearDays map the
 * negative-date convention onto a straight line for the Unix conversions.
 */
#include "platform/core/datetime.h"

#include <cmath>
#include <ctime>

#include "platform/core/exceptions.h"

namespace vl {

namespace {
constexpr int64_t kMsPerDay = 86400000;
// Days from 0001-01-01 to 1899-12-30.
constexpr int64_t kOriginDays = 693593;

// Counts proleptic Gregorian days before January 1 of y. For example, y = 2 gives 365.
int64_t DaysBeforeYear(int64_t y) {
  --y;
  return y * 365 + y / 4 - y / 100 + y / 400;
}
}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int msec) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0 &&
         msec < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (!IsValidDate(year, month, day)) return false;
  int64_t days = DaysBeforeYear(year);
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  days += day - 1;
  // Subtracting the origin makes 1899-12-30 encode to 0 and 1899-12-31 to 1.
  out = double(days - kOriginDays);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out) {
  if (!IsValidTime(hour, minute, second, msec)) return false;
  // Example: 12:00:00.000 is 43200000 ms, which gives 0.5.
  out = double((int64_t(hour) * 3600000 + minute * 60000 + second * 1000 + msec)) / double(kMsPerDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, d)) throw EConvertError(msg::kInvalidDate);
  return d;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, minute, second, msec, t)) throw EConvertError(msg::kInvalidTime);
  return t;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  // Example: date -2 with time 0.25 gives -2.25, which is 06:00 on day -2, because the size of the
  // fraction is the time.
  return date < 0 ? date - time : date + time;
}

static void Split(TDateTime value, int64_t& days, int64_t& msOfDay) {
  // Round to the millisecond first, so 0.99999999 of a day does not decode as 23:59:59.999x.
  const double whole = std::trunc(value);
  // Rounding can reach a full day, for example 0.9999999999 rounds to 86400000 ms. That case
  // becomes midnight of the next day away from zero.
  int64_t ms = int64_t(std::llround(std::fabs(value - whole) * kMsPerDay));
  days = int64_t(whole);
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += value < 0 ? -1 : 1;
  }
  msOfDay = ms;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t days, ms;
  Split(value, days, ms);
  int64_t d = days + kOriginDays;  // days since 0001-01-01
  // Days before 0001-01-01 decode as year, month and day all 0.
  if (d < 0) {
    year = month = day = 0;
    return;
  }
  int64_t y = d / 146097 * 400;
  d %= 146097;
  int64_t c = d / 36524;
  // A value of 4 arises only on the last day of the cycle: d = 146096 here, or d = 1460 for the
  // leap-year block below. That day belongs to the last century or year, not to a fifth one.
  if (c == 4) c = 3;
  y += c * 100;
  d -= c * 36524;
  y += d / 1461 * 4;
  d %= 1461;
  int64_t yy = d / 365;
  if (yy == 4) yy = 3;
  y += yy;
  d -= yy * 365;
  year = int(y + 1);
  int m = 1;
  while (d >= DaysInMonth(year, m)) d -= DaysInMonth(year, m++);
  month = m;
  day = int(d + 1);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  int64_t days, ms;
  Split(value, days, ms);
  hour = int(ms / 3600000);
  minute = int(ms / 60000 % 60);
  second = int(ms / 1000 % 60);
  msec = int(ms % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
}

int DayOfWeek(TDateTime value) {
  int64_t days, ms;
  Split(value, days, ms);
  // 1899-12-30 was a Saturday (7).
  int64_t r = (days + 6) % 7;
  if (r < 0) r += 7;
  return int(r) + 1;
}

TDateTime Now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local;
  time_t t = ts.tv_sec;
  localtime_r(&t, &local);
  TDateTime d = 0, tm = 0;
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, d);
  // A leap second (tm_sec 60) is clamped to 59 so that TryEncodeTime accepts it. If either
  // encoding fails, its part stays 0.
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec < 60 ? local.tm_sec : 59, int(ts.tv_nsec / 1000000), tm);
  return d + tm;
}



namespace {
constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01

// Days on one straight line: -1.25 (1899-12-29 06:00) is -0.75 days from the origin.
double LinearDays(TDateTime value) {
  // The inverse of FromLinearDays: -0.75 goes to floor -1 with fraction 0.25, and ComposeDateTime
  // gives -1.25 again.
  if (value >= 0) return value;
  const double whole = std::trunc(value);
  return whole + std::fabs(value - whole);
}

TDateTime FromLinearDays(double days) {
  if (days >= 0) return days;
  const double day = std::floor(days);
  return ComposeDateTime(day, days - day);
}
}  // namespace

double DateTimeToUnixMs(TDateTime value) {
  // Rounds to a whole millisecond in the current rounding mode. Example: 25569.5 gives 43200000.
  return std::nearbyint((LinearDays(value) - kUnixEpochDays) * double(kMsPerDay));
}

TDateTime UnixMsToDateTime(double ms) { return FromLinearDays(ms / double(kMsPerDay) + kUnixEpochDays); }

}  // namespace vl
