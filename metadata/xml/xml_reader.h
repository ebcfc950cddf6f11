// The parser side of XML: a thin adaptor over pugixml that gives the XMP reader what it walks with.
// Names are the qualified names as written; "xmlns:" declarations are plain attributes. The parser
// reads no DTD and resolves no entity beyond the five predefined ones and character references,
// so nothing outside the bytes handed in is ever opened. Input size and nesting depth are capped.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "platform/core/types.h"

namespace vl {

inline constexpr size_t kMaxXmlBytes = size_t(16) << 20;  // one packet or side file
inline constexpr int kMaxXmlDepth = 64;                   // element nesting

class XmlElement {
 public:
  XmlElement() = default;
  explicit XmlElement(pugi::xml_node node) : node_(node) {}

  explicit operator bool() const { return bool(node_); }
  bool IsElement() const { return node_.type() == pugi::node_element; }
  // The qualified name as written ("dc:title"); empty for nodes other than elements.
  std::string_view Name() const { return IsElement() ? std::string_view(node_.name()) : std::string_view(); }
  bool Is(std::string_view name) const { return IsElement() && name == node_.name(); }
  bool HasChildNodes() const { return bool(node_.first_child()); }

  // Every child element in order.
  template <class F>
  void ForEachChildElement(F&& f) const {
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
      if (c.type() == pugi::node_element) f(XmlElement(c));
  }
  // Every attribute in order, with its qualified name and its value as UTF-8.
  template <class F>
  void ForEachAttribute(F&& f) const {
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
      f(std::string_view(a.name()), std::string_view(a.value()));
  }
  XmlElement FirstChildElement() const;
  XmlElement FirstChildNamed(std::string_view name) const;
  // Where the element's start tag opens ('<') in the text parsed, for a document whose text was
  // UTF-8; npos when it is not known.
  size_t Offset() const;

  // True when the attribute is present; its value as the parser gives it.
  bool Attribute(std::string_view name, WideString& value) const;
  // The text of every descendant text and CDATA node, concatenated in document order.
  WideString TextContent() const;

 private:
  pugi::xml_node node_;
};

class XmlReadDocument {
 public:
  // False for input that is not well-formed XML, larger than kMaxXmlBytes or nested deeper
  // than kMaxXmlDepth.
  bool Parse(std::span<const uint8_t> bytes);
  XmlElement DocumentElement() const { return XmlElement(doc_.document_element()); }
  // Whether the text parsed was UTF-8 (so that element offsets are positions in it).
  bool WasUtf8() const { return encoding_ == pugi::encoding_utf8; }
  // The document written back as UTF-8, on one line, without a declaration: what a text in
  // another encoding becomes before it is edited in place. Comments and processing instructions
  // are not kept by the parser and so are not written.
  std::vector<uint8_t> SaveUtf8() const;

  // Visits the document element and every node below it in document order, without recursion.
  template <class F>
  void Walk(F&& f) const {
    const pugi::xml_node top = doc_.document_element();
    for (pugi::xml_node n = top; n;) {
      f(XmlElement(n));
      if (n.first_child()) {
        n = n.first_child();
        continue;
      }
      while (n && n != top && !n.next_sibling()) n = n.parent();
      n = (n && n != top) ? n.next_sibling() : pugi::xml_node();
    }
  }

 private:
  pugi::xml_document doc_;
  pugi::xml_encoding encoding_ = pugi::encoding_auto;
};

}  // namespace vl
