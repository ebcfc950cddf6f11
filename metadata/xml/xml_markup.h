// Where things stand in XML text that a parser has already accepted: the attributes of a start
// tag and the end of an element, as byte positions. With them a document is edited in place, so
// that every byte outside the edits stays exactly as it was written.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vl {

struct XmlAttributeSpan {
  size_t begin;           // the white space before the name
  size_t end;             // just after the closing quote
  std::string_view name;  // the qualified name as written
};

struct XmlStartTag {
  size_t end = 0;      // just after its '>'
  bool empty = false;  // an empty-element tag ("/>")
  std::vector<XmlAttributeSpan> attributes;
};

// XML white space: space, tab, CR and LF.
constexpr bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The start tag whose '<' stands at lt. False when the text holds none there.
bool ScanXmlStartTag(std::string_view text, size_t lt, XmlStartTag& tag);
// Just after the element whose start tag opens at lt: after its end tag, or after an
// empty-element tag. npos when the text does not close it. Each byte is looked at once.
size_t XmlElementEnd(std::string_view text, size_t lt);

}  // namespace vl
