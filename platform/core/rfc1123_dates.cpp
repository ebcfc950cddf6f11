#include "platform/core/rfc1123_dates.h"

#include <cmath>
#include <string_view>

#include "platform/core/datetime.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

constexpr std::u16string_view kDayNames = u"MonTueWedThuFriSatSun";
constexpr std::u16string_view kMonthNames = u"JanFebMarAprMayJunJulAugSepOctNovDec";

// Characters [from, from + len) of text (1-based, as the fixed positions are given) read as an
// integer; false when the text is too short or the part is no integer.
bool IntAt(const WideString& text, size_t from, size_t len, int& value) {
  if (text.size() < from - 1 + len) return false;
  return TryStrToInt(std::u16string_view(text).substr(from - 1, len), value);
}

}  // namespace

TDateTime RFC1123ToDateTime(const WideString& text) {
  int day, year, hour, minute, second;
  if (!IntAt(text, 6, 2, day) || !IntAt(text, 13, 4, year) || !IntAt(text, 18, 2, hour) ||
      !IntAt(text, 21, 2, minute) || !IntAt(text, 24, 2, second))
    return 0;
  int month = 0;
  if (text.size() >= 11) {
    const std::u16string_view name = std::u16string_view(text).substr(8, 3);
    for (int m = 0; m < 12; ++m)
      if (kMonthNames.substr(size_t(m) * 3, 3) == name) month = m + 1;
  }
  TDateTime date, time;
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time)) return 0;
  return ComposeDateTime(date, time);
}

WideString DateTimeToRFC1123(TDateTime value) {
  // 0001-01-01 and 9999-12-31 as day counts.
  if (!std::isfinite(value) || value < -693593.0 || value >= 2958466.0) return {};
  int year, month, day, hour, minute, second, msec;
  DecodeDateTime(value, year, month, day, hour, minute, second, msec);
  // DayOfWeek counts 1 = Sunday; the name table starts on Monday.
  const int weekday = (DayOfWeek(value) + 5) % 7;
  WideString out(kDayNames.substr(size_t(weekday) * 3, 3));
  out += u", ";
  out += Format("%2.2d ", day);
  out += kMonthNames.substr(size_t(month - 1) * 3, 3);
  out += Format(" %4.4d %2.2d:%2.2d:%2.2d", year, hour, minute, second);
  return out;
}

}  // namespace vl
