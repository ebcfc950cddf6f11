#include "metadata/xmp/xmp_reader.h"

#include <string>
#include <unordered_map>

#include "metadata/xml/xml_reader.h"
#include "metadata/xmp/xmp_record.h"
#include "metadata/xmp/xmp_values.h"
#include "platform/core/strings.h"

namespace vl::xmp {

const WideString* Node::FirstText() const {
  if (kind == Kind::Text) return &text;
  if (kind == Kind::Array && !items.empty()) return items.front().FirstText();
  return nullptr;
}

namespace {

// "prefix:local" split at its colon; a name without one has an empty prefix.
void SplitName(std::string_view qualified, std::string_view& prefix, std::string_view& local) {
  const size_t colon = qualified.find(':');
  prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
  local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

bool IsDeclaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// The three kinds of RDF array; items of any name inside them are read.
bool IsContainer(Ns ns, std::string_view local) {
  return ns == Ns::Rdf && (local == "Bag" || local == "Seq" || local == "Alt");
}

// The namespace declarations in scope while the tree is walked: each prefix maps to the stack of
// its bindings, innermost last, so a lookup costs the same however many declarations there are.
class Scope {
 public:
  // Takes the declarations of an element for as long as the guard lives.
  class Guard {
   public:
    Guard(Scope& scope, const XmlElement& e) : scope_(scope), mark_(scope.pushed_.size()) {
      e.ForEachAttribute([&](std::string_view name, std::string_view value) {
        if (!IsDeclaration(name)) return;
        std::string prefix(name.size() > 5 ? name.substr(6) : std::string_view());
        scope_.bindings_[prefix].push_back(NamespaceOfUri(Utf8ToWide(value)));
        scope_.pushed_.push_back(std::move(prefix));
      });
    }
    ~Guard() {
      while (scope_.pushed_.size() > mark_) {
        scope_.bindings_[scope_.pushed_.back()].pop_back();
        scope_.pushed_.pop_back();
      }
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    Scope& scope_;
    size_t mark_;
  };

  // A prefix nothing declares stands for the namespace it usually names; "xml" is fixed.
  Ns Resolve(std::string_view prefix) const {
    if (prefix == "xml") return Ns::Xml;
    const auto it = bindings_.find(std::string(prefix));
    if (it != bindings_.end() && !it->second.empty()) return it->second.back();
    return NamespaceOfPrefix(prefix).value_or(Ns::Other);
  }

 private:
  std::unordered_map<std::string, std::vector<Ns>> bindings_;
  std::vector<std::string> pushed_;
};

class Reader {
 public:
  explicit Reader(Node& out) : out_(out) {}

  // Finds the XMP meta elements and reads the descriptions inside them.
  void Visit(const XmlElement& e) {
    Scope::Guard g(scope_, e);
    std::string_view local;
    const Ns ns = ElementName(e, local);
    if (ns == Ns::Meta && (local == "xmpmeta" || local == "xapmeta")) {
      found_ = true;
      Meta(e);
      return;
    }
    e.ForEachChildElement([&](const XmlElement& c) { Visit(c); });
  }
  bool Found() const { return found_; }

 private:
  Ns ElementName(const XmlElement& e, std::string_view& local) const {
    std::string_view prefix;
    SplitName(e.Name(), prefix, local);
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
        c.ForEachChildElement([&](const XmlElement& d) { Description(d, out_); });
      } else if (local == "Description") {
        Description(c, out_);
      }
    });
  }

  // The properties of a node element (a description), or of a property element that holds a
  // structure: its attributes, then its child elements, appended to the structure.
  void Description(const XmlElement& e, Node& structure) {
    Scope::Guard g(scope_, e);
    e.ForEachAttribute([&](std::string_view name, std::string_view value) {
      std::string_view prefix, local;
      SplitName(name, prefix, local);
      if (IsDeclaration(name) || prefix.empty()) return;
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
      SplitName(name, prefix, local);
      if (IsDeclaration(name) || prefix.empty()) return;
      const Ns ns = scope_.Resolve(prefix);
      if (ns == Ns::Rdf && local == "parseType") parseType = Utf8ToWide(value);
      if (ns == Ns::Rdf && local == "resource") resource = Utf8ToWide(value);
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
      if (IsContainer(ns, local)) {
        node.kind = Node::Kind::Array;
        e.ForEachChildElement([&](const XmlElement& container) {
          std::string_view containerLocal;
          if (!IsContainer(ChildName(container, containerLocal), containerLocal)) return;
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

  // A structure holding rdf:value is a value with qualifiers: the value alone counts.
  static Node Unqualified(Node node) {
    for (Field& f : node.fields)
      if (f.ns == Ns::Rdf && f.local == "value") return std::move(f.value);
    return node;
  }

  Node& out_;
  Scope scope_;
  bool found_ = false;
};

}  // namespace

bool ParsePacket(std::span<const uint8_t> bytes, Node& properties) {
  properties = Node();
  properties.kind = Node::Kind::Structure;
  XmlReadDocument doc;
  if (!doc.Parse(bytes)) return false;
  Reader reader(properties);
  reader.Visit(doc.DocumentElement());
  return reader.Found();
}

}  // namespace vl::xmp

namespace vl {

bool TXMP::ReadXMPBytes(std::span<const uint8_t> bytes) {
  Clear();
  xmp::Node properties;
  if (!xmp::ParsePacket(bytes, properties)) return false;
  xmp::ReadMembers(*this, properties, xmp::Properties());
  return true;
}

}  // namespace vl
