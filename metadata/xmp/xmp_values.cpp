/*
 * Converts XMP value text to and from integers, dates, region numbers and rectangles. ScanNumber
 * does the reading for both integer parsers, which differ only in whether the whole text must be
 * read and whether overflow fails. Dates go through the platform's day-count encoding. Region
 * numbers are printed with snprintf and then trimmed.
 */
#include "metadata/xmp/xmp_values.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads the number syntax from the start of text. `consumed` tells how far it got and `digits`
// how many digits it read; the value keeps its sign.
struct NumberScan {
  int64_t value = 0;
  size_t consumed = 0;
  int digits = 0;
  // Set when the next digit would pass the limit; that digit is not read, so consumed stops at it.
  bool overflow = false;
};

NumberScan ScanNumber(std::u16string_view s) {
  NumberScan r;
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  bool hex = false, negative = false;
  // A sign is read only before decimal digits, so "-$10" and "$-10" both read no digit.
  if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
    hex = true, ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    hex = true, i += 2;
  } else if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i++] == u'-';
  }
  // A negative decimal may reach one more, so "-2147483648" fits.
  const int64_t limit = hex ? int64_t(UINT32_MAX) : negative ? int64_t(INT32_MAX) + 1 : int64_t(INT32_MAX);
  uint64_t acc = 0;
  for (; i < s.size(); ++i) {
    const int d = hex ? HexDigit(s[i]) : (s[i] >= u'0' && s[i] <= u'9' ? s[i] - u'0' : -1);
    if (d < 0) break;
    const uint64_t next = acc * (hex ? 16 : 10) + uint64_t(d);
    if (next > uint64_t(limit)) {
      r.overflow = true;
      break;
    }
    acc = next;
    ++r.digits;
  }
  r.consumed = i;
  // Hex keeps the 32-bit pattern, so "$FFFFFFFF" gives -1.
  r.value = hex ? int64_t(int32_t(uint32_t(acc))) : negative ? -int64_t(acc) : int64_t(acc);
  return r;
}

}  // namespace

WideString TrimXmlSpace(std::u16string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsXmlSpace(text[b])) ++b;
  while (e > b && IsXmlSpace(text[e - 1])) --e;
  return WideString(text.substr(b, e - b));
}

bool ParseXmpWholeNumber(std::u16string_view text, int32_t& value) {
  const NumberScan r = ScanNumber(text);
  // Any trailing character fails, a trailing space included.
  if (r.digits == 0 || r.overflow || r.consumed != text.size()) return false;
  value = int32_t(r.value);
  return true;
}

int32_t ParseXmpLenientNumber(std::u16string_view text) {
  const NumberScan r = ScanNumber(text);
  // After an overflow the digits already read stand: "99999999999" gives 999999999, because a
  // tenth 9 would pass INT32_MAX.
  return r.digits == 0 ? 0 : int32_t(r.value);
}

bool ParseXmpDate(std::u16string_view text, TDateTime& date) {
  if (text.size() < 10) return false;
  int32_t year, month, day;
  TDateTime d = 0;
  // The characters at positions 4 and 7 are skipped without being checked.
  if (TryStrToInt(text.substr(0, 4), year) && TryStrToInt(text.substr(5, 2), month) &&
      TryStrToInt(text.substr(8, 2), day) && TryEncodeDate(year, month, day, d))
    date = d;
  else
    date = 0;
  return true;
}

WideString XmpDateText(TDateTime date) {
  // 0001-01-01 and 9999-12-31 as day counts.
  if (!std::isfinite(date) || date < -693593.0 || date >= 2958466.0) return WideString();
  int year, month, day;
  DecodeDate(std::trunc(date), year, month, day);
  return Format("%04d-%02d-%02d", year, month, day);
}

WideString XmpRegionNumber(float value) {
  if (!std::isfinite(value)) return u"0";
  char buf[64];
  // 64 bytes hold even FLT_MAX, which has 39 digits before the point, along with the sign and six
  // decimals.
  std::snprintf(buf, sizeof buf, "%.6f", double(value));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative value such as -0.0000001 prints as "-0.000000" and reaches this line as "-0".
  if (s == "-0") s = "0";
  return W(s);
}

bool ParseXmpRectangle(std::u16string_view text, float& x, float& y, float& width, float& height) {
  // Starting with one part means empty text gives a single empty part, and a trailing comma adds a
  // fifth part; both fail the count.
  std::vector<WideString> parts(1);
  for (char16_t c : text) {
    if (c == u' ') continue;
    if (c == u',')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  if (parts.size() != 4) return false;
  float v[4];
  for (size_t i = 0; i < 4; ++i) {
    double d;
    // The negated comparison also rejects NaN, along with infinities and values beyond float
    // range.
    if (!TryStrToFloat(parts[i], d) || !(std::fabs(d) <= double(FLT_MAX))) return false;
    v[i] = float(d);
  }
  x = v[0], y = v[1], width = v[2], height = v[3];
  return true;
}

}  // namespace vl
