/*
 * Three single-pass filters over UTF-16 text, each building a new string one unit at a time. Two
 * are entity encoders that differ on the apostrophe and on tab, CR and LF. The third removes or
 * replaces characters that XML 1.0 forbids.
 */
#include "metadata/xml/xml_text.h"

namespace vl {

WideString XmlEscapeAttribute(std::u16string_view value) {
  WideString s;
  s.reserve(value.size());
  for (char16_t c : value) {
    switch (c) {
      case u'&': s += u"&amp;"; break;
      case u'<': s += u"&lt;"; break;
      case u'>': s += u"&gt;"; break;
      case u'"': s += u"&quot;"; break;
      // E.g. "a\tb" becomes "a&#x9;b".
      case u'\t': s += u"&#x9;"; break;
      case u'\n': s += u"&#xA;"; break;
      case u'\r': s += u"&#xD;"; break;
      default: s += c;
    }
  }
  return s;
}

WideString XmlEscapeText(std::u16string_view text) {
  WideString s;
  s.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&': s += u"&amp;"; break;
      case u'<': s += u"&lt;"; break;
      case u'>': s += u"&gt;"; break;
      case u'"': s += u"&quot;"; break;
      case u'\'': s += u"&apos;"; break;
      default: s += c;
    }
  }
  return s;
}

WideString XmlCleanText(std::u16string_view text) {
  WideString s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') continue;
    if (c == 0xFFFE || c == 0xFFFF) continue;
    // A high surrogate is kept only when a low one follows it; both units are copied and i skips
    // past the second.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        s += c;
        s += text[++i];
      } else {
        s += char16_t(0xFFFD);
      }
      continue;
    }
    // A low surrogate gets here only when it is unpaired, since the low half of a pair was
    // consumed above.
    if (c >= 0xDC00 && c <= 0xDFFF) {
      s += char16_t(0xFFFD);
      continue;
    }
    s += c;
  }
  return s;
}

}  // namespace vl
