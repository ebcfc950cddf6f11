#include "host/shown_name.h"

namespace vl::host {

namespace {

bool CutsALine(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

}  // namespace

std::u16string ShownName(std::u16string_view name) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string text;
  text.reserve(name.size());
  for (const char16_t c : name) {
    if (CutsALine(c))
      text += {u'\\', u'u', kHex[c >> 12], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
    else
      text += c;
  }
  return text;
}

}  // namespace vl::host
