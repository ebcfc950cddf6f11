// The IPTC Extension members: the artworks or objects shown, the locations shown and created,
// the registry entries, the organisations and persons shown, the event and the largest sizes
// available. They read and change the XMP record only.
#include <array>

#include "server/xmp_members.h"

namespace vl::server {

namespace {

using TAO = TArtworkOrObjectDetails;
using TLoc = TLocationDetails;

// ---- Artworks or objects ---------------------------------------------------------------------

constexpr RecordField<TAO, WideString> kArtworkTexts[] = {
    {u"IPTCAOCopyrightNotice", 0x168, &TAO::CopyrightNotice},
    {u"IPTCAOCurrentCopyrightOwnerName", 0x169, &TAO::CurrentCopyrightOwnerName},
    {u"IPTCAOCurrentCopyrightOwnerId", 0x16A, &TAO::CurrentCopyrightOwnerID},
    {u"IPTCAOCurrentLicensorName", 0x16B, &TAO::CurrentLicensorName},
    {u"IPTCAOCurrentLicensorId", 0x16C, &TAO::CurrentLicensorId},
    {u"IPTCAOCircaDateCreated", 0x176, &TAO::CircaDateCreated},
    {u"IPTCAOSource", 0x17B, &TAO::Source},
    {u"IPTCAOSourceInvNo", 0x17C, &TAO::SourceInvNo},
    {u"IPTCAOSourceInvURL", 0x17D, &TAO::SourceInvURL},
    {u"IPTCAOContentDescription", 0x17E, &TAO::ContentDescription},
    {u"IPTCAOContributionDescription", 0x17F, &TAO::ContributionDescription},
    {u"IPTCAOPhysicalDescription", 0x180, &TAO::PhysicalDescription},
    {u"IPTCAOTitle", 0x181, &TAO::Title},
};
// Stored and returned as given, time of day included.
constexpr RecordField<TAO, TDateTime> kArtworkDate{u"IPTCAODateCreated", 0x175, &TAO::DateCreated};

// One inner string list of each artwork record: the member name, its dispids for item, count,
// clear and add, the name of the parameter that picks an entry within the list, and the TAO list
// it reaches.
struct ArtworkList {
  const char16_t* item;
  DISPID itemId, countId, clearId, addId;
  const char16_t* itemParam;
  TStringList TAO::*field;
};
// Each row feeds RegisterInnerList in the field order above; for IPTCAOCreator the item is 0x170,
// the count 0x16D, the clear 0x16E and the add 0x16F.
constexpr ArtworkList kArtworkLists[] = {
    {u"IPTCAOCreator", 0x170, 0x16D, 0x16E, 0x16F, u"CreatorIndex", &TAO::Creator},
    {u"IPTCAOCreatorId", 0x174, 0x171, 0x172, 0x173, u"CreatorIdIndex", &TAO::CreatorId},
    {u"IPTCAOStylePeriod", 0x17A, 0x177, 0x178, 0x179, u"StylePeriodIndex", &TAO::StylePeriod},
};

// Registers the artwork records and their text fields, then the date, then the three inner lists.
// Every call gets the same list, so all of them address the records of TXMP::IPTCArtworkOrObject.
void RegisterArtworks(ManageTable& t) {
  // Going by the field order RegisterLocations passes (name, count, add, clear, list), the record
  // members are count 0x165, add 0x166 and clear 0x167.
  constexpr RecordListMembers<TAO> artworks{u"IPTCArtworkOrObject", 0x165, 0x166, 0x167, &TXMP::IPTCArtworkOrObject};
  constexpr RecordList<TAO> list = artworks.list;
  RegisterRecords(t, artworks, kArtworkTexts);
  // Registered on its own because its value type, TDateTime, differs from the WideString fields of
  // kArtworkTexts.
  RegisterRecordField(t, kArtworkDate, list);
  // Each inner-list member takes two indexes: AOIndex picks the artwork record, and the row's own
  // parameter, such as CreatorIndex, picks the entry in that record's list.
  for (const ArtworkList& l : kArtworkLists)
    RegisterInnerList(t, {l.item, l.itemId, l.countId, l.clearId, l.addId, u"AOIndex", l.itemParam}, list, l.field);
}

// ---- Locations shown and created: twin families, alike but for their names and dispids ------

struct LocationFamily {
  // Prefix of every member name in the family.
  const char16_t* name;
  // The TXMP list of location records that every member of this family reads and changes.
  RecordList<TLoc> list;
  const char16_t* recordParam;  // of the identifier item
};
// A family's position here is the index f into every Twin below: 0 for locations shown, 1 for
// locations created.
constexpr LocationFamily kLocations[] = {
    {u"IPTCLocationShown", &TXMP::IPTCLocationShown, u"LSIndex"},
    {u"IPTCLocationCreated", &TXMP::IPTCLocationCreated, u"LCIndex"},
};
// The dispids of one member in each family, in the order of kLocations.
using Twin = std::array<DISPID, 2>;
// For example, the count member of locations shown is 0x186 and that of locations created is
// 0x1A1.
constexpr Twin kLocationCount{0x186, 0x1A1}, kLocationAdd{0x187, 0x1A2}, kLocationClear{0x188, 0x1A3};
// One text field of a location record. The suffix is appended to the family name, and ids holds
// its dispid for each family.
struct LocationText {
  const char16_t* suffix;
  Twin ids;
  WideString TLoc::*field;
};
// The City row yields IPTCLocationShownCity at 0x189 and IPTCLocationCreatedCity at 0x1A4.
constexpr LocationText kLocationTexts[] = {
    {u"City", {0x189, 0x1A4}, &TLoc::City},
    {u"CountryCode", {0x18A, 0x1A5}, &TLoc::CountryCode},
    {u"CountryName", {0x18B, 0x1A6}, &TLoc::CountryName},
    {u"ProvinceState", {0x190, 0x1AB}, &TLoc::ProvinceState},
    {u"Sublocation", {0x191, 0x1AC}, &TLoc::Sublocation},
    {u"WorldRegion", {0x192, 0x1AD}, &TLoc::WorldRegion},
};
// The location identifiers: item, count, clear, add.
constexpr Twin kLocationIdItem{0x18F, 0x1AA}, kLocationIdCount{0x18C, 0x1A7}, kLocationIdClear{0x18D, 0x1A8},
    kLocationIdAdd{0x18E, 0x1A9};

// Runs the same registrations once per family and picks each dispid with the family's index f. A
// new location field is one row in kLocationTexts with both dispids.
void RegisterLocations(ManageTable& t) {
  for (size_t f = 0; f < std::size(kLocations); ++f) {
    const LocationFamily& family = kLocations[f];
    // Held as a WideString so that the suffixes can be joined to it with +.
    const WideString name = family.name;
    // The record-list members come first, with their fields in the order name, count, add, clear,
    // list.
    RegisterRecordList(
        t, RecordListMembers<TLoc>{family.name, kLocationCount[f], kLocationAdd[f], kLocationClear[f], family.list});
    for (const LocationText& row : kLocationTexts) {
      const WideString member = name + row.suffix;
      // row.ids[f] selects this family's dispid for the field, and member supplies the joined
      // name.
      RegisterRecordField(t, RecordField<TLoc, WideString>{member.c_str(), row.ids[f], row.field}, family.list);
    }
    // The identifier list is named after the family plus LocationId, for example
    // IPTCLocationShownLocationId at 0x18F. Its record parameter is LSIndex or LCIndex, and its
    // entry parameter is IdIndex.
    RegisterInnerList(t,
                      {name + u"LocationId", kLocationIdItem[f], kLocationIdCount[f], kLocationIdClear[f],
                       kLocationIdAdd[f], family.recordParam, u"IdIndex"},
                      family.list, &TLoc::LocationId);
  }
}

// ---- Registry entries ------------------------------------------------------------------------

constexpr RecordListMembers<TRegEntryDetail> kRegistry{u"IPTCRegistryId", 0x19C, 0x19D, 0x19E, &TXMP::IPTCRegistryId};
// Both registry fields are text. They are registered together with kRegistry, whose record members
// are count 0x19C, add 0x19D and clear 0x19E.
constexpr RecordField<TRegEntryDetail, WideString> kRegistryTexts[] = {
    {u"IPTCRegistryIdRegItemId", 0x19F, &TRegEntryDetail::RegItemId},
    {u"IPTCRegistryIdRegOrgId", 0x1A0, &TRegEntryDetail::RegOrgId},
};

// ---- Plain text lists and single values ------------------------------------------------------

const XmpTextList kPlainLists[] = {
    {{u"IPTCOrganisationInImageCode", u"Value", 0x185, 0x182, 0x183, 0x184},
     [](TManage& m) -> TStringList& { return m.FXMP->IPTCOrganisationInImageCode; }},
    {{u"IPTCOrganisationInImageName", u"Value", 0x196, 0x193, 0x194, 0x195},
     [](TManage& m) -> TStringList& { return m.FXMP->IPTCOrganisationInImageName; }},
    {{u"IPTCPersonInImage", u"Value", 0x19A, 0x197, 0x198, 0x199},
     [](TManage& m) -> TStringList& { return m.FXMP->IPTCPersonInImage; }},
};

// Height and width, each a single 32-bit value in the XMP record.
constexpr XmpValue<int32_t> kMaxAvailSizes[] = {
    {u"IPTCMaxAvailHeight", 0x1AE, &TXMP::IPTCMaxAvailHeight},
    {u"IPTCMaxAvailWidth", 0x1AF, &TXMP::IPTCMaxAvailWidth},
};

// Registers the three plain text lists, the event and the two largest sizes. None of these is
// inside a record.
void RegisterPlainValues(ManageTable& t) {
  // Each list reaches its TStringList through a lambda that is given the TManage instance, so the
  // constant table holds no per-instance state.
  for (const XmpTextList& l : kPlainLists) RegisterCheckedTextList(t, l.names, l.list, true);
  RegisterXmpValue(t, XmpValue<WideString>{u"IPTCEvent", 0x19B, &TXMP::IPTCEvent});
  // Any 32-bit value, zero and negative ones included; 0 means none.
  for (const auto& row : kMaxAvailSizes) RegisterXmpValue(t, row);
}

}  // namespace

// Each family is registered by one call: artworks, locations, registry entries, then the plain
// lists and values.
void RegisterIptcExtensionMembers(ManageTable& t) {
  RegisterArtworks(t);
  RegisterLocations(t);
  RegisterRecords(t, kRegistry, kRegistryTexts);
  RegisterPlainValues(t);
}

}  // namespace vl::server
