#include "metadata/xml/xml_reader.h"

#include "platform/core/strings.h"

namespace vl {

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
  // Without parse_doctype a DTD is skipped unread; pugixml never loads external entities.
  const pugi::xml_parse_result result =
      doc_.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result || !doc_.document_element()) {
    doc_.reset();
    return false;
  }
  encoding_ = result.encoding;
  // Depth of every node, walked iteratively.
  int depth = 0;
  const pugi::xml_node top = doc_.document_element();
  for (pugi::xml_node n = top; n;) {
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
