/*
 * Converts text between UTF-8, the UTF-16 WideString and the Windows-1252 single-byte code page.
 * It also provides ASCII-only case folding, trimming, integer and float parsing and printf-style
 * formatting. Decoding goes through DecodeUtf8 and AppendUtf16, which either replace malformed
 * input with U+FFFD or, in the strict form, reject the whole text. One 64-bit routine parses
 * decimal and hexadecimal integers with a $ or 0x prefix, and the 32-bit one narrows its result.
 * Formatting renders to UTF-8 first and converts the result.
 */
#include "platform/core/strings.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/exceptions.h"

namespace vl {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five holes map to themselves as the system converter does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code points above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, whose top ten
// bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
void AppendUtf16(WideString& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(char16_t(cp));
  } else {
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns false (and advances by one) when it is malformed.
bool DecodeUtf8(std::string_view s, size_t& i, uint32_t& cp) {
  // Only the byte at i is consumed on failure, so the caller resumes at the next byte. A truncated
  // E2 82 fails at the lead, with too few bytes left, and then at the lone continuation byte,
  // giving two failures.
  const uint8_t c = uint8_t(s[i]);
  int extra;
  uint32_t min;
  if (c < 0x80) {
    cp = c;
    ++i;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  // Too few bytes remain for the continuation bytes the lead byte announces.
  if (s.size() - i <= size_t(extra)) {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const uint8_t t = uint8_t(s[i + k]);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (t & 0x3F);
  }
  // Rejects overlong forms such as C0 80 for NUL, whose value 0 is below min, as well as values
  // past U+10FFFF and encoded surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += extra + 1;
  return true;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

WideString Utf8ToWide(std::string_view utf8) {
  WideString out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp;
    if (DecodeUtf8(utf8, i, cp))
      AppendUtf16(out, cp);
    else
      out.push_back(u'\uFFFD');
  }
  return out;
}

// Any malformed sequence clears the output and fails, so a false result never leaves partial text.
bool TryUtf8ToWideStrict(std::string_view utf8, WideString& out) {
  out.clear();
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp;
    if (!DecodeUtf8(utf8, i, cp)) {
      out.clear();
      return false;
    }
    AppendUtf16(out, cp);
  }
  return true;
}

// The byte order mark is skipped only for the UTF-8 attempt; when that fails, all bytes, including
// any mark, go through the single-byte table.
WideString Utf8OrAnsiToWide(std::string_view bytes) {
  const std::string_view bom = "\xEF\xBB\xBF";
  WideString text;
  if (TryUtf8ToWideStrict(bytes.substr(bytes.starts_with(bom) ? bom.size() : 0), text)) return text;
  return AnsiToWide(bytes);
}

// Paired surrogates are combined into one code point; a surrogate without its partner is written
// as U+FFFD.
std::string WideToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

char16_t AnsiCharToWide(uint8_t c) {
  if (c >= 0x80 && c <= 0x9F) return kCp1252High[c - 0x80];
  return char16_t(c);
}

// Returns the byte for c or -1: ASCII and U+00A0..U+00FF map to themselves, and other characters
// are found by a linear search of the 0x80..0x9F table.
int WideCharToAnsi(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  return -1;
}

WideString AnsiToWide(std::string_view ansi) {
  WideString out;
  out.reserve(ansi.size());
  for (char c : ansi) out.push_back(AnsiCharToWide(uint8_t(c)));
  return out;
}

// Characters with no byte in the code page become '?', so the conversion never fails but may lose
// text.
std::string WideToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    const int b = WideCharToAnsi(c);
    out.push_back(b < 0 ? '?' : char(b));
  }
  return out;
}

// Only ASCII letters change case; other characters, accented ones included, are copied as they
// are.
WideString UpperCase(std::u16string_view s) {
  WideString out(s);
  for (auto& c : out)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return out;
}

WideString LowerCase(std::u16string_view s) {
  WideString out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

std::string LowerCaseA(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return out;
}

// Compares lengths first, so texts of different length are rejected without making the two
// upper-cased copies.
bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

// Every character up to and including the space is removed, control characters too, unlike
// IsSpace, which knows only four.
WideString TrimLeft(std::u16string_view s) {
  size_t b = 0;
  while (b < s.size() && s[b] <= u' ') ++b;
  return WideString(s.substr(b));
}

WideString TrimRight(std::u16string_view s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] <= u' ') --e;
  return WideString(s.substr(0, e));
}

WideString Trim(std::u16string_view s) { return TrimRight(TrimLeft(s)); }

// Leading whitespace and one sign are allowed, but trailing characters are not. A prefix with no
// digits fails, as does a lone "-". Digits accumulate in an unsigned value with overflow checks,
// so an overlong number fails instead of wrapping.
bool TryStrToInt64(std::u16string_view s, int64_t& value) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) neg = s[i++] == u'-';
  int base = 10;
  if (i < s.size() && s[i] == u'$') {
    base = 16, ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16, i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t acc = 0;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return false;
    if (__builtin_mul_overflow(acc, uint64_t(base), &acc) || __builtin_add_overflow(acc, uint64_t(d), &acc))
      return false;
  }
  // Hexadecimal skips the range checks below: "$FFFFFFFFFFFFFFFF" gives -1, and so does "-$1".
  if (base == 16) {
    // Hexadecimal text gives the bit pattern, as the platform's conversion does.
    value = neg ? int64_t(0 - acc) : int64_t(acc);
    return true;
  }
  // The negative limit is one larger, so "-9223372036854775808" is accepted.
  if (!neg && acc > uint64_t(INT64_MAX)) return false;
  if (neg && acc > uint64_t(INT64_MAX) + 1) return false;
  value = neg ? int64_t(0 - acc) : int64_t(acc);
  return true;
}

bool TryStrToInt(std::u16string_view s, int32_t& value) {
  int64_t v;
  if (!TryStrToInt64(s, v)) return false;
  // Hexadecimal up to $FFFFFFFF wraps to a 32-bit pattern; decimal must fit.
  const bool hex = s.find(u'$') != std::u16string_view::npos || s.find(u'x') != std::u16string_view::npos ||
                   s.find(u'X') != std::u16string_view::npos;
  // "$FFFFFFFF" arrives as 4294967295 and becomes -1. A negative hexadecimal value falls through
  // to the decimal range check, so "-$1" still gives -1.
  if (hex && v >= 0 && v <= int64_t(UINT32_MAX)) {
    value = int32_t(uint32_t(v));
    return true;
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = int32_t(v);
  return true;
}

int64_t StrToInt64(std::u16string_view s) {
  int64_t v;
  if (!TryStrToInt64(s, v)) RaiseIntConvertError(WideString(s));
  return v;
}

int32_t StrToInt(std::u16string_view s) {
  int32_t v;
  if (!TryStrToInt(s, v)) RaiseIntConvertError(WideString(s));
  return v;
}

WideString IntToStr(int64_t value) { return W(std::to_string(value)); }

// digits is a minimum width padded with zeros, with a negative width taken as 0: IntToHex(255, 4)
// is "00FF" and IntToHex(255, 1) is "FF".
WideString IntToHex(uint64_t value, int digits) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%0*llX", digits < 0 ? 0 : digits, (unsigned long long)value);
  return W(buf);
}

// Only digits, point, signs and exponent letters pass the filter, so "inf", "nan" and hexadecimal
// floats are rejected. strtod must also consume the whole text: "1e" stops before the e and fails.
bool TryStrToFloat(std::u16string_view s, double& value) {
  WideString t = Trim(s);
  if (t.empty() || t.size() > 400) return false;
  std::string a;
  a.reserve(t.size());
  for (char16_t c : t) {
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
      return false;
    a.push_back(char(c));
  }
  // strtod is locale-dependent only through LC_NUMERIC, which this process never changes from "C".
  char* end = nullptr;
  const double v = std::strtod(a.c_str(), &end);
  if (end != a.c_str() + a.size()) return false;
  value = v;
  return true;
}

double StrToFloat(std::u16string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) RaiseFloatConvertError(WideString(s));
  return v;
}

// Zero returns early, so -0 also gives "0". Otherwise %.15G keeps 15 significant digits, and 1e20
// prints as 1E+20 and becomes 1E20.
WideString FloatToStr(double value) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
  if (value == 0) return u"0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", value);
  std::string s(buf);
  // Split mantissa and exponent, strip trailing zeros of the mantissa, drop "+" and leading
  // zeros of the exponent: 1E+20 -> 1E20, 1.5E-07 -> 1.5E-7.
  std::string mant = s, exp;
  const size_t e = s.find('E');
  if (e != std::string::npos) mant = s.substr(0, e), exp = s.substr(e + 1);
  if (mant.find('.') != std::string::npos) {
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  }
  if (exp.empty()) return W(mant);
  bool neg = exp[0] == '-';
  size_t k = (exp[0] == '-' || exp[0] == '+') ? 1 : 0;
  while (k + 1 < exp.size() && exp[k] == '0') ++k;
  return W(mant + "E" + (neg ? "-" : "") + exp.substr(k));
}

// vsnprintf consumes the va_list, so the measuring pass uses a copy and the original is left for
// the real pass. A format error or an empty result gives empty text.
static std::string VFormat(const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::vector<char> buf(size_t(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), fmt, ap);
  return std::string(buf.data(), size_t(n));
}

std::string FormatA(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = VFormat(fmt, ap);
  va_end(ap);
  return s;
}

// Arguments are formatted as narrow text and then decoded as UTF-8, so malformed bytes from %s
// arguments become U+FFFD.
WideString Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = VFormat(fmt, ap);
  va_end(ap);
  return Utf8ToWide(s);
}

}  // namespace vl
