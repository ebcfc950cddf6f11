#include "metadata/xmp/xmp_reader.h"

#include <string>

#include "metadata/xml/xml_reader.h"
#include "metadata/xmp/xmp_merge.h"
#include "metadata/xmp/xmp_scope.h"
#include "metadata/xmp/xmp_record.h"
#include "metadata/xmp/xmp_values.h"
#include "platform/core/strings.h"

namespace vl::xmp {

const WideString* Node::FirstText() const {
  if (kind == Kind::Text) return &text;
  if (kind == Kind::Array && !items.empty()) return items.front().FirstText();
  return nullptr;
}

const WideString* Node::DefaultText() const {
  if (kind == Kind::Array)
    for (const Node& item : items)
      if (IsDefaultLanguage(item.lang)) return item.FirstText();
  return FirstText();
}

bool IsDefaultLanguage(std::u16string_view lang) {
  constexpr std::u16string_view kDefault = u"x-default";
  if (lang.size() != kDefault.size()) return false;
  for (size_t i = 0; i < lang.size(); ++i)
    if ((lang[i] >= u'A' && lang[i] <= u'Z' ? char16_t(lang[i] + 32) : lang[i]) != kDefault[i]) return false;
  return true;
}

namespace {

class Reader {
 public:
  explicit Reader(Node& out) : out_(out) {}

  // Finds the XMP meta elements (or an outermost rdf:RDF) and reads the descriptions inside.
  void Visit(const XmlElement& e, bool outermost = false) {
    Scope::Guard g(scope_, e);
    std::string_view local;
    const PacketRoot root = PacketRootOf(ElementName(e, local), local, outermost);
    if (root != PacketRoot::None) {
      found_ = true;
      if (root == PacketRoot::Meta)
        Meta(e);
      else
        Rdf(e);
      return;
    }
    e.ForEachChildElement([&](const XmlElement& c) { Visit(c); });
  }
  bool Found() const { return found_; }

 private:
  Ns ElementName(const XmlElement& e, std::string_view& local) const {
    std::string_view prefix;
    SplitQualifiedName(e.Name(), prefix, local);
    return scope_.Resolve(prefix);
  }
  // The name of a child element, resolved with the child's own declarations.
  Ns ChildName(const XmlElement& c, std::string_view& local) {
    Scope::Guard g(scope_, c);
    return ElementName(c, local);
  }

  // rdf:RDF inside the meta element, or descriptions straight inside it.
  void Meta(const XmlElement& meta) {
    meta.ForEachChildElement([&](const XmlElement& c) {
      std::string_view local;
      if (ChildName(c, local) != Ns::Rdf) return;
      if (local == "RDF") {
        Scope::Guard g(scope_, c);
        Rdf(c);
      } else if (local == "Description") {
        Description(c, out_);
      }
    });
  }

  // The descriptions of an rdf:RDF, whose declarations are in scope.
  void Rdf(const XmlElement& rdf) {
    rdf.ForEachChildElement([&](const XmlElement& d) { Description(d, out_); });
  }

  // The properties of a node element (a description), or of a property element that holds a
  // structure: its attributes, then its child elements, appended to the structure.
  void Description(const XmlElement& e, Node& structure) {
    Scope::Guard g(scope_, e);
    e.ForEachAttribute([&](std::string_view name, std::string_view value) {
      std::string_view prefix, local;
      SplitQualifiedName(name, prefix, local);
      if (IsNamespaceDeclaration(name) || prefix.empty()) return;
      const Ns ns = scope_.Resolve(prefix);
      if (ns == Ns::Rdf || ns == Ns::Xml) return;
      Node text;
      text.text = Utf8ToWide(value);
      structure.fields.push_back({ns, std::string(local), std::move(text)});
    });
    e.ForEachChildElement([&](const XmlElement& c) {
      std::string_view local;
      const Ns ns = ChildName(c, local);
      // Of the RDF names only rdf:value stands for a property (the plain value of a qualified one).
      if (ns == Ns::Rdf && local != "value") return;
      structure.fields.push_back({ns, std::string(local), Value(c)});
    });
  }

  // The value of a property element in whichever form it was written.
  Node Value(const XmlElement& e) {
    Scope::Guard g(scope_, e);
    Node node;
    WideString parseType, resource;
    bool hasProperties = false;
    e.ForEachAttribute([&](std::string_view name, std::string_view value) {
      std::string_view prefix, local;
      SplitQualifiedName(name, prefix, local);
      if (IsNamespaceDeclaration(name) || prefix.empty()) return;
      const Ns ns = scope_.Resolve(prefix);
      if (ns == Ns::Rdf && local == "parseType") parseType = Utf8ToWide(value);
      if (ns == Ns::Rdf && local == "resource") resource = Utf8ToWide(value);
      if (ns == Ns::Xml && local == "lang") node.lang = Utf8ToWide(value);
      if (ns != Ns::Rdf && ns != Ns::Xml) hasProperties = true;
    });

    XmlElement first = e.FirstChildElement();
    if (parseType == u"Resource") {
      node.kind = Node::Kind::Structure;
      Description(e, node);
      return Unqualified(std::move(node));
    }
    if (first) {
      std::string_view local;
      const Ns ns = ChildName(first, local);
      if (IsRdfContainer(ns, local)) {
        node.kind = Node::Kind::Array;
        e.ForEachChildElement([&](const XmlElement& container) {
          std::string_view containerLocal;
          if (!IsRdfContainer(ChildName(container, containerLocal), containerLocal)) return;
          Scope::Guard c(scope_, container);
          container.ForEachChildElement([&](const XmlElement& item) { node.items.push_back(Value(item)); });
        });
        return node;
      }
      node.kind = Node::Kind::Structure;
      if (ns == Ns::Rdf && local == "Description") {
        Description(first, node);
      } else {
        // Members as child elements of the property itself, beside any attributes.
        Description(e, node);
      }
      return Unqualified(std::move(node));
    }
    node.text = TrimXmlSpace(e.TextContent());
    if (node.text.empty() && !resource.empty()) {
      node.text = resource;
    } else if (node.text.empty() && hasProperties) {
      node.kind = Node::Kind::Structure;
      Description(e, node);
    }
    return node;
  }

  // A structure holding rdf:value is a value with qualifiers: the value alone counts, with the
  // language the element or its xml:lang qualifier gives it.
  static Node Unqualified(Node node) {
    WideString lang = node.lang;
    for (const Field& f : node.fields)
      if (f.ns == Ns::Xml && f.local == "lang" && f.value.kind == Node::Kind::Text) lang = f.value.text;
    for (Field& f : node.fields)
      if (f.ns == Ns::Rdf && f.local == "value") {
        Node value = std::move(f.value);
        if (value.lang.empty()) value.lang = std::move(lang);
        return value;
      }
    return node;
  }

  Node& out_;
  Scope scope_;
  bool found_ = false;
};

}  // namespace

bool ParsePacket(std::span<const uint8_t> bytes, Node& properties, std::vector<uint8_t>* utf8) {
  properties = Node();
  properties.kind = Node::Kind::Structure;
  XmlReadDocument doc;
  if (!doc.Parse(bytes)) return false;
  Reader reader(properties);
  reader.Visit(doc.DocumentElement(), true);
  if (!reader.Found()) return false;
  if (utf8) *utf8 = doc.WasUtf8() ? std::vector<uint8_t>(bytes.begin(), bytes.end()) : doc.SaveUtf8();
  return true;
}

}  // namespace vl::xmp

namespace vl {

bool TXMP::ReadXMPBytes(std::span<const uint8_t> bytes) {
  Clear();
  xmp::Node properties;
  std::vector<uint8_t> text;
  if (!xmp::ParsePacket(bytes, properties, &text)) return false;
  xmp::ReadMembers(*this, properties, xmp::Properties());
  read_.kept = xmp::KeepPacket(std::move(text), *this, properties);
  return true;
}

}  // namespace vl
