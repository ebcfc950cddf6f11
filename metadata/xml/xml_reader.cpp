#include "metadata/xml/xml_reader.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "platform/core/strings.h"

namespace vl {

namespace {

// A character by its code, in UTF-8; a code that is no Unicode character (a surrogate, one past
// U+10FFFF) as U+FFFD.
void AppendCharacter(std::string& out, uint32_t code) {
  if (code > 0x10FFFF) code = 0xFFFD;
  if (code < 0x10000) {
    const char16_t unit = char16_t(code);
    out += WideToUtf8(std::u16string_view(&unit, 1));
  } else {
    const uint32_t above = code - 0x10000;
    const char16_t pair[2] = {char16_t(0xD800 + (above >> 10)), char16_t(0xDC00 + (above & 0x3FF))};
    out += WideToUtf8(std::u16string_view(pair, 2));
  }
}

// The length of the character reference at `at` ("&#65;", "&#x41;") and its code, or 0 when none
// stands there. A code past U+10FFFF stops counting there.
size_t CharacterReference(std::string_view s, size_t at, uint32_t& code) {
  size_t i = at + 2;
  const bool hex = i < s.size() && s[i] == 'x';
  if (hex) ++i;
  const size_t digits = i;
  code = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    uint32_t v;
    if (c >= '0' && c <= '9')
      v = uint32_t(c - '0');
    else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
      v = uint32_t((c | 0x20) - 'a' + 10);
    else
      break;
    code = std::min<uint32_t>(code * (hex ? 16 : 10) + v, 0x110000);
  }
  if (i == digits || i == s.size() || s[i] != ';') return 0;
  return i + 1 - at;
}

// The entity and character references of a text or attribute value, decoded as the parser
// decodes them, but in one respect: the parser's values are C strings, so that a reference to
// U+0000 (which XML does not allow in a document) would end the value there; it is dropped alone,
// and what follows it stays. A code that is no Unicode character becomes U+FFFD. Anything that is
// no reference stays as it was written.
std::string DecodeReferences(std::string_view s) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t amp = s.find('&', i);
    out.append(s.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
    if (amp == std::string_view::npos) break;
    i = amp + 1;
    const std::string_view rest = s.substr(amp);
    uint32_t code;
    if (rest.starts_with("&#")) {
      if (const size_t n = CharacterReference(s, amp, code)) {
        if (code != 0) AppendCharacter(out, code);
        i = amp + n;
        continue;
      }
    } else {
      const auto* e = std::find_if(std::begin(kEntities), std::end(kEntities),
                                   [&](const auto& entity) { return rest.starts_with(entity.first); });
      if (e != std::end(kEntities)) {
        out += e->second;
        i = amp + e->first.size();
        continue;
      }
    }
    out += '&';
  }
  return out;
}

// The references of a node's text, or of its attributes' values, decoded in place.
void DecodeNode(pugi::xml_node n) {
  if (n.type() == pugi::node_pcdata) {
    const std::string_view text = n.value();
    if (text.find('&') != std::string_view::npos) n.set_value(DecodeReferences(text).c_str());
    return;
  }
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view value = a.value();
    if (value.find('&') != std::string_view::npos) a.set_value(DecodeReferences(value).c_str());
  }
}

}  // namespace

XmlElement XmlElement::FirstChildElement() const {
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return XmlElement(c);
  return XmlElement();
}

XmlElement XmlElement::FirstChildNamed(std::string_view name) const {
  for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && name == c.name()) return XmlElement(c);
  return XmlElement();
}

size_t XmlElement::Offset() const {
  const ptrdiff_t at = node_.offset_debug();
  return at > 0 ? size_t(at) - 1 : std::string_view::npos;
}

bool XmlElement::Attribute(std::string_view name, WideString& value) const {
  for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
    if (name == a.name()) {
      value = Utf8ToWide(a.value());
      return true;
    }
  return false;
}

WideString XmlElement::TextContent() const {
  std::string text;
  const pugi::xml_node top = node_;
  for (pugi::xml_node n = top.first_child(); n;) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) text += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != top && !n.next_sibling()) n = n.parent();
    n = (n && n != top) ? n.next_sibling() : pugi::xml_node();
  }
  return Utf8ToWide(text);
}

bool XmlReadDocument::Parse(std::span<const uint8_t> bytes) {
  doc_.reset();
  encoding_ = pugi::encoding_auto;
  if (bytes.size() > kMaxXmlBytes) return false;
  // Without parse_doctype a DTD is skipped unread; pugixml never loads external entities. The
  // references are decoded below, node by node (see DecodeReferences).
  const pugi::xml_parse_result result =
      doc_.load_buffer(bytes.data(), bytes.size(), pugi::parse_default & ~pugi::parse_escapes, pugi::encoding_auto);
  if (!result || !doc_.document_element()) {
    doc_.reset();
    return false;
  }
  encoding_ = result.encoding;
  // Depth of every node, walked iteratively; each node's references decoded on the way.
  int depth = 0;
  const pugi::xml_node top = doc_.document_element();
  for (pugi::xml_node n = top; n;) {
    DecodeNode(n);
    if (n.first_child()) {
      if (++depth > kMaxXmlDepth) {
        doc_.reset();
        return false;
      }
      n = n.first_child();
      continue;
    }
    while (n && n != top && !n.next_sibling()) {
      n = n.parent();
      --depth;
    }
    n = (n && n != top) ? n.next_sibling() : pugi::xml_node();
  }
  return true;
}

std::vector<uint8_t> XmlReadDocument::SaveUtf8() const {
  struct Sink final : pugi::xml_writer {
    std::vector<uint8_t> bytes;
    void write(const void* data, size_t size) override {
      const auto* p = static_cast<const uint8_t*>(data);
      bytes.insert(bytes.end(), p, p + size);
    }
  } sink;
  doc_.save(sink, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(sink.bytes);
}

}  // namespace vl
