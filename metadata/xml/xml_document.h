// A small in-memory XML document: a tree of nodes with ordered attributes, built in code and
// written to a stream. Its user is the XMP writer; packets are read through the parser adaptor in
// xml_reader.h, never through this model.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/core/streams.h"
#include "platform/core/types.h"

namespace vl {

enum TXmlNodeType { ntElement, ntText, ntCData, ntProcessingInstr, ntComment, ntDocument, ntDocType, ntXmlDecl };

// A set of node types; the empty set matches every type.
class TXmlNodeTypes {
 public:
  constexpr TXmlNodeTypes() = default;
  constexpr TXmlNodeTypes(std::initializer_list<TXmlNodeType> types) {
    for (TXmlNodeType t : types) bits_ |= uint16_t(1u << t);
  }
  constexpr bool Matches(TXmlNodeType t) const { return bits_ == 0 || (bits_ >> t) & 1u; }

 private:
  uint16_t bits_ = 0;
};
inline constexpr TXmlNodeTypes kElementsOnly{ntElement};

enum TXmlAttributeType { atValue, atSingle };

enum TXmlOption {
  doNodeAutoIndent,
  doCompact,
  doParseProcessingInstr,
  doPreserveWhiteSpace,
  doCaseInsensitive,
  doWriteBOM,
  doXMPOutput
};

class TXmlOptions {
 public:
  constexpr TXmlOptions() = default;
  constexpr TXmlOptions(std::initializer_list<TXmlOption> options) {
    for (TXmlOption o : options) Include(o);
  }
  constexpr bool Has(TXmlOption o) const { return (bits_ >> o) & 1u; }
  constexpr void Include(TXmlOption o) { bits_ |= uint16_t(1u << o); }
  constexpr void Exclude(TXmlOption o) { bits_ &= uint16_t(~(1u << o)); }
  constexpr bool operator==(const TXmlOptions&) const = default;

 private:
  uint16_t bits_ = 0;
};

class TXmlVerySimple;
class TXmlNode;

class TXmlAttribute {
 public:
  explicit TXmlAttribute(WideString name) : Name(std::move(name)) {}
  const WideString& Value() const { return value_; }
  // Giving an attribute a value makes it a name=value attribute.
  void SetValue(WideString value) {
    value_ = std::move(value);
    AttributeType = atValue;
  }

  WideString Name;
  TXmlAttributeType AttributeType = atSingle;

 private:
  WideString value_;
};

class TXmlAttributeList {
 public:
  explicit TXmlAttributeList(TXmlVerySimple* document) : Document(document) {}

  // A new valueless attribute at the end.
  TXmlAttribute* Add(const WideString& name);
  TXmlAttribute* Find(const WideString& name) const;
  void Delete(const WideString& name);
  bool HasAttribute(const WideString& name) const { return Find(name) != nullptr; }
  // " name" or " name=\"escaped value\"" for every attribute in order.
  WideString AsString() const;

  int Count() const { return int(items_.size()); }
  TXmlAttribute* Get(int index) const;  // EListError outside the list
  void Clear() { items_.clear(); }

  TXmlVerySimple* Document;

 private:
  std::vector<std::unique_ptr<TXmlAttribute>> items_;
};

class TXmlNodeList {
 public:
  TXmlNodeList(TXmlNode* parent, TXmlVerySimple* document) : Parent(parent), Document(document) {}

  // Takes the node over and makes the list's parent its parent.
  TXmlNode* Add(std::unique_ptr<TXmlNode> node);
  TXmlNode* Add(TXmlNodeType type = ntElement);
  TXmlNode* Add(const WideString& name, TXmlNodeType type = ntElement);
  TXmlNode* Insert(const WideString& name, int position, TXmlNodeType type = ntElement);

  TXmlNode* Find(const WideString& name, TXmlNodeTypes types = kElementsOnly) const;
  TXmlNode* Find(const WideString& name, const WideString& attrName, TXmlNodeTypes types = kElementsOnly) const;
  TXmlNode* Find(const WideString& name, const WideString& attrName, const WideString& attrValue,
                 TXmlNodeTypes types = kElementsOnly) const;
  TXmlNode* FindNode(const WideString& name, TXmlNodeTypes types = kElementsOnly) const { return Find(name, types); }
  // A list that does not own its nodes.
  std::vector<TXmlNode*> FindNodes(const WideString& name, TXmlNodeTypes types = kElementsOnly) const;
  bool HasNode(const WideString& name, TXmlNodeTypes types = kElementsOnly) const {
    return Find(name, types) != nullptr;
  }

  int Count() const { return int(items_.size()); }
  TXmlNode* Get(int index) const;  // EListError outside the list
  int IndexOf(const TXmlNode* node) const;
  TXmlNode* FirstChild() const { return items_.empty() ? nullptr : items_.front().get(); }
  TXmlNode* LastChild() const { return items_.empty() ? nullptr : items_.back().get(); }
  TXmlNode* NextSibling(const TXmlNode* node) const;
  TXmlNode* PreviousSibling(const TXmlNode* node) const;
  // Removes and frees the node when it is one of this list's.
  void Delete(const TXmlNode* node);
  void Clear() { items_.clear(); }

  TXmlNode* Parent;
  TXmlVerySimple* Document;

 private:
  bool NameMatches(const TXmlNode& node, const WideString& name, TXmlNodeTypes types) const;
  std::vector<std::unique_ptr<TXmlNode>> items_;
};

class TXmlNode {
 public:
  TXmlNode(TXmlNodeType type, TXmlVerySimple* document);
  TXmlNode(const TXmlNode&) = delete;
  TXmlNode& operator=(const TXmlNode&) = delete;
  ~TXmlNode();

  TXmlNode* AddChild(const WideString& name, TXmlNodeType type = ntElement);
  TXmlNode* InsertChild(const WideString& name, int position);

  // Sets (or appends) the attribute; an existing attribute keeps its place. Returns this node.
  TXmlNode* SetAttribute(const WideString& name, const WideString& value);
  WideString GetAttr(const WideString& name) const;
  void SetAttr(const WideString& name, const WideString& value) { SetAttribute(name, value); }
  bool HasAttribute(const WideString& name) const { return AttributeList.HasAttribute(name); }

  TXmlNode* SetText(const WideString& value) {
    Text = value;
    return this;
  }
  bool IsTextElement() const { return !Text.empty() && ChildNodes.Count() == 0; }

  TXmlNode* Find(const WideString& name, TXmlNodeTypes types = kElementsOnly) const {
    return ChildNodes.Find(name, types);
  }
  TXmlNode* Find(const WideString& name, const WideString& attrName, TXmlNodeTypes types = kElementsOnly) const {
    return ChildNodes.Find(name, attrName, types);
  }
  TXmlNode* Find(const WideString& name, const WideString& attrName, const WideString& attrValue,
                 TXmlNodeTypes types = kElementsOnly) const {
    return ChildNodes.Find(name, attrName, attrValue, types);
  }
  std::vector<TXmlNode*> FindNodes(const WideString& name, TXmlNodeTypes types = kElementsOnly) const {
    return ChildNodes.FindNodes(name, types);
  }
  bool HasChild(const WideString& name, TXmlNodeTypes types = kElementsOnly) const {
    return ChildNodes.HasNode(name, types);
  }

  TXmlNode* FirstChild() const { return ChildNodes.FirstChild(); }
  TXmlNode* LastChild() const { return ChildNodes.LastChild(); }
  TXmlNode* NextSibling() const;
  TXmlNode* PreviousSibling() const;
  bool HasChildNodes() const { return ChildNodes.Count() > 0; }
  // Empties text, attributes and children.
  void Clear();

  WideString Name;
  WideString Text;
  TXmlNodeType NodeType;
  TXmlNode* Parent = nullptr;
  TXmlVerySimple* Document;
  TXmlAttributeList AttributeList;
  TXmlNodeList ChildNodes;
};

class TXmlVerySimple {
 public:
  TXmlVerySimple();
  TXmlVerySimple(const TXmlVerySimple&) = delete;
  TXmlVerySimple& operator=(const TXmlVerySimple&) = delete;

  // Drops every top-level node, the header and the document element included.
  void Clear();
  TXmlNode* AddChild(const WideString& name, TXmlNodeType type = ntElement);
  // A node of this document that has no place in the tree yet.
  std::unique_ptr<TXmlNode> CreateNode(const WideString& name, TXmlNodeType type = ntElement);

  TXmlNode* Root() const { return root_.get(); }
  // The first top-level XML declaration.
  TXmlNode* Header() const;
  // The element set as document element while it stays at top level, else the first top-level
  // element.
  TXmlNode* DocumentElement() const;
  void SetDocumentElement(TXmlNode* node);                     // a node already in the tree
  TXmlNode* SetDocumentElement(std::unique_ptr<TXmlNode> node);  // appended at top level

  WideString Encoding() const { return HeaderAttr(u"encoding"); }
  WideString Version() const { return HeaderAttr(u"version"); }
  WideString StandAlone() const { return HeaderAttr(u"standalone"); }
  bool PreserveWhitespace() const { return Options.Has(doPreserveWhiteSpace); }

  // The document in its output encoding (see SaveToStream).
  std::vector<uint8_t> SaveToBytes();
  void SaveToStream(TStream& stream);
  void SaveToFile(const WideString& fileName);
  // The document as text, without a byte-order mark.
  WideString Text();

  // Entity coding of element text: & < > " and ' become entities.
  static WideString Escape(const WideString& text);
  static WideString Unescape(const WideString& text);

  TXmlOptions Options{doNodeAutoIndent, doWriteBOM};
  WideString NodeIndentStr = u"  ";
  WideString LineBreak = u"\r\n";

 private:
  WideString HeaderAttr(const WideString& name) const;
  void CreateHeader();
  WideString Serialise();
  void WriteNode(const TXmlNode& node, const WideString& indent, WideString& out);

  std::unique_ptr<TXmlNode> root_;
  TXmlNode* documentElement_ = nullptr;
  bool skipIndent_ = false;
};

}  // namespace vl
