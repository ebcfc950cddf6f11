// The names of every XMP property and structure member the record holds, in one table that the
// reader and the writer both walk: the namespace and local name, the form of the value in the
// packet, the rule that converts its text and the field it fills. The reader recognises a
// property by its namespace URI, whatever prefix the packet binds to it; the writer spells it
// with the namespace's usual prefix, in the order of the table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "metadata/xmp/xmp_structures.h"
#include "platform/core/string_list.h"
#include "platform/core/types.h"

namespace vl {

class TXMP;
class TXmlNode;

namespace xmp {

struct Node;

// The namespaces the record draws on, two the packet itself needs, and the one of the pointer to a
// JPEG file's extended XMP.
enum class Ns : uint8_t { Meta, Rdf, Xml, IptcCore, Photoshop, Dc, Xmp, XmpRights, MicrosoftPhoto, IptcExt, Plus, MP,
                          MPRI, MPReg, XmpNote, Other };
// xmpNote:HasExtendedXMP: the GUID of the extended packet that holds the rest of a JPEG file's XMP.
inline constexpr std::string_view kHasExtendedXMP = "HasExtendedXMP";
// xmp:Thumbnails: small pictures of the image's pixels.
inline constexpr std::string_view kThumbnails = "Thumbnails";

// The usual prefix of a namespace ("photoshop") and its URI.
std::string_view PrefixOf(Ns ns);
const char16_t* UriOf(Ns ns);
// The namespaces of the record's properties, in the order a description declares them.
std::span<const Ns> Schemas();
// The namespace of a URI, also under the other spellings writers use for it (Microsoft Photo
// without its final slash); Ns::Other for any URI the record does not use.
Ns NamespaceOfUri(std::u16string_view uri);
// The namespace a prefix usually stands for ("xap", "xapRights" and "xmpRights" included), for
// prefixes a packet uses without declaring them.
std::optional<Ns> NamespaceOfPrefix(std::string_view prefix);

struct Name {
  Ns ns;
  std::string_view local;
  bool operator==(const Name&) const = default;
};
// "prefix:local" with the namespace's usual prefix.
WideString Qualified(Name name);

// How a value stands in the packet.
enum class Form : uint8_t {
  Simple,      // a text: an attribute of its description or item
  LangAlt,     // rdf:Alt, written with one x-default item; read from its x-default item, else its first
  Bag,         // rdf:Bag of texts
  Seq,         // rdf:Seq of texts
  FirstOfSeq,  // rdf:Seq of which the record holds the first item; a new value is the whole sequence
  Structure,   // a structure, or an array of them (see Structure)
};

// How a simple value's text converts.
enum class Rule : uint8_t {
  Text,
  Date,      // YYYY-MM-DD, the day only
  Whole,     // a whole number, or the field stays as it is; written when not 0
  Lenient,   // the digits up to the first character that does not belong ("1200px")
  Positive,  // a whole number written only when above 0
  Version,   // written whenever the record has PLUS values, "1.2.0" when empty
};

class Structure;

template <class T>
struct Member {
  using Field = std::variant<WideString T::*, TDateTime T::*, int32_t T::*, uint8_t T::*, TStringList T::*,
                             const Structure*>;
  Name name;
  Form form;
  Field field;
  Rule rule = Rule::Text;
  bool written = true;  // false for the other names a field is also read from
};

// A property whose value is a structure or an array of structures. Reading fills the record from
// a parsed value; writing adds the property under parent, or nothing when the record holds none.
class Structure {
 public:
  virtual ~Structure() = default;
  virtual void Read(TXMP& xmp, const Node& value) const = 0;
  virtual void Write(const TXMP& xmp, TXmlNode* parent, Name name) const = 0;
  // Whether the record holds a value for the structure (an array with an item, empty or not).
  virtual bool HasValues(const TXMP& xmp) const = 0;
  // Whether a member of the record is one of this structure's own members (also read where a
  // packet puts it outside the structure).
  virtual bool Holds(const Member<TXMP>&) const { return false; }
};

// The properties of the record, in writing order: the simple ones (attributes of the main
// description) first, then the ones written as elements.
std::span<const Member<TXMP>> Properties();
// The regions of the Microsoft Photo schema, written in a description of their own.
inline constexpr Name kRegionInfo{Ns::MP, "RegionInfo"};
inline constexpr Name kRegions{Ns::MPRI, "Regions"};
inline constexpr Name kRegionRectangle{Ns::MPReg, "Rectangle"};
std::span<const Member<TMPRegion>> RegionMembers();

// Whether the record holds a value for the property: a text or list that is not empty, a date or
// number that is not 0 (one written only when above 0: above 0), a structure that has values.
bool HoldsValue(const TXMP& xmp, const Member<TXMP>& property);
// The same for the written property of that name.
bool HoldsValue(const TXMP& xmp, Name property);
// Whether the record holds a value for any property written in the namespace (the test that
// decides whether a description declares it), or in any namespace.
bool HoldsValuesIn(const TXMP& xmp, Ns ns);
bool HoldsValues(const TXMP& xmp);
inline constexpr Name kCreatorContactInfo{Ns::IptcCore, "CreatorContactInfo"};

// Adds one property of the record under node (its value as an attribute or as a child element),
// or nothing when the record holds no value for it. The regions go beside node.
void WriteProperty(const TXMP& xmp, TXmlNode* node, const Member<TXMP>& property);
// Every name a written property of the record is read from: its own and the other names its
// field is also read under ("photoshop:Marked" beside "xapRights:Marked").
std::vector<Name> NamesReadInto(const Member<TXMP>& property);

// Fills the owner's fields from the fields of a parsed structure (a description, for the
// record), in document order; a field met twice ends with its later value or with the items of
// both.
template <class T>
void ReadMembers(T& owner, const Node& structure, std::span<const Member<T>> members);
// Adds the members that are set: simple ones as attributes of node, the others as its children.
template <class T>
void WriteMembers(const T& owner, TXmlNode* node, std::span<const Member<T>> members);

}  // namespace xmp
}  // namespace vl
