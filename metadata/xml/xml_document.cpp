/*
 * Builds, edits and writes an XML tree. The document owns a root node of type ntDocument that is
 * its own parent; top-level nodes, starting with the xml declaration made at construction, are its
 * children, and each node owns its attributes and children through lists of unique_ptr, so
 * deleting one destroys its subtree. Name lookups compare without case when the document's options
 * hold doCaseInsensitive. Serialise walks the tree in order through WriteNode, whose skipIndent_
 * flag carries between calls to keep text and the tags around it on one line; SaveToBytes then
 * encodes the result.
 */
#include "metadata/xml/xml_document.h"

#include "metadata/xml/xml_text.h"
#include "platform/core/exceptions.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/strings.h"

namespace vl {

// ---- attributes ----

TXmlAttribute* TXmlAttributeList::Add(const WideString& name) {
  items_.push_back(std::make_unique<TXmlAttribute>(name));
  return items_.back().get();
}

TXmlAttribute* TXmlAttributeList::Find(const WideString& name) const {
  // A list made without a document always compares case-sensitively.
  const bool anyCase = Document && Document->Options.Has(doCaseInsensitive);
  for (const auto& a : items_)
    if (anyCase ? SameText(a->Name, name) : a->Name == name) return a.get();
  return nullptr;
}

void TXmlAttributeList::Delete(const WideString& name) {
  TXmlAttribute* a = Find(name);
  if (!a) return;
  // The list owns each attribute, so erasing destroys it and leaves dangling any pointer Add or
  // Find gave out for it.
  for (auto it = items_.begin(); it != items_.end(); ++it)
    if (it->get() == a) {
      items_.erase(it);
      return;
    }
}

TXmlAttribute* TXmlAttributeList::Get(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[size_t(index)].get();
}

WideString TXmlAttributeList::AsString() const {
  WideString s;
  for (const auto& a : items_) {
    s += u' ';
    s += a->Name;
    // Only atValue attributes get ="..." with their value escaped; any other type is written as
    // its bare name.
    if (a->AttributeType == atValue) {
      s += u"=\"";
      s += XmlEscapeAttribute(a->Value());
      s += u'"';
    }
  }
  return s;
}

// ---- node lists ----

TXmlNode* TXmlNodeList::Add(std::unique_ptr<TXmlNode> node) {
  // The node takes the list's owner as parent; for the root's list that is the root itself.
  node->Parent = Parent;
  items_.push_back(std::move(node));
  return items_.back().get();
}

TXmlNode* TXmlNodeList::Add(TXmlNodeType type) { return Add(std::make_unique<TXmlNode>(type, Document)); }

TXmlNode* TXmlNodeList::Add(const WideString& name, TXmlNodeType type) {
  TXmlNode* n = Add(type);
  n->Name = name;
  return n;
}

TXmlNode* TXmlNodeList::Insert(const WideString& name, int position, TXmlNodeType type) {
  // A position equal to Count is allowed and appends; anything outside 0..Count raises.
  if (position < 0 || position > Count()) RaiseListIndexError(position);
  auto node = std::make_unique<TXmlNode>(type, Document);
  node->Name = name;
  node->Parent = Parent;
  TXmlNode* n = node.get();
  items_.insert(items_.begin() + position, std::move(node));
  return n;
}

bool TXmlNodeList::NameMatches(const TXmlNode& node, const WideString& name, TXmlNodeTypes types) const {
  if (!types.Matches(node.NodeType)) return false;
  const bool anyCase = Document && Document->Options.Has(doCaseInsensitive);
  return anyCase ? SameText(node.Name, name) : node.Name == name;
}

TXmlNode* TXmlNodeList::Find(const WideString& name, TXmlNodeTypes types) const {
  for (const auto& n : items_)
    if (NameMatches(*n, name, types)) return n.get();
  return nullptr;
}

TXmlNode* TXmlNodeList::Find(const WideString& name, const WideString& attrName, TXmlNodeTypes types) const {
  for (const auto& n : items_)
    if (NameMatches(*n, name, types) && n->HasAttribute(attrName)) return n.get();
  return nullptr;
}

TXmlNode* TXmlNodeList::Find(const WideString& name, const WideString& attrName, const WideString& attrValue,
                             TXmlNodeTypes types) const {
  for (const auto& n : items_) {
    if (!NameMatches(*n, name, types)) continue;
    const TXmlAttribute* a = n->AttributeList.Find(attrName);
    if (a && a->Value() == attrValue) return n.get();
  }
  return nullptr;
}

std::vector<TXmlNode*> TXmlNodeList::FindNodes(const WideString& name, TXmlNodeTypes types) const {
  std::vector<TXmlNode*> found;
  for (const auto& n : items_)
    if (NameMatches(*n, name, types)) found.push_back(n.get());
  return found;
}

void TXmlNodeList::Delete(const TXmlNode* node) {
  const int index = IndexOf(node);
  if (index < 0) return;
  // The document must not go on pointing at a top-level node that is gone.
  if (Document && Parent == Document->Root() && Document->DocumentElement() == node)
    Document->SetDocumentElement(static_cast<TXmlNode*>(nullptr));
  items_.erase(items_.begin() + index);
}

TXmlNode* TXmlNodeList::Get(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return items_[size_t(index)].get();
}

int TXmlNodeList::IndexOf(const TXmlNode* node) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == node) return int(i);
  return -1;
}

TXmlNode* TXmlNodeList::NextSibling(const TXmlNode* node) const {
  const int i = IndexOf(node);
  // IndexOf is a linear search, so finding a sibling costs a scan of the list; a node not in the
  // list has none.
  return i >= 0 && i + 1 < Count() ? items_[size_t(i + 1)].get() : nullptr;
}

TXmlNode* TXmlNodeList::PreviousSibling(const TXmlNode* node) const {
  const int i = IndexOf(node);
  return i > 0 ? items_[size_t(i - 1)].get() : nullptr;
}

// ---- nodes ----

TXmlNode::TXmlNode(TXmlNodeType type, TXmlVerySimple* document)
    : NodeType(type), Document(document), AttributeList(document), ChildNodes(this, document) {}

TXmlNode::~TXmlNode() = default;

TXmlNode* TXmlNode::AddChild(const WideString& name, TXmlNodeType type) { return ChildNodes.Add(name, type); }

TXmlNode* TXmlNode::InsertChild(const WideString& name, int position) {
  return ChildNodes.Insert(name, position, ntElement);
}

TXmlNode* TXmlNode::SetAttribute(const WideString& name, const WideString& value) {
  TXmlAttribute* a = AttributeList.Find(name);
  if (!a) a = AttributeList.Add(name);
  a->SetValue(value);
  return this;
}

WideString TXmlNode::GetAttr(const WideString& name) const {
  const TXmlAttribute* a = AttributeList.Find(name);
  return a ? a->Value() : WideString();
}

TXmlNode* TXmlNode::NextSibling() const {
  // The root is its own parent, so this test gives it no siblings instead of searching its own
  // children for it.
  return Parent && Parent != this ? Parent->ChildNodes.NextSibling(this) : nullptr;
}

TXmlNode* TXmlNode::PreviousSibling() const {
  return Parent && Parent != this ? Parent->ChildNodes.PreviousSibling(this) : nullptr;
}

void TXmlNode::Clear() {
  Text.clear();
  AttributeList.Clear();
  ChildNodes.Clear();
}

// ---- document ----

TXmlVerySimple::TXmlVerySimple() : root_(std::make_unique<TXmlNode>(ntDocument, this)) {
  // A parent of itself marks the root; NextSibling and PreviousSibling rely on it.
  root_->Parent = root_.get();
  CreateHeader();
}

void TXmlVerySimple::CreateHeader() {
  // Position 0 makes the declaration the first top-level node, which WriteNode then writes with no
  // line break before it.
  TXmlNode* header = root_->ChildNodes.Insert(u"xml", 0, ntXmlDecl);
  header->SetAttribute(u"version", u"1.0");
  header->SetAttribute(u"encoding", u"utf-8");
}

void TXmlVerySimple::Clear() {
  // Clearing the root removes the declaration too, so Header returns nullptr and HeaderAttr the
  // empty text until one is added again.
  root_->Clear();
  documentElement_ = nullptr;
}

TXmlNode* TXmlVerySimple::Header() const {
  for (int i = 0; i < root_->ChildNodes.Count(); ++i)
    if (root_->ChildNodes.Get(i)->NodeType == ntXmlDecl) return root_->ChildNodes.Get(i);
  return nullptr;
}

TXmlNode* TXmlVerySimple::DocumentElement() const {
  // The cached element is used only while it is still a top-level child; otherwise the first
  // ntElement child stands in, or nullptr.
  if (documentElement_ && root_->ChildNodes.IndexOf(documentElement_) >= 0) return documentElement_;
  for (int i = 0; i < root_->ChildNodes.Count(); ++i)
    if (root_->ChildNodes.Get(i)->NodeType == ntElement) return root_->ChildNodes.Get(i);
  return nullptr;
}

TXmlNode* TXmlVerySimple::AddChild(const WideString& name, TXmlNodeType type) {
  return root_->ChildNodes.Add(name, type);
}

std::unique_ptr<TXmlNode> TXmlVerySimple::CreateNode(const WideString& name, TXmlNodeType type) {
  auto n = std::make_unique<TXmlNode>(type, this);
  n->Name = name;
  return n;
}

void TXmlVerySimple::SetDocumentElement(TXmlNode* node) { documentElement_ = node; }

TXmlNode* TXmlVerySimple::SetDocumentElement(std::unique_ptr<TXmlNode> node) {
  TXmlNode* n = root_->ChildNodes.Add(std::move(node));
  documentElement_ = n;
  return n;
}

WideString TXmlVerySimple::HeaderAttr(const WideString& name) const {
  const TXmlNode* header = Header();
  return header ? header->GetAttr(name) : WideString();
}

WideString TXmlVerySimple::Escape(const WideString& text) { return XmlEscapeText(text); }

WideString TXmlVerySimple::Unescape(const WideString& text) {
  static const std::pair<std::u16string_view, char16_t> kEntities[] = {
      {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}, {u"&amp;", u'&'}};
  WideString s = text;
  for (const auto& [entity, ch] : kEntities) {
    WideString out;
    size_t from = 0;
    // Each pass copies the text between matches into out and one character for each match;
    // "a&lt;b" gives "a", "<", then the tail "b" below.
    for (size_t at; (at = s.find(entity, from)) != WideString::npos; from = at + entity.size()) {
      out.append(s, from, at - from);
      out += ch;
    }
    out.append(s, from, WideString::npos);
    s = std::move(out);
  }
  return s;
}

void TXmlVerySimple::WriteNode(const TXmlNode& node, const WideString& indent, WideString& out) {
  auto prefix = [&]() {
    // The first top-level node, and a node right after text, opens with no line break or indent so
    // text and tags stay together.
    if (root_->ChildNodes.FirstChild() == &node || skipIndent_) {
      skipIndent_ = false;
      out += u'<';
    } else {
      out += LineBreak;
      out += indent;
      out += u'<';
    }
  };
  switch (node.NodeType) {
    case ntText:
      // A text node is written as it is, unescaped, and the next node follows it on the same line.
      out += node.Text;
      skipIndent_ = true;
      return;
    case ntCData:
      out += u"<![CDATA[";
      out += node.Text;
      out += u"]]>";
      return;
    case ntProcessingInstr:
      prefix();
      out += u'?';
      // A processing instruction with no attributes writes its Text after the '?'; with
      // attributes, its Name and them.
      if (node.AttributeList.Count() == 0) {
        out += node.Text;
      } else {
        out += node.Name;
        out += node.AttributeList.AsString();
      }
      out += u"?>";
      return;
    case ntComment:
      prefix();
      out += u"!--";
      out += node.Text;
      out += u"-->";
      return;
    case ntDocType:
      prefix();
      out += u"!DOCTYPE ";
      out += node.Text;
      out += u'>';
      return;
    case ntXmlDecl:
      prefix();
      out += u'?';
      out += node.Name;
      out += node.AttributeList.AsString();
      out += u"?>";
      return;
    default:
      break;
  }
  prefix();
  out += node.Name;
  out += node.AttributeList.AsString();
  const bool hasChildren = node.ChildNodes.Count() > 0;
  // An element with neither text nor children is written self-closing.
  if (node.Text.empty() && !hasChildren) {
    out += u"/>";
    return;
  }
  out += u'>';
  if (!node.Text.empty()) {
    out += XmlEscapeText(node.Text);
    // Text before children makes the first child follow it directly.
    if (hasChildren) skipIndent_ = true;
  }
  // In compact mode every level gets the empty indent.
  const WideString childIndent = Options.Has(doCompact) ? WideString() : indent + NodeIndentStr;
  for (int i = 0; i < node.ChildNodes.Count(); ++i) WriteNode(*node.ChildNodes.Get(i), childIndent, out);
  // The closing tag goes on its own indented line only when there are children and skipIndent_ is
  // not left set, as a last text child leaves it.
  if (hasChildren && !skipIndent_) {
    out += LineBreak;
    out += indent;
  }
  out += u"</";
  out += node.Name;
  out += u'>';
}

WideString TXmlVerySimple::Serialise() {
  // Compact output empties LineBreak itself, so the line breaks stay gone for later calls too.
  if (Options.Has(doCompact)) LineBreak.clear();
  // The flag outlives each call, so it is reset before a new walk.
  skipIndent_ = false;
  WideString out;
  for (int i = 0; i < root_->ChildNodes.Count(); ++i) WriteNode(*root_->ChildNodes.Get(i), WideString(), out);
  // Whatever the tree holds, the document never carries a character that XML forbids.
  return XmlCleanText(out);
}

WideString TXmlVerySimple::Text() { return Serialise(); }

std::vector<uint8_t> TXmlVerySimple::SaveToBytes() {
  const WideString text = Serialise();
  std::string bytes;
  const WideString encoding = Encoding();
  // doXMPOutput writes UTF-8 with no byte-order mark whatever the declared encoding; otherwise
  // utf-8 in any case gives UTF-8, with the mark under doWriteBOM, and any other encoding goes
  // through WideToAnsi.
  if (Options.Has(doXMPOutput)) {
    bytes = WideToUtf8(text);
  } else if (SameText(encoding, u"utf-8")) {
    if (Options.Has(doWriteBOM)) bytes = "\xEF\xBB\xBF";
    bytes += WideToUtf8(text);
  } else {
    bytes = WideToAnsi(text);
  }
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void TXmlVerySimple::SaveToStream(TStream& stream) { stream.WriteBytes(SaveToBytes()); }

void TXmlVerySimple::SaveToFile(const WideString& fileName) { WriteFileBytes(fileName, SaveToBytes()); }

}  // namespace vl
