/*
 * Converts identifiers between Guid and their 36-character hyphenated text, with or without
 * braces. ParseGuid checks the layout first and then reads each field's hex digits. The UTF-16
 * overload narrows the text to ASCII and reuses it, and MakeGuid turns a parse failure into an
 * exception.
 */
#include "platform/com/guid.h"

#include <stdexcept>

#include "platform/core/strings.h"

namespace vl::com {

namespace {

// -1 marks a character that is not hex, and ReadHex stops on it.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `pos` into value.
bool ReadHex(std::string_view s, size_t pos, int digits, uint64_t& value) {
  value = 0;
  for (int i = 0; i < digits; ++i) {
    // Lengths are checked beforehand, so pos plus digits stays inside s.
    const int v = HexValue(s[pos + size_t(i)]);
    if (v < 0) return false;
    value = (value << 4) | uint64_t(v);
  }
  return true;
}

}  // namespace

std::optional<Guid> ParseGuid(std::string_view s) {
  // 38 characters must be braces around the 36-character form; any other length must already be
  // 36.
  if (s.size() == 38) {
    if (s.front() != '{' || s.back() != '}') return std::nullopt;
    s = s.substr(1, 36);
  }
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
  Guid g;
  uint64_t v;
  if (!ReadHex(s, 0, 8, v)) return std::nullopt;
  g.data1 = uint32_t(v);
  if (!ReadHex(s, 9, 4, v)) return std::nullopt;
  g.data2 = uint16_t(v);
  if (!ReadHex(s, 14, 4, v)) return std::nullopt;
  g.data3 = uint16_t(v);
  // The last 16 hex digits fill data4 two at a time, around the hyphen at 23: positions 19 and 21
  // come before it, and 24 through 34 after.
  static constexpr size_t kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(s, kBytePos[i], 2, v)) return std::nullopt;
    g.data4[i] = uint8_t(v);
  }
  return g;
}

std::optional<Guid> ParseGuid(std::u16string_view text) {
  std::string narrow;
  for (char16_t c : text) {
    // A non-ASCII unit can be neither a hex digit nor a brace, so rejecting it early changes no
    // result.
    if (c > 0x7F) return std::nullopt;
    narrow += char(c);
  }
  return ParseGuid(std::string_view(narrow));
}

Guid MakeGuid(std::string_view text) {
  const auto g = ParseGuid(text);
  if (!g) throw std::invalid_argument("malformed identifier literal");
  return *g;
}

std::string GuidToString(const Guid& g) {
  return FormatA("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.data1), unsigned(g.data2),
                 unsigned(g.data3), g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5],
                 g.data4[6], g.data4[7]);
}

WideString GuidToWide(const Guid& guid) { return Utf8ToWide(GuidToString(guid)); }

}  // namespace vl::com
