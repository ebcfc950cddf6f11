/*
 * Finds byte positions in XML text without building a tree. ScanXmlStartTag walks one start tag
 * and records each attribute's span. XmlElementEnd uses it to step over child start tags, counting
 * depth until the end tag that closes the element. End tags are matched by count, not by name.
 */
#include "metadata/xml/xml_markup.h"

namespace vl {

namespace {

constexpr size_t kNone = std::string_view::npos;

size_t SkipXmlSpace(std::string_view text, size_t p) {
  while (p < text.size() && IsXmlSpace(text[p])) ++p;
  return p;
}

// Just after the first occurrence of what at or after from; npos when there is none.
size_t After(std::string_view text, size_t from, std::string_view what) {
  const size_t at = text.find(what, from);
  return at == kNone ? kNone : at + what.size();
}

// Just after a comment, CDATA section, processing instruction or declaration opening at lt.
size_t AfterMarkup(std::string_view text, size_t lt) {
  // Any other "<!" form, such as a DOCTYPE, ends at its first '>'.
  const std::string_view rest = text.substr(lt);
  if (rest.starts_with("<!--")) return After(text, lt + 4, "-->");
  if (rest.starts_with("<![CDATA[")) return After(text, lt + 9, "]]>");
  if (rest.starts_with("<?")) return After(text, lt + 2, "?>");
  return After(text, lt + 2, ">");
}

}  // namespace

bool ScanXmlStartTag(std::string_view text, size_t lt, XmlStartTag& tag) {
  tag = XmlStartTag();
  const size_t n = text.size();
  if (lt >= n || text[lt] != '<') return false;
  size_t p = lt + 1;
  while (p < n && !IsXmlSpace(text[p]) && text[p] != '>' && text[p] != '/') ++p;
  if (p == lt + 1) return false;
  for (;;) {
    const size_t space = p;
    p = SkipXmlSpace(text, p);
    if (p >= n) return false;
    if (text[p] == '>' || (text[p] == '/' && p + 1 < n && text[p + 1] == '>')) {
      tag.empty = text[p] == '/';
      tag.end = p + (tag.empty ? 2 : 1);
      return true;
    }
    // E.g. <a x="1"y="2"> fails here, since no white space follows the first value.
    if (space == p) return false;  // attributes stand apart from the name and each other
    const size_t nameBegin = p;
    while (p < n && !IsXmlSpace(text[p]) && text[p] != '=' && text[p] != '>' && text[p] != '/') ++p;
    const std::string_view name = text.substr(nameBegin, p - nameBegin);
    p = SkipXmlSpace(text, p);
    if (name.empty() || p >= n || text[p] != '=') return false;
    p = SkipXmlSpace(text, p + 1);
    if (p >= n || (text[p] != '"' && text[p] != '\'')) return false;
    // The value ends at the next quote of the kind that opened it, so a '>' inside the quotes
    // never ends the tag.
    const size_t close = text.find(text[p], p + 1);
    if (close == kNone) return false;
    p = close + 1;
    // Because the span starts at the white space before the name, it can be cut out whole and the
    // tag stays well formed.
    tag.attributes.push_back({space, p, name});
  }
}

size_t XmlElementEnd(std::string_view text, size_t lt) {
  XmlStartTag tag;
  if (!ScanXmlStartTag(text, lt, tag)) return kNone;
  if (tag.empty) return tag.end;
  size_t depth = 1;
  for (size_t p = tag.end;;) {
    const size_t next = text.find('<', p);
    if (next == kNone || next + 1 >= text.size()) return kNone;
    const char c = text[next + 1];
    // Comments, CDATA sections and the like are skipped whole, so a '<' inside them is never
    // counted as a tag.
    if (c == '!' || c == '?') {
      p = AfterMarkup(text, next);
    } else if (c == '/') {
      // E.g. for <a><b/><c></c></a>, depth goes 1, 1, 2, 1, 0, and the result is the position just
      // past the '>' of </a>.
      p = After(text, next + 2, ">");
      if (p != kNone && --depth == 0) return p;
    } else {
      if (!ScanXmlStartTag(text, next, tag)) return kNone;
      if (!tag.empty) ++depth;
      p = tag.end;
    }
    if (p == kNone) return kNone;
  }
}

}  // namespace vl
