#include "metadata/value_conversions.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "metadata/exif_messages.h"
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

constexpr int64_t kMaxNumerator = 2147483647;
constexpr int64_t kMaxDenominator = 1000000000;

// Characters [from, from + len) (0-based) as an integer; false when missing or no integer.
bool PartAsInt(std::u16string_view s, size_t from, size_t len, int& value) {
  if (s.size() < from + len) return false;
  return TryStrToInt(s.substr(from, len), value);
}

std::vector<std::u16string_view> SplitNonEmpty(std::u16string_view s, char16_t sep) {
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(sep, start);
    if (end == std::u16string_view::npos) end = s.size();
    if (end > start) parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

TDateTime IPTCTimeToTime(const WideString& s) {
  if (s.size() <= 5) return 0;
  WideString t = s;
  if (t[2] != u':' && t[2] != u'.' && t[2] != u'-') {
    t.insert(4, 1, u':');
    t.insert(2, 1, u':');
  }
  int hour, minute, second;
  if (!PartAsInt(t, 0, 2, hour) || !PartAsInt(t, 3, 2, minute) || !PartAsInt(t, 6, 2, second)) return 0;
  TDateTime out;
  if (!TryEncodeTime(hour, minute, second, 0, out)) return 0;
  return out;
}

WideString RealToRationalText(double x) {
  if (std::isnan(x)) throw EConvertError(msg::kNotANumber);
  const double a = std::fabs(x);
  if (!(a < 2147483648.0)) throw EConvertError(msg::kRationalOutOfRange);
  const int64_t sign = x < 0 ? -1 : 1;
  int64_t h = int64_t(a), k = 1, hp = 1, kp = 0;
  double r = a - double(h);
  while (r != 0 && 1 / r < 1e9) {
    const int64_t q = int64_t(1 / r);
    const int64_t H = q * h + hp, K = q * k + kp;
    if (K <= kMaxDenominator && H <= kMaxNumerator) {
      hp = h, kp = k, h = H, k = K;
      r = 1 / r - double(q);
      continue;
    }
    // The next convergent is too large: the best intermediate fraction within the bounds may
    // still be closer than the last convergent.
    const int64_t L = (kMaxDenominator - kp) / k;
    if (L > 0) {
      const int64_t M = L * h + hp, N = L * k + kp;
      if (M < kMaxNumerator && std::fabs(a - double(M) / double(N)) < std::fabs(a - double(h) / double(k)))
        h = M, k = N;
    }
    break;
  }
  return IntToStr(sign * h) + u"/" + IntToStr(k);
}

double RationalTextToReal(const WideString& s) {
  const auto parts = SplitNonEmpty(s, u'/');
  if (parts.size() == 1) {
    double v;
    if (!TryStrToFloat(s, v)) throw EConvertError(msg::kNotANumber);
    return v;
  }
  if (parts.size() != 2) return 0;
  // Each part is a 32-bit value of a rational: signed (SRATIONAL) or unsigned (RATIONAL), so
  // anything from -2^31 to 2^32 - 1 reads as written. A part beyond that is no such value; taking
  // its low half would turn 4294967296/1 into a division by zero and 4294967297 into 1.
  const auto part = [](std::u16string_view text) {
    const int64_t v = StrToInt64(text);
    if (v < INT32_MIN || v > int64_t(UINT32_MAX)) throw EConvertError(msg::kRationalOutOfRange);
    return v;
  };
  const int64_t n = part(parts[0]);
  const int64_t d = part(parts[1]);
  if (d == 0) throw EConvertError(msg::kDivisionByZero);
  return double(n) / double(d);
}

TDateTime ExifTextToDateTime(const WideString& s) {
  if (s.size() != 19) return 0;
  int year, month, day, hour, minute, second;
  if (!PartAsInt(s, 0, 4, year) || !PartAsInt(s, 5, 2, month) || !PartAsInt(s, 8, 2, day) ||
      !PartAsInt(s, 11, 2, hour) || !PartAsInt(s, 14, 2, minute) || !PartAsInt(s, 17, 2, second))
    return 0;
  const TDateTime date = EncodeDate(year, month, day);
  return ComposeDateTime(date, EncodeTime(hour, minute, second, 0));
}

WideString DateTimeToExifText(TDateTime d) {
  if (!std::isfinite(d) || d < -693593.0 || d >= 2958466.0) return {};
  int year, month, day, hour, minute, second, msec;
  DecodeDateTime(d, year, month, day, hour, minute, second, msec);
  return Format("%04d:%02d:%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}

}  // namespace vl
