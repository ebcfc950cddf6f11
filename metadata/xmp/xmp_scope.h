// Resolving the qualified names of a packet to the namespaces they stand for, while its tree is
// walked: what the reader and the in-place writer both need to recognise a property whatever
// prefix the packet binds to it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "metadata/xml/xml_reader.h"
#include "metadata/xmp/xmp_properties.h"
#include "platform/core/strings.h"

namespace vl::xmp {

// "prefix:local" split at its colon; a name without one has an empty prefix.
inline void SplitQualifiedName(std::string_view qualified, std::string_view& prefix, std::string_view& local) {
  const size_t colon = qualified.find(':');
  prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
  local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

inline bool IsNamespaceDeclaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// The three kinds of RDF array; items of any name inside them are read.
inline bool IsRdfContainer(Ns ns, std::string_view local) {
  return ns == Ns::Rdf && (local == "Bag" || local == "Seq" || local == "Alt");
}

// Where a packet's descriptions stand: in the XMP meta element (x:xmpmeta, or the older
// x:xapmeta) wherever the walk meets it, or in an rdf:RDF that is the packet's outermost element,
// as XMP lets it stand without the meta element.
enum class PacketRoot : uint8_t { None, Meta, Rdf };
inline PacketRoot PacketRootOf(Ns ns, std::string_view local, bool outermost) {
  if (ns == Ns::Meta && (local == "xmpmeta" || local == "xapmeta")) return PacketRoot::Meta;
  if (outermost && ns == Ns::Rdf && local == "RDF") return PacketRoot::Rdf;
  return PacketRoot::None;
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
        if (!IsNamespaceDeclaration(name)) return;
        std::string prefix(name.size() > 5 ? name.substr(6) : std::string_view());
        scope_.bindings_[prefix].push_back({NamespaceOfUri(Utf8ToWide(value)), std::string(value)});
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
    if (it != bindings_.end() && !it->second.empty()) return it->second.back().ns;
    return NamespaceOfPrefix(prefix).value_or(Ns::Other);
  }
  // Whether a declaration in scope binds the prefix to the namespace (not merely its usual use).
  bool Declares(std::string_view prefix, Ns ns) const {
    const auto it = bindings_.find(std::string(prefix));
    return it != bindings_.end() && !it->second.empty() && it->second.back().ns == ns;
  }
  // The URI a declaration in scope binds the prefix to (the empty prefix: the default
  // namespace), as the parser gives the attribute's value; null when none does.
  const std::string* Uri(std::string_view prefix) const {
    const auto it = bindings_.find(std::string(prefix));
    return it != bindings_.end() && !it->second.empty() ? &it->second.back().uri : nullptr;
  }
  // The namespace and local name of a qualified name.
  Ns Resolve(std::string_view qualified, std::string_view& local) const {
    std::string_view prefix;
    SplitQualifiedName(qualified, prefix, local);
    return Resolve(prefix);
  }

 private:
  struct Binding {
    Ns ns;
    std::string uri;
  };
  std::unordered_map<std::string, std::vector<Binding>> bindings_;
  std::vector<std::string> pushed_;
};

}  // namespace vl::xmp
