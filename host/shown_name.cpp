#include "host/shown_name.h"

namespace vl::host {

namespace {

bool CutsALine(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// The character as \uXXXX, of any string type.
template <typename Text>
void AppendEscaped(Text& text, char32_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char digit : {'\\', 'u', kHex[c >> 12], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF]})
    text += typename Text::value_type(digit);
}

}  // namespace

std::u16string ShownName(std::u16string_view name) {
  std::u16string text;
  text.reserve(name.size());
  for (const char16_t c : name) {
    if (CutsALine(c))
      AppendEscaped(text, c);
    else
      text += c;
  }
  return text;
}

std::string OneLine(std::string_view line) {
  const auto byte = [line](size_t at) { return at < line.size() ? static_cast<unsigned char>(line[at]) : 0u; };
  std::string text;
  text.reserve(line.size());
  for (size_t i = 0; i < line.size();) {
    // In UTF-8 the characters that cut a line are one byte (C0, DEL), two (C1: C2 80 to C2 9F) or
    // three (U+2028 and U+2029: E2 80 A8 and E2 80 A9). Every other byte, of a character or of no
    // valid sequence, is kept as it is.
    char32_t c = U'\ufffd';
    size_t length = 1;
    if (byte(i) < 0x80)
      c = byte(i);
    else if (byte(i) == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F)
      c = byte(i + 1), length = 2;
    else if (byte(i) == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9))
      c = byte(i + 2) == 0xA8 ? U'\u2028' : U'\u2029', length = 3;
    if (CutsALine(c))
      AppendEscaped(text, c);
    else
      text.append(line.substr(i, length));
    i += length;
  }
  return text;
}

}  // namespace vl::host
