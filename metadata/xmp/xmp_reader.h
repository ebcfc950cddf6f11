// An XMP packet read as the RDF it holds: the properties of its descriptions, each name resolved
// to its namespace through the declarations in scope, each value a text, a structure or an array,
// whichever of the RDF forms the writer chose:
//   - simple properties as attributes of a description, or as elements with text;
//   - structures as a nested rdf:Description, as rdf:parseType="Resource", or as attributes of
//     the property element (or of an array item);
//   - arrays as rdf:Bag, rdf:Seq or rdf:Alt, their items in any of the forms above;
//   - a value with qualifiers (rdf:value) as its plain value.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "metadata/xmp/xmp_properties.h"
#include "platform/core/types.h"

namespace vl::xmp {

struct Field;

struct Node {
  enum class Kind : uint8_t { Text, Structure, Array };
  Kind kind = Kind::Text;
  WideString text;            // a text: attribute values as written, element text trimmed
  std::vector<Field> fields;  // a structure's fields, in document order
  std::vector<Node> items;    // an array's items, in order
  WideString lang;            // the xml:lang of the element the value was read from, if any

  // The text of a text, of the first item of an array (recursively); nothing for a structure
  // or an empty array.
  const WideString* FirstText() const;
  // The same, but of an array's x-default item where it has one: the value of a language
  // alternative.
  const WideString* DefaultText() const;
};

// Whether a language tag is the default language ("x-default", in any case).
bool IsDefaultLanguage(std::u16string_view lang);

struct Field {
  Ns ns;
  std::string local;
  Node value;
  bool Is(Name name) const { return ns == name.ns && local == name.local; }
};

// The properties of every description of the packet, in document order, as the fields of one
// structure. False when the bytes are no well-formed XML or hold neither an XMP meta element with
// its namespace nor an rdf:RDF as their outermost element; the descriptions are then not read.
// utf8, when given, receives the packet's text in UTF-8 (the bytes themselves when they are UTF-8
// already).
bool ParsePacket(std::span<const uint8_t> bytes, Node& properties, std::vector<uint8_t>* utf8 = nullptr);

}  // namespace vl::xmp
