#include "platform/core/vl_utils.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

constexpr std::u16string_view kDayNames = u"MonTueWedThuFriSatSun";
constexpr std::u16string_view kMonthNames = u"JanFebMarAprMayJunJulAugSepOctNovDec";

// Exactly count bytes from the source's position (none for a count of 0 or less); EReadError
// when fewer remain.
std::vector<uint8_t> TakeBytes(TStream& source, int64_t count) {
  if (count <= 0) return {};
  return ReadStreamBytes(source, count);
}

std::string_view AsText(const std::vector<uint8_t>& bytes, size_t from = 0) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, bytes.size() - from);
}

bool StartsWith(const std::vector<uint8_t>& b, std::initializer_list<uint8_t> mark) {
  if (b.size() < mark.size()) return false;
  size_t i = 0;
  for (uint8_t m : mark)
    if (b[i++] != m) return false;
  return true;
}

WideString Utf16Text(const std::vector<uint8_t>& b, size_t from, bool bigEndian) {
  WideString out;
  out.reserve((b.size() - from) / 2);
  for (size_t i = from; i + 1 < b.size(); i += 2)
    out.push_back(bigEndian ? char16_t((b[i] << 8) | b[i + 1]) : char16_t(b[i] | (b[i + 1] << 8)));
  return out;
}

// Characters [from, from + len) of text (1-based, as the fixed positions are given) read as an
// integer; false when the text is too short or the part is no integer.
bool IntAt(const WideString& text, size_t from, size_t len, int& value) {
  if (text.size() < from - 1 + len) return false;
  return TryStrToInt(std::u16string_view(text).substr(from - 1, len), value);
}

}  // namespace

bool IsExistingFile(const WideString& path) { return FileExists(path); }

void WriteTextToStream(TStream& stream, const WideString& text) {
  const std::string utf8 = WideToUtf8(text);
  stream.WriteBuffer(utf8.data(), int64_t(utf8.size()));
}

WideString ReadTextFromStream(TStream& stream) {
  const std::vector<uint8_t> bytes = TakeBytes(stream, stream.Size() - stream.Position());
  if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) return Utf8ToWide(AsText(bytes, 3));
  if (StartsWith(bytes, {0xFF, 0xFE})) return Utf16Text(bytes, 2, false);
  if (StartsWith(bytes, {0xFE, 0xFF})) return Utf16Text(bytes, 2, true);
  return Utf8ToWide(AsText(bytes));
}

WideString ReadUTF8OrAnsiText(TStream& source, int64_t count) {
  return Utf8OrAnsiToWide(AsText(TakeBytes(source, count)));
}

std::string ReadAnsiTextA(TStream& source, int64_t count) {
  // Windows-1252 maps every byte to a character and back (its five holes map to themselves), so
  // the round trip through text gives the bytes unchanged.
  const std::vector<uint8_t> bytes = TakeBytes(source, count);
  return std::string(AsText(bytes));
}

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

WideString StripLeadingDot(const WideString& text) {
  if (text.size() >= 2 && text[0] == u'.') return text.substr(1);
  return text;
}

}  // namespace vl
