/*
 * Maps the record's XMP properties to and from parsed packets and XML trees, using fixed tables of
 * namespaces, property rows and structure handlers that the reading and the writing paths share.
 * On reading, ReadMembers matches each field of a parsed description against a member table by
 * namespace and local name. ReadMember then picks the field's text and dispatches on the kind of
 * member pointer the row holds. Structure rows hand the whole value to a Structure subclass. On
 * writing, WriteMembers walks the same rows in order and WriteMember emits an attribute, an array
 * element or a structure according to the row's Form. The HoldsValue family tells callers which
 * properties and namespaces are set; the only mutable shared state is the schema list that
 * Schemas() builds once.
 */
#include "metadata/xmp/xmp_properties.h"

#include <type_traits>

#include "metadata/xml/xml_document.h"
#include "metadata/xmp/xmp_packet.h"
#include "metadata/xmp/xmp_reader.h"
#include "metadata/xmp/xmp_record.h"
#include "metadata/xmp/xmp_values.h"
#include "platform/core/strings.h"

namespace vl::xmp {

namespace {

// What a namespace is to a packet: its wrapper (known only where a packet declares it), the
// syntax every packet uses (known by its prefix), a schema of the record's properties (known by
// its prefix, and declared on a description that uses it, in the order of this table), or the
// note of the pointer to extended XMP (known only where a packet declares it).
enum class Role : uint8_t { Wrapper, Syntax, Schema, Note };

// One row per namespace: its enum value, the usual prefix used when writing, the URI compared when
// reading, and the role that decides which lookups see it.
struct NamespaceRow {
  Ns ns;
  std::string_view prefix;
  const char16_t* uri;
  Role role;
};
// Schemas() collects the Schema rows in this order, and RowOf and NamespaceOfUri take the first
// matching row. Reordering the table therefore changes the order in which a description declares
// its namespaces.
const NamespaceRow kNamespaces[] = {
    {Ns::Meta, "x", kNsMeta, Role::Wrapper},
    {Ns::Rdf, "rdf", kNsRdf, Role::Syntax},
    {Ns::Xml, "xml", u"http://www.w3.org/XML/1998/namespace", Role::Syntax},
    {Ns::IptcCore, "Iptc4xmpCore", kNsIptcCore, Role::Schema},
    {Ns::Photoshop, "photoshop", kNsPhotoshop, Role::Schema},
    {Ns::Dc, "dc", kNsDc, Role::Schema},
    {Ns::Xmp, "xmp", kNsXmp, Role::Schema},
    {Ns::XmpRights, "xapRights", kNsXmpRights, Role::Schema},
    {Ns::MicrosoftPhoto, "MicrosoftPhoto", kNsMicrosoftPhoto, Role::Schema},
    {Ns::IptcExt, "Iptc4xmpExt", kNsIptcExt, Role::Schema},
    {Ns::Plus, "plus", kNsPlus, Role::Schema},
    {Ns::MP, "MP", kNsMP, Role::Schema},
    {Ns::MPRI, "MPRI", kNsMPRI, Role::Schema},
    {Ns::MPReg, "MPReg", kNsMPReg, Role::Schema},
    {Ns::XmpNote, "xmpNote", kNsXmpNote, Role::Note},
};

// Other spellings of a namespace's URI that writers use.
const std::pair<const char16_t*, Ns> kOtherUris[] = {
    {u"http://ns.microsoft.com/photo/1.0", Ns::MicrosoftPhoto},
};

// Older prefixes packets use without declaring them, beside the usual ones of the table.
const std::pair<std::string_view, Ns> kOtherPrefixes[] = {
    {"xap", Ns::Xmp},
    {"xmpRights", Ns::XmpRights},
};

// Linear scan by enum value. Any Ns without a row, such as Ns::Other, gets the first row, so
// PrefixOf and UriOf then give the wrapper's prefix and URI.
const NamespaceRow& RowOf(Ns ns) {
  for (const NamespaceRow& r : kNamespaces)
    if (r.ns == ns) return r;
  return kNamespaces[0];
}

// ---- Structures ----

// The items a structure value stands for: those of an array, or the value itself.
template <class F>
void ForEachStructure(const Node& value, F&& f) {
  // A single structure value is passed to f once, and an array passes each of its structure items
  // in order while skipping text items. Any other kind of value calls f not at all.
  if (value.kind == Node::Kind::Structure) f(value);
  if (value.kind == Node::Kind::Array)
    for (const Node& item : value.items)
      if (item.kind == Node::Kind::Structure) f(item);
}

// The creator's contact details: one structure whose members are fields of the record itself,
// written as attributes of an empty element.
class ContactInfo final : public Structure {
 public:
  // members_ views a static table that lives for the whole program, so the span never dangles.
  explicit ContactInfo(std::span<const Member<TXMP>> members) : members_(members) {}
  // The members point straight at fields of the record, so they fill the record itself. When the
  // value is an array, every structure in it is read in turn, and a member set by a later item
  // overwrites the one set by an earlier item.
  void Read(TXMP& xmp, const Node& value) const override {
    ForEachStructure(value, [&](const Node& s) { ReadMembers(xmp, s, members_); });
  }
  // The element is added only when at least one member is set. WriteMembers then puts each set
  // simple member as an attribute of that element.
  void Write(const TXMP& xmp, TXmlNode* parent, Name name) const override {
    if (HasValues(xmp)) WriteMembers(xmp, parent->AddChild(Qualified(name)), members_);
  }
  // Uses the same per-field test as the property rows, so an empty text counts as unset.
  bool HasValues(const TXMP& xmp) const override {
    for (const Member<TXMP>& own : members_)
      if (HoldsValue(xmp, own)) return true;
    return false;
  }
  // Compares the member-pointer variants, so any property row pointing at the same TXMP field
  // counts. NamesReadInto relies on this to list the unwritten Ci* rows of kProperties among the
  // names read for CreatorContactInfo.
  bool Holds(const Member<TXMP>& m) const override {
    for (const Member<TXMP>& own : members_)
      if (own.field == m.field) return true;
    return false;
  }

 private:
  std::span<const Member<TXMP>> members_;
};

// An array of structures: one item per structure, its simple members as attributes of the item
// (or of a description inside it), the others as its children. Items without values are not read;
// every structure of the list is written.
template <class S>
class StructureArray final : public Structure {
 public:
  // list points at the record's list of S. container is the array element to write ("rdf:Bag" or
  // "rdf:Seq"). described puts each item's members on an rdf:Description inside the item instead
  // of on the item itself.
  StructureArray(TStructureList<S> TXMP::*list, std::span<const Member<S>> members, const char16_t* container,
                 bool described = false)
      : list_(list), members_(members), container_(container), described_(described) {}
  // Each structure is read into a fresh S, so members never leak from one item into the next. The
  // copy is appended only when some member was recognised. Duplicate items are kept as they are.
  void Read(TXMP& xmp, const Node& value) const override {
    ForEachStructure(value, [&](const Node& s) {
      S item;
      ReadMembers(item, s, members_);
      if (item.HasValues()) (xmp.*list_).AddCopy(item);
    });
  }
  // Produces property > container > one rdf:li per list entry, keeping the order of the list. For
  // example, two licensors give two rdf:li elements under rdf:Seq, each with its LicensorName and
  // other attributes.
  void Write(const TXMP& xmp, TXmlNode* parent, Name name) const override {
    const TStructureList<S>& list = xmp.*list_;
    if (list.Empty()) return;
    TXmlNode* c = parent->AddChild(Qualified(name))->AddChild(container_);
    for (int i = 0; i < list.Count(); ++i) {
      TXmlNode* li = c->AddChild(u"rdf:li");
      WriteMembers(list[i], described_ ? li->AddChild(u"rdf:Description") : li, members_);
    }
  }
  // True for a non-empty list even when every item in it is blank, which is why the header
  // describes it as an array with an item, empty or not.
  bool HasValues(const TXMP& xmp) const override { return !(xmp.*list_).Empty(); }

 private:
  TStructureList<S> TXMP::*list_;
  std::span<const Member<S>> members_;
  const char16_t* container_;
  bool described_;
};

// An ordered array of which the record holds the first structure; reading it replaces the whole
// structure, so a member the item lacks ends empty.
template <class S>
class FirstStructure final : public Structure {
 public:
  // field points at the single S the record keeps; members gives that structure's member table.
  FirstStructure(S TXMP::*field, std::span<const Member<S>> members) : field_(field), members_(members) {}
  // Only a bare structure or an array whose first item is a structure is used. An array that
  // starts with a text item is ignored as a whole, even when later items are structures.
  void Read(TXMP& xmp, const Node& value) const override {
    const Node* first = value.kind == Node::Kind::Structure ? &value : nullptr;
    if (value.kind == Node::Kind::Array && !value.items.empty() && value.items[0].kind == Node::Kind::Structure)
      first = &value.items[0];
    if (!first) return;
    S item;
    ReadMembers(item, *first, members_);
    xmp.*field_ = item;
  }
  // Always written as a one-item rdf:Seq, whatever the packet held originally.
  void Write(const TXMP& xmp, TXmlNode* parent, Name name) const override {
    if (!(xmp.*field_).HasValues()) return;
    WriteMembers(xmp.*field_, parent->AddChild(Qualified(name))->AddChild(u"rdf:Seq")->AddChild(u"rdf:li"), members_);
  }
  bool HasValues(const TXMP& xmp) const override { return (xmp.*field_).HasValues(); }

 private:
  S TXMP::*field_;
  std::span<const Member<S>> members_;
};

// The people-tag regions: a structure holding a bag of region structures. Written in a
// description of its own beside the main one, which declares every namespace it uses on the
// element that uses it.
class RegionInfo final : public Structure {
 public:
  // Each info structure is searched for MPRI:Regions fields, and every structure inside such a
  // field becomes one region. Regions found in several info structures are all appended.
  void Read(TXMP& xmp, const Node& value) const override {
    ForEachStructure(value, [&](const Node& info) {
      for (const Field& f : info.fields)
        if (f.Is(kRegions))
          ForEachStructure(f.value, [&](const Node& item) { ReadRegion(xmp, item); });
    });
  }
  void Write(const TXMP& xmp, TXmlNode* parent, Name name) const override;
  bool HasValues(const TXMP& xmp) const override { return xmp.HasMPRegions(); }

 private:
  // A region whose display name is empty is dropped. The rectangle is taken from the last
  // Rectangle field that has text, and ParseXmpRectangle reads it into X, Y, Width and Height.
  // When no rectangle is found, those four keep the values of a fresh TMPRegion.
  static void ReadRegion(TXMP& xmp, const Node& item) {
    TMPRegion r;
    ReadMembers(r, item, RegionMembers());
    if (r.Name.empty()) return;
    const WideString* rectangle = nullptr;
    for (const Field& f : item.fields)
      if (f.Is(kRegionRectangle) && f.value.FirstText()) rectangle = f.value.FirstText();
    if (rectangle && !rectangle->empty()) ParseXmpRectangle(*rectangle, r.X, r.Y, r.Width, r.Height);
    xmp.MPRegionList.push_back(std::move(r));
  }
};

// Binds the namespace's usual prefix to its URI with an xmlns attribute. Every caller uses the
// returned pointer as the node to keep building on.
TXmlNode* Declaring(TXmlNode* node, Ns ns) {
  return node->SetAttribute(u"xmlns:" + W(PrefixOf(ns)), UriOf(ns));
}

// The regions go into a new rdf:Description added under parent's parent, so they sit beside the
// main description. A parent with no parent of its own gets nothing. Each element redeclares the
// namespace it uses.
void RegionInfo::Write(const TXMP& xmp, TXmlNode* parent, Name name) const {
  if (!xmp.HasMPRegions() || !parent->Parent) return;
  TXmlNode* description = Declaring(parent->Parent->AddChild(u"rdf:Description"), Ns::MP);
  TXmlNode* info = Declaring(description->AddChild(Qualified(name))->AddChild(u"rdf:Description"), Ns::Rdf);
  TXmlNode* regions = Declaring(info->AddChild(Qualified(kRegions)), Ns::MPRI);
  TXmlNode* bag = Declaring(regions->AddChild(u"rdf:Bag"), Ns::Rdf);
  // The indexes used below follow the row order of kRegionMembers; reordering that table would
  // give each text the wrong element name.
  const auto members = RegionMembers();  // display name, e-mail digest, live id
  for (const TMPRegion& r : xmp.MPRegionList) {
    TXmlNode* d = Declaring(bag->AddChild(u"rdf:li")->AddChild(u"rdf:Description"), Ns::Rdf);
    const auto add = [&](Name member, const WideString& text) {
      Declaring(d->AddChild(Qualified(member)), Ns::MPReg)->SetText(text);
    };
    add(members[0].name, r.Name);  // always, also when empty
    // The rectangle is written only when both Height and Width are non-zero. It is the four
    // numbers joined by ", " in the order X, Y, Width, Height, so a zero-width region keeps its
    // name but loses its position.
    if (r.Height != 0 && r.Width != 0)
      add(kRegionRectangle, XmpRegionNumber(r.X) + u", " + XmpRegionNumber(r.Y) + u", " + XmpRegionNumber(r.Width) +
                                u", " + XmpRegionNumber(r.Height));
    if (!r.EmailEnc.empty()) add(members[1].name, r.EmailEnc);
    if (!r.LiveId.empty()) add(members[2].name, r.LiveId);
  }
}

// ---- The tables ----

constexpr Member<TXMP> kContactMembers[] = {
    {{Ns::IptcCore, "CiAdrExtadr"}, Form::Simple, &TXMP::IPTCCiAdrExtadr},
    {{Ns::IptcCore, "CiAdrCity"}, Form::Simple, &TXMP::IPTCCiAdrCity},
    {{Ns::IptcCore, "CiAdrRegion"}, Form::Simple, &TXMP::IPTCCiAdrRegion},
    {{Ns::IptcCore, "CiAdrPcode"}, Form::Simple, &TXMP::IPTCCiAdrPcode},
    {{Ns::IptcCore, "CiAdrCtry"}, Form::Simple, &TXMP::IPTCCiAdrCtry},
    {{Ns::IptcCore, "CiTelWork"}, Form::Simple, &TXMP::IPTCCiTelWork},
    {{Ns::IptcCore, "CiEmailWork"}, Form::Simple, &TXMP::IPTCCiEmailWork},
    {{Ns::IptcCore, "CiUrlWork"}, Form::Simple, &TXMP::IPTCCiUrlWork},
};

// Each member table gives a structure's fields in writing order. Every Form must agree with the
// kind of field pointer, because WriteMember uses std::get on the variant and a mismatch throws
// std::bad_variant_access.
constexpr Member<TRegEntryDetail> kRegistryMembers[] = {
    {{Ns::IptcExt, "RegItemId"}, Form::Simple, &TRegEntryDetail::RegItemId},
    {{Ns::IptcExt, "RegOrgId"}, Form::Simple, &TRegEntryDetail::RegOrgId},
};
constexpr Member<TEncodedRightsExpressionDetail> kRightsExprMembers[] = {
    {{Ns::IptcExt, "EncRightsExpr"}, Form::Simple, &TEncodedRightsExpressionDetail::EncRightsExpr},
    {{Ns::IptcExt, "RightsExprEncType"}, Form::Simple, &TEncodedRightsExpressionDetail::RightsExprEncType},
    {{Ns::IptcExt, "RightsExprLangId"}, Form::Simple, &TEncodedRightsExpressionDetail::RightsExprLangId},
};
constexpr Member<TImageSupplierDetail> kSupplierMembers[] = {
    {{Ns::Plus, "ImageSupplierName"}, Form::Simple, &TImageSupplierDetail::ImageSupplierName},
    {{Ns::Plus, "ImageSupplierID"}, Form::Simple, &TImageSupplierDetail::ImageSupplierID},
};
constexpr Member<TCopyrightOwner> kCopyrightOwnerMembers[] = {
    {{Ns::Plus, "CopyrightOwnerName"}, Form::Simple, &TCopyrightOwner::CopyrightOwnerName},
    {{Ns::Plus, "CopyrightOwnerID"}, Form::Simple, &TCopyrightOwner::CopyrightOwnerID},
};
constexpr Member<TImageCreatorDetail> kImageCreatorMembers[] = {
    {{Ns::Plus, "ImageCreatorName"}, Form::Simple, &TImageCreatorDetail::ImageCreatorName},
    {{Ns::Plus, "ImageCreatorID"}, Form::Simple, &TImageCreatorDetail::ImageCreatorID},
};
constexpr Member<TLicensorDetail> kLicensorMembers[] = {
    {{Ns::Plus, "LicensorID"}, Form::Simple, &TLicensorDetail::LicensorID},
    {{Ns::Plus, "LicensorName"}, Form::Simple, &TLicensorDetail::LicensorName},
    {{Ns::Plus, "LicensorStreetAddress"}, Form::Simple, &TLicensorDetail::LicensorStreetAddress},
    {{Ns::Plus, "LicensorExtendedAddress"}, Form::Simple, &TLicensorDetail::LicensorExtendedAddress},
    {{Ns::Plus, "LicensorCity"}, Form::Simple, &TLicensorDetail::LicensorCity},
    {{Ns::Plus, "LicensorRegion"}, Form::Simple, &TLicensorDetail::LicensorRegion},
    {{Ns::Plus, "LicensorPostalCode"}, Form::Simple, &TLicensorDetail::LicensorPostalCode},
    {{Ns::Plus, "LicensorCountry"}, Form::Simple, &TLicensorDetail::LicensorCountry},
    {{Ns::Plus, "LicensorTelephoneType1"}, Form::Simple, &TLicensorDetail::LicensorTelephoneType1},
    {{Ns::Plus, "LicensorTelephone1"}, Form::Simple, &TLicensorDetail::LicensorTelephone1},
    {{Ns::Plus, "LicensorTelephoneType2"}, Form::Simple, &TLicensorDetail::LicensorTelephoneType2},
    {{Ns::Plus, "LicensorTelephone2"}, Form::Simple, &TLicensorDetail::LicensorTelephone2},
    {{Ns::Plus, "LicensorEmail"}, Form::Simple, &TLicensorDetail::LicensorEmail},
    {{Ns::Plus, "LicensorURL"}, Form::Simple, &TLicensorDetail::LicensorURL},
};
constexpr Member<TLocationDetails> kLocationMembers[] = {
    {{Ns::IptcExt, "City"}, Form::Simple, &TLocationDetails::City},
    {{Ns::IptcExt, "CountryCode"}, Form::Simple, &TLocationDetails::CountryCode},
    {{Ns::IptcExt, "CountryName"}, Form::Simple, &TLocationDetails::CountryName},
    {{Ns::IptcExt, "ProvinceState"}, Form::Simple, &TLocationDetails::ProvinceState},
    {{Ns::IptcExt, "Sublocation"}, Form::Simple, &TLocationDetails::Sublocation},
    {{Ns::IptcExt, "WorldRegion"}, Form::Simple, &TLocationDetails::WorldRegion},
    {{Ns::IptcExt, "LocationId"}, Form::Bag, &TLocationDetails::LocationId},
};
// Texts listed as Seq or Bag point at TStringList fields, and LangAlt ones at WideString fields.
// AODateCreated goes through the date parser rather than being copied as text.
constexpr Member<TArtworkOrObjectDetails> kArtworkMembers[] = {
    {{Ns::IptcExt, "AOCopyrightNotice"}, Form::Simple, &TArtworkOrObjectDetails::CopyrightNotice},
    {{Ns::IptcExt, "AOCurrentCopyrightOwnerName"}, Form::Simple, &TArtworkOrObjectDetails::CurrentCopyrightOwnerName},
    {{Ns::IptcExt, "AOCurrentCopyrightOwnerId"}, Form::Simple, &TArtworkOrObjectDetails::CurrentCopyrightOwnerID},
    {{Ns::IptcExt, "AOCurrentLicensorName"}, Form::Simple, &TArtworkOrObjectDetails::CurrentLicensorName},
    {{Ns::IptcExt, "AOCurrentLicensorId"}, Form::Simple, &TArtworkOrObjectDetails::CurrentLicensorId},
    {{Ns::IptcExt, "AODateCreated"}, Form::Simple, &TArtworkOrObjectDetails::DateCreated, Rule::Date},
    {{Ns::IptcExt, "AOCircaDateCreated"}, Form::Simple, &TArtworkOrObjectDetails::CircaDateCreated},
    {{Ns::IptcExt, "AOSource"}, Form::Simple, &TArtworkOrObjectDetails::Source},
    {{Ns::IptcExt, "AOSourceInvNo"}, Form::Simple, &TArtworkOrObjectDetails::SourceInvNo},
    {{Ns::IptcExt, "AOSourceInvURL"}, Form::Simple, &TArtworkOrObjectDetails::SourceInvURL},
    {{Ns::IptcExt, "AOCreator"}, Form::Seq, &TArtworkOrObjectDetails::Creator},
    {{Ns::IptcExt, "AOCreatorId"}, Form::Seq, &TArtworkOrObjectDetails::CreatorId},
    {{Ns::IptcExt, "AOStylePeriod"}, Form::Bag, &TArtworkOrObjectDetails::StylePeriod},
    {{Ns::IptcExt, "AOContentDescription"}, Form::LangAlt, &TArtworkOrObjectDetails::ContentDescription},
    {{Ns::IptcExt, "AOContributionDescription"}, Form::LangAlt, &TArtworkOrObjectDetails::ContributionDescription},
    {{Ns::IptcExt, "AOPhysicalDescription"}, Form::LangAlt, &TArtworkOrObjectDetails::PhysicalDescription},
    {{Ns::IptcExt, "AOTitle"}, Form::LangAlt, &TArtworkOrObjectDetails::Title},
};
// The rectangle is no text member: the region reader and writer handle it by kRegionRectangle.
constexpr Member<TMPRegion> kRegionMembers[] = {
    {{Ns::MPReg, "PersonDisplayName"}, Form::Simple, &TMPRegion::Name},
    {{Ns::MPReg, "PersonEmailDigest"}, Form::Simple, &TMPRegion::EmailEnc},
    {{Ns::MPReg, "PersonLiveIdCID"}, Form::Simple, &TMPRegion::LiveId},
};

// The handler objects that the Structure rows of kProperties point to. They are static, so the
// rows' const Structure* pointers stay valid.
const ContactInfo kContactInfo{kContactMembers};
// The artworks are the only array written with described set, so each artwork's members go on an
// rdf:Description inside its rdf:li.
const StructureArray<TArtworkOrObjectDetails> kArtworks{&TXMP::IPTCArtworkOrObject, kArtworkMembers, u"rdf:Bag", true};
// The shown and created locations share kLocationMembers and differ only in the record list they
// fill.
const StructureArray<TLocationDetails> kLocationsShown{&TXMP::IPTCLocationShown, kLocationMembers, u"rdf:Bag"};
const StructureArray<TLocationDetails> kLocationsCreated{&TXMP::IPTCLocationCreated, kLocationMembers, u"rdf:Bag"};
const StructureArray<TRegEntryDetail> kRegistryEntries{&TXMP::IPTCRegistryId, kRegistryMembers, u"rdf:Bag"};
const StructureArray<TEncodedRightsExpressionDetail> kRightsExpressions{&TXMP::IPTCEmbdEncRightsExpr,
                                                                         kRightsExprMembers, u"rdf:Bag"};
// The image supplier is kept as one structure, the first item of its sequence, rather than as a
// list.
const FirstStructure<TImageSupplierDetail> kImageSupplier{&TXMP::PLUSImageSupplier, kSupplierMembers};
const StructureArray<TCopyrightOwner> kCopyrightOwners{&TXMP::PLUSCopyrightOwner, kCopyrightOwnerMembers, u"rdf:Seq"};
const StructureArray<TImageCreatorDetail> kImageCreators{&TXMP::PLUSImageCreator, kImageCreatorMembers, u"rdf:Seq"};
const StructureArray<TLicensorDetail> kLicensors{&TXMP::PLUSLicensor, kLicensorMembers, u"rdf:Seq"};
const RegionInfo kRegionInfoStructure;

// The row order is the writing order. Rows with written set to false are extra names read into a
// field that a written row already covers. Because ReadMembers tries every row, a description
// holding both xapRights:Marked and photoshop:Marked ends with whichever of them comes later in
// the document.
const Member<TXMP> kProperties[] = {
    // Simple properties, attributes of the main description.
    {{Ns::Photoshop, "City"}, Form::Simple, &TXMP::IPTCCity},
    {{Ns::Photoshop, "Country"}, Form::Simple, &TXMP::IPTCCountry},
    {{Ns::IptcCore, "CountryCode"}, Form::Simple, &TXMP::IPTCCountryCode},
    {{Ns::Photoshop, "AuthorsPosition"}, Form::Simple, &TXMP::IPTCCreatorJobTitle},
    {{Ns::Photoshop, "DateCreated"}, Form::Simple, &TXMP::IPTCDateCreated, Rule::Date},
    {{Ns::Photoshop, "CaptionWriter"}, Form::Simple, &TXMP::IPTCDescriptionWriter},
    {{Ns::Photoshop, "Headline"}, Form::Simple, &TXMP::IPTCHeadline},
    {{Ns::Photoshop, "Instructions"}, Form::Simple, &TXMP::IPTCInstructions},
    {{Ns::IptcCore, "IntellectualGenre"}, Form::Simple, &TXMP::IPTCIntellectualGenre},
    {{Ns::Photoshop, "TransmissionReference"}, Form::Simple, &TXMP::IPTCJobID},
    {{Ns::IptcCore, "Location"}, Form::Simple, &TXMP::IPTCLocation},
    {{Ns::Photoshop, "Credit"}, Form::Simple, &TXMP::IPTCProvider},
    {{Ns::Photoshop, "State"}, Form::Simple, &TXMP::IPTCProvinceState},
    {{Ns::Photoshop, "Source"}, Form::Simple, &TXMP::IPTCSource},
    {{Ns::Photoshop, "Urgency"}, Form::Simple, &TXMP::IPTCUrgency, Rule::Whole},
    {{Ns::Photoshop, "Category"}, Form::Simple, &TXMP::IPTCCategory},
    {{Ns::XmpRights, "Marked"}, Form::Simple, &TXMP::MarkedString},
    {{Ns::Photoshop, "Marked"}, Form::Simple, &TXMP::MarkedString, Rule::Text, false},
    {{Ns::Xmp, "Rating"}, Form::Simple, &TXMP::XMPRating, Rule::Whole},
    {{Ns::MicrosoftPhoto, "Rating"}, Form::Simple, &TXMP::MSRating, Rule::Positive},
    {{Ns::IptcExt, "MaxAvailHeight"}, Form::Simple, &TXMP::IPTCMaxAvailHeight, Rule::Lenient},
    {{Ns::IptcExt, "MaxAvailWidth"}, Form::Simple, &TXMP::IPTCMaxAvailWidth, Rule::Lenient},
    {{Ns::Plus, "MinorModelAgeDisclosure"}, Form::Simple, &TXMP::PLUSMinorModelAgeDisclosure},
    {{Ns::Plus, "ModelReleaseStatus"}, Form::Simple, &TXMP::PLUSModelReleaseStatus},
    {{Ns::Plus, "PropertyReleaseStatus"}, Form::Simple, &TXMP::PLUSPropertyReleaseStatus},
    {{Ns::Plus, "ImageSupplierImageID"}, Form::Simple, &TXMP::PLUSImageSupplierImageID},
    {{Ns::Plus, "Version"}, Form::Simple, &TXMP::PLUSVersion, Rule::Version},
    // The contact members are also read where a packet puts them straight into a description.
    {{Ns::IptcCore, "CiAdrCity"}, Form::Simple, &TXMP::IPTCCiAdrCity, Rule::Text, false},
    {{Ns::IptcCore, "CiAdrCtry"}, Form::Simple, &TXMP::IPTCCiAdrCtry, Rule::Text, false},
    {{Ns::IptcCore, "CiAdrExtadr"}, Form::Simple, &TXMP::IPTCCiAdrExtadr, Rule::Text, false},
    {{Ns::IptcCore, "CiAdrPcode"}, Form::Simple, &TXMP::IPTCCiAdrPcode, Rule::Text, false},
    {{Ns::IptcCore, "CiAdrRegion"}, Form::Simple, &TXMP::IPTCCiAdrRegion, Rule::Text, false},
    {{Ns::IptcCore, "CiEmailWork"}, Form::Simple, &TXMP::IPTCCiEmailWork, Rule::Text, false},
    {{Ns::IptcCore, "CiTelWork"}, Form::Simple, &TXMP::IPTCCiTelWork, Rule::Text, false},
    {{Ns::IptcCore, "CiUrlWork"}, Form::Simple, &TXMP::IPTCCiUrlWork, Rule::Text, false},

    // Properties written as elements.
    {kCreatorContactInfo, Form::Structure, &kContactInfo},
    {{Ns::Dc, "rights"}, Form::LangAlt, &TXMP::IPTCCopyrightNotice},
    {{Ns::Dc, "creator"}, Form::FirstOfSeq, &TXMP::IPTCCreator},
    {{Ns::Dc, "description"}, Form::LangAlt, &TXMP::IPTCDescription},
    {{Ns::Dc, "subject"}, Form::Bag, &TXMP::IPTCKeywords},
    {{Ns::IptcCore, "Scene"}, Form::Bag, &TXMP::IPTCScene},
    {{Ns::XmpRights, "UsageTerms"}, Form::LangAlt, &TXMP::IPTCRightsUsageTerms},
    {{Ns::IptcCore, "SubjectCode"}, Form::Bag, &TXMP::IPTCSubjectCode},
    {{Ns::Dc, "title"}, Form::LangAlt, &TXMP::IPTCTitle},
    {{Ns::Photoshop, "SupplementalCategories"}, Form::Bag, &TXMP::IPTCSupplementalCategories},
    {{Ns::Photoshop, "SupplementalCategory"}, Form::Bag, &TXMP::IPTCSupplementalCategories, Rule::Text, false},
    {{Ns::IptcExt, "ArtworkOrObject"}, Form::Structure, &kArtworks},
    {{Ns::IptcExt, "OrganisationInImageCode"}, Form::Bag, &TXMP::IPTCOrganisationInImageCode},
    {{Ns::IptcExt, "LocationShown"}, Form::Structure, &kLocationsShown},
    {{Ns::IptcExt, "OrganisationInImageName"}, Form::Bag, &TXMP::IPTCOrganisationInImageName},
    {{Ns::IptcExt, "PersonInImage"}, Form::Bag, &TXMP::IPTCPersonInImage},
    {{Ns::IptcExt, "Event"}, Form::LangAlt, &TXMP::IPTCEvent},
    {{Ns::IptcExt, "RegistryId"}, Form::Structure, &kRegistryEntries},
    // Encoded rights expressions are read, so they are written back rather than lost.
    {{Ns::IptcExt, "EmbdEncRightsExpr"}, Form::Structure, &kRightsExpressions},
    {{Ns::Plus, "ImageSupplier"}, Form::Structure, &kImageSupplier},
    {{Ns::IptcExt, "LocationCreated"}, Form::Structure, &kLocationsCreated},
    {{Ns::Plus, "CopyrightOwner"}, Form::Structure, &kCopyrightOwners},
    {{Ns::Plus, "ImageCreator"}, Form::Structure, &kImageCreators},
    {{Ns::Plus, "Licensor"}, Form::Structure, &kLicensors},
    {{Ns::Plus, "ModelReleaseID"}, Form::Bag, &TXMP::PLUSModelReleaseID},
    {{Ns::Plus, "PropertyReleaseID"}, Form::Bag, &TXMP::PLUSPropertyReleaseID},
    {kRegionInfo, Form::Structure, &kRegionInfoStructure},
};

// ---- Reading and writing members ----

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Deduction guide that lets Overloaded{...} take its base types from the lambdas passed to it.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The text is chosen once, before dispatching on the field's type. A date, number or text with no
// text leaves the field untouched, and a failed whole-number parse keeps the old value. A uint8_t
// keeps only the low 8 bits, so "300" stores 44. Lists take the first text of each array item and
// append it, so a field met twice collects the items of both. Structure rows are read only for the
// record, because only TXMP has Structure handlers.
template <class T>
void ReadMember(T& owner, const Member<T>& m, const Node& value) {
  // A language alternative gives its default-language item; other arrays their first.
  const WideString* text = m.form == Form::LangAlt ? value.DefaultText() : value.FirstText();
  std::visit(Overloaded{
                 [&](WideString T::*f) {
                   if (text) owner.*f = *text;
                 },
                 [&](TDateTime T::*f) {
                   if (text) ParseXmpDate(*text, owner.*f);
                 },
                 [&](int32_t T::*f) {
                   if (!text) return;
                   if (m.rule == Rule::Lenient)
                     owner.*f = ParseXmpLenientNumber(*text);
                   else
                     ParseXmpWholeNumber(*text, owner.*f);
                 },
                 [&](uint8_t T::*f) {
                   int32_t v;
                   if (text && ParseXmpWholeNumber(*text, v)) owner.*f = uint8_t(v);  // the low 8 bits
                 },
                 [&](TStringList T::*f) {
                   if (value.kind != Node::Kind::Array) return;
                   for (const Node& item : value.items)
                     if (const WideString* t = item.FirstText()) (owner.*f).Add(*t);
                 },
                 [&]([[maybe_unused]] const Structure* s) {
                   if constexpr (std::is_same_v<T, TXMP>) s->Read(owner, value);
                 },
             },
             m.field);
}

// The text of a simple member, or nothing when it is not set.
template <class T>
std::optional<WideString> SimpleText(const T& owner, const Member<T>& m) {
  // A value equal to its unset state gives nullopt, so WriteMember writes no attribute for it.
  // Under Rule::Positive an int such as -1 or 0 is omitted; otherwise only 0 is omitted.
  // Non-simple fields always give nullopt.
  return std::visit(Overloaded{
                        [&](WideString T::*f) -> std::optional<WideString> {
                          // The Version rule applies only to the record. Its text depends on
                          // HasPLUSValues, not on its own field: with PLUS values present an empty
                          // version is written as "1.2.0", and without them even a set version is
                          // omitted.
                          if constexpr (std::is_same_v<T, TXMP>)
                            if (m.rule == Rule::Version) {
                              if (!owner.HasPLUSValues()) return std::nullopt;
                              return (owner.*f).empty() ? WideString(u"1.2.0") : owner.*f;
                            }
                          if ((owner.*f).empty()) return std::nullopt;
                          return owner.*f;
                        },
                        [&](TDateTime T::*f) -> std::optional<WideString> {
                          if (owner.*f == 0) return std::nullopt;
                          return XmpDateText(owner.*f);
                        },
                        [&](int32_t T::*f) -> std::optional<WideString> {
                          const int32_t v = owner.*f;
                          if (m.rule == Rule::Positive ? v <= 0 : v == 0) return std::nullopt;
                          return IntToStr(v);
                        },
                        [&](uint8_t T::*f) -> std::optional<WideString> {
                          if (owner.*f == 0) return std::nullopt;
                          return IntToStr(owner.*f);
                        },
                        [&](auto) -> std::optional<WideString> { return std::nullopt; },
                    },
                    m.field);
}

// property > container > items; a language alternative's one item is the default language.
template <class Items>
void AddArray(TXmlNode* node, Name name, const char16_t* container, const Items& items, bool defaultLanguage) {
  // For example, dc:title "Sunset" gives dc:title > rdf:Alt > rdf:li xml:lang="x-default" with the
  // text "Sunset". An empty items range still leaves the property and its container element.
  TXmlNode* c = node->AddChild(Qualified(name))->AddChild(container);
  for (const WideString& item : items) {
    TXmlNode* li = c->AddChild(u"rdf:li");
    if (defaultLanguage) li->SetAttribute(u"xml:lang", u"x-default");
    li->SetText(item);
  }
}

template <class T>
void WriteMember(const T& owner, TXmlNode* node, const Member<T>& m) {
  // The Form decides both how a value is written and which field type std::get expects. A Simple
  // row goes through SimpleText, so its empty and zero rules apply.
  switch (m.form) {
    case Form::Simple:
      if (const auto text = SimpleText(owner, m)) node->SetAttribute(Qualified(m.name), *text);
      break;
    case Form::LangAlt:
    case Form::FirstOfSeq:
      // An empty text writes nothing. Otherwise the single text becomes a one-item array through a
      // span over the field itself, with no copy of the list made.
      if (const WideString& text = owner.*std::get<WideString T::*>(m.field); !text.empty())
        AddArray(node, m.name, m.form == Form::LangAlt ? u"rdf:Alt" : u"rdf:Seq", std::span(&text, 1), true);
      break;
    case Form::Bag:
    case Form::Seq:
      // An empty list writes nothing. Bag and Seq differ only in the container element they use.
      if (const TStringList& list = owner.*std::get<TStringList T::*>(m.field); !list.Empty())
        AddArray(node, m.name, m.form == Form::Bag ? u"rdf:Bag" : u"rdf:Seq", list, false);
      break;
    case Form::Structure:
      // Structures are written only for the record. The handler decides for itself whether to
      // write anything, and the regions handler writes beside node rather than under it.
      if constexpr (std::is_same_v<T, TXMP>) std::get<const Structure*>(m.field)->Write(owner, node, m.name);
      break;
  }
}

}  // namespace

std::string_view PrefixOf(Ns ns) { return RowOf(ns).prefix; }
const char16_t* UriOf(Ns ns) { return RowOf(ns).uri; }

// The URIs are compared exactly, first against every row of the table (Wrapper and Note rows
// included) and then against the other spellings. The first match wins.
Ns NamespaceOfUri(std::u16string_view uri) {
  for (const NamespaceRow& r : kNamespaces)
    if (uri == r.uri) return r.ns;
  for (const auto& [other, ns] : kOtherUris)
    if (uri == other) return ns;
  return Ns::Other;
}

// Only Syntax and Schema rows are searched, so "x" and "xmpNote" give nullopt and must be declared
// by the packet. Then the older prefixes are tried: "xap" gives Ns::Xmp.
std::optional<Ns> NamespaceOfPrefix(std::string_view prefix) {
  for (const NamespaceRow& r : kNamespaces)
    if ((r.role == Role::Syntax || r.role == Role::Schema) && prefix == r.prefix) return r.ns;
  for (const auto& [p, ns] : kOtherPrefixes)
    if (prefix == p) return ns;
  return std::nullopt;
}

// The list is built once, on the first call, and holds the Schema rows in table order. The
// returned span views that static vector and stays valid for the rest of the program.
std::span<const Ns> Schemas() {
  static const std::vector<Ns> schemas = [] {
    std::vector<Ns> v;
    for (const NamespaceRow& r : kNamespaces)
      if (r.role == Role::Schema) v.push_back(r.ns);
    return v;
  }();
  return schemas;
}

// For example, {Ns::Photoshop, "City"} gives "photoshop:City", whatever prefix the packet that was
// read had bound to that namespace.
WideString Qualified(Name name) { return W(PrefixOf(name.ns)) + u":" + W(name.local); }

std::span<const Member<TXMP>> Properties() { return kProperties; }
std::span<const Member<TMPRegion>> RegionMembers() { return kRegionMembers; }

// Each field of the structure is tested against every member, in document order. A field whose
// name matches two rows, as the Marked and contact rows do, fills both of them. The cost grows
// with fields times members.
template <class T>
void ReadMembers(T& owner, const Node& structure, std::span<const Member<T>> members) {
  for (const Field& f : structure.fields)
    for (const Member<T>& m : members)
      if (f.Is(m.name)) ReadMember(owner, m, f.value);
}

// Rows with written set to false are skipped, so an extra name such as photoshop:Marked is read
// but never written.
template <class T>
void WriteMembers(const T& owner, TXmlNode* node, std::span<const Member<T>> members) {
  for (const Member<T>& m : members)
    if (m.written) WriteMember(owner, node, m);
}

// Applies the same tests that SimpleText uses to decide whether to write a value, except that a
// Version field counts here only when its own text is not empty.
bool HoldsValue(const TXMP& xmp, const Member<TXMP>& property) {
  return std::visit(Overloaded{
                        [&](WideString TXMP::*f) { return !(xmp.*f).empty(); },
                        [&](TDateTime TXMP::*f) { return xmp.*f != 0; },
                        [&](int32_t TXMP::*f) { return property.rule == Rule::Positive ? xmp.*f > 0 : xmp.*f != 0; },
                        [&](uint8_t TXMP::*f) { return xmp.*f != 0; },
                        [&](TStringList TXMP::*f) { return !(xmp.*f).Empty(); },
                        [&](const Structure* s) { return s->HasValues(xmp); },
                    },
                    property.field);
}

// Only written rows are searched, so asking by an extra name such as
// photoshop:SupplementalCategory gives false even when its field is set.
bool HoldsValue(const TXMP& xmp, Name property) {
  for (const Member<TXMP>& m : kProperties)
    if (m.written && m.name == property) return HoldsValue(xmp, m);
  return false;
}

// Structure rows count under the namespace of their own name; kRegionInfo makes Ns::MP count
// whenever the record has regions.
bool HoldsValuesIn(const TXMP& xmp, Ns ns) {
  for (const Member<TXMP>& m : kProperties)
    if (m.written && m.name.ns == ns && HoldsValue(xmp, m)) return true;
  return false;
}

// True as soon as any written row holds a value; a record with every field empty or zero gives
// false.
bool HoldsValues(const TXMP& xmp) {
  for (const Member<TXMP>& m : kProperties)
    if (m.written && HoldsValue(xmp, m)) return true;
  return false;
}

// Exposes the template WriteMember for the record's rows to code outside this file.
void WriteProperty(const TXMP& xmp, TXmlNode* node, const Member<TXMP>& property) {
  WriteMember(xmp, node, property);
}

// The written property's own name comes first, then the unwritten rows that share its field. For
// example, photoshop:SupplementalCategories also gives photoshop:SupplementalCategory. A structure
// adds the rows its handler Holds, so CreatorContactInfo also gives the eight Ci* names. Only
// unwritten rows are added, so the property's own name appears once.
std::vector<Name> NamesReadInto(const Member<TXMP>& property) {
  std::vector<Name> names{property.name};
  const auto* structure = std::get_if<const Structure*>(&property.field);
  for (const Member<TXMP>& other : kProperties)
    if (!other.written && (other.field == property.field || (structure && (*structure)->Holds(other))))
      names.push_back(other.name);
  return names;
}

// The templates are defined in this file, so other files can call them only for the instantiations
// listed here. The structure types are instantiated implicitly where this file uses them.
template void ReadMembers(TXMP&, const Node&, std::span<const Member<TXMP>>);
template void WriteMembers(const TXMP&, TXmlNode*, std::span<const Member<TXMP>>);

}  // namespace vl::xmp
