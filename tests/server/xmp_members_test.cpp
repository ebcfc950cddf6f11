// The structured XMP members, pattern by pattern: the lists of records of the IPTC Extension and
// PLUS schemas with a property per field, the text lists inside a record, the plain text lists and
// the single values. Every member of a pattern is a row; each row is checked for its dispid, its
// index checks (the record's first, then the inner list's, before anything changes) and for
// changing its own field and nothing else.
#include <gtest/gtest.h>

#include <optional>

#include "server/typelib.h"
#include "tests/server/metadata_members_fixture.h"

namespace vl::server {
namespace {

using com::Variant;
using XmpStructureMembers = metatest::MetadataMembers;

// Every bad record or item index must fail with exactly this description, compared through
// Error().
constexpr const char16_t* kOutOfRange = u"Index out of range";

// The dispid a name has in this library's member table.
std::optional<com::DISPID> StructureMemberId(const std::u16string& name) { return ManageDispatchTable().Find(name); }

// A list of records: its name (the count, add and clear members are the name with "Count", "Add"
// and "Clear" after it) and their dispids.
struct RecordListRow {
  // Base name; the count, add and clear members are found by appending "Count", "Add" and "Clear"
  // to it.
  const char16_t* name;
  com::DISPID count, add, clear;
  // Reads the record count straight from TXMP, so the test can check the other lists without going
  // through their members.
  int (*records)(const TXMP&);
};
// One row for each of the seven lists of records; every list of records that the tests below use
// must appear here.
const RecordListRow kRecordLists[] = {
    {u"IPTCArtworkOrObject", 0x165, 0x166, 0x167, [](const TXMP& x) { return x.IPTCArtworkOrObject.Count(); }},
    {u"IPTCLocationShown", 0x186, 0x187, 0x188, [](const TXMP& x) { return x.IPTCLocationShown.Count(); }},
    {u"IPTCLocationCreated", 0x1A1, 0x1A2, 0x1A3, [](const TXMP& x) { return x.IPTCLocationCreated.Count(); }},
    {u"IPTCRegistryId", 0x19C, 0x19D, 0x19E, [](const TXMP& x) { return x.IPTCRegistryId.Count(); }},
    {u"PLUSCopyrightOwner", 0x1B1, 0x1B3, 0x1B2, [](const TXMP& x) { return x.PLUSCopyrightOwner.Count(); }},
    {u"PLUSImageCreator", 0x1B6, 0x1B8, 0x1B7, [](const TXMP& x) { return x.PLUSImageCreator.Count(); }},
    {u"PLUSLicensor", 0x1BB, 0x1BD, 0x1BC, [](const TXMP& x) { return x.PLUSLicensor.Count(); }},
};

// A text field of a record: the member, its dispid, the list it belongs to and the field itself.
struct RecordTextRow {
  // Indexed by the record only: reads and puts pass one Int32 index.
  const char16_t* member;
  com::DISPID id;
  // Base name of the list that owns the field; its "Add" member creates the records the test
  // writes into.
  const char16_t* list;
  // Returns a reference into record i with no bounds check, so it is called only on an index the
  // test has already added.
  WideString& (*field)(TXMP&, int record);
};
// A lambda with no captures converts to the plain function pointer these rows hold; the macro is
// undefined right after the table.
#define VL_FIELD(list, field) [](TXMP& x, int i) -> WideString& { return x.list[i].field; }
// The text fields of every record type, checked one by one for dispid, index checks and writing
// only their own field.
const RecordTextRow kRecordTexts[] = {
    {u"IPTCAOCopyrightNotice", 0x168, u"IPTCArtworkOrObject", VL_FIELD(IPTCArtworkOrObject, CopyrightNotice)},
    {u"IPTCAOCurrentCopyrightOwnerName", 0x169, u"IPTCArtworkOrObject",
     VL_FIELD(IPTCArtworkOrObject, CurrentCopyrightOwnerName)},
    {u"IPTCAOCurrentCopyrightOwnerId", 0x16A, u"IPTCArtworkOrObject",
     VL_FIELD(IPTCArtworkOrObject, CurrentCopyrightOwnerID)},
    {u"IPTCAOCurrentLicensorName", 0x16B, u"IPTCArtworkOrObject", VL_FIELD(IPTCArtworkOrObject, CurrentLicensorName)},
    {u"IPTCAOCurrentLicensorId", 0x16C, u"IPTCArtworkOrObject", VL_FIELD(IPTCArtworkOrObject, CurrentLicensorId)},
    {u"IPTCAOCircaDateCreated", 0x176, u"IPTCArtworkOrObject", VL_FIELD(IPTCArtworkOrObject, CircaDateCreated)},
    {u"IPTCAOSource", 0x17B, u"IPTCArtworkOrObject", VL_FIELD(IPTCArtworkOrObject, Source)},
    {u"IPTCAOSourceInvNo", 0x17C, u"IPTCArtworkOrObject", VL_FIELD(IPTCArtworkOrObject, SourceInvNo)},
    {u"IPTCAOSourceInvURL", 0x17D, u"IPTCArtworkOrObject", VL_FIELD(IPTCArtworkOrObject, SourceInvURL)},
    {u"IPTCAOContentDescription", 0x17E, u"IPTCArtworkOrObject", VL_FIELD(IPTCArtworkOrObject, ContentDescription)},
    {u"IPTCAOContributionDescription", 0x17F, u"IPTCArtworkOrObject",
     VL_FIELD(IPTCArtworkOrObject, ContributionDescription)},
    {u"IPTCAOPhysicalDescription", 0x180, u"IPTCArtworkOrObject", VL_FIELD(IPTCArtworkOrObject, PhysicalDescription)},
    {u"IPTCAOTitle", 0x181, u"IPTCArtworkOrObject", VL_FIELD(IPTCArtworkOrObject, Title)},
    {u"IPTCLocationShownCity", 0x189, u"IPTCLocationShown", VL_FIELD(IPTCLocationShown, City)},
    {u"IPTCLocationShownCountryCode", 0x18A, u"IPTCLocationShown", VL_FIELD(IPTCLocationShown, CountryCode)},
    {u"IPTCLocationShownCountryName", 0x18B, u"IPTCLocationShown", VL_FIELD(IPTCLocationShown, CountryName)},
    {u"IPTCLocationShownProvinceState", 0x190, u"IPTCLocationShown", VL_FIELD(IPTCLocationShown, ProvinceState)},
    {u"IPTCLocationShownSublocation", 0x191, u"IPTCLocationShown", VL_FIELD(IPTCLocationShown, Sublocation)},
    {u"IPTCLocationShownWorldRegion", 0x192, u"IPTCLocationShown", VL_FIELD(IPTCLocationShown, WorldRegion)},
    {u"IPTCLocationCreatedCity", 0x1A4, u"IPTCLocationCreated", VL_FIELD(IPTCLocationCreated, City)},
    {u"IPTCLocationCreatedCountryCode", 0x1A5, u"IPTCLocationCreated", VL_FIELD(IPTCLocationCreated, CountryCode)},
    {u"IPTCLocationCreatedCountryName", 0x1A6, u"IPTCLocationCreated", VL_FIELD(IPTCLocationCreated, CountryName)},
    {u"IPTCLocationCreatedProvinceState", 0x1AB, u"IPTCLocationCreated", VL_FIELD(IPTCLocationCreated, ProvinceState)},
    {u"IPTCLocationCreatedSublocation", 0x1AC, u"IPTCLocationCreated", VL_FIELD(IPTCLocationCreated, Sublocation)},
    {u"IPTCLocationCreatedWorldRegion", 0x1AD, u"IPTCLocationCreated", VL_FIELD(IPTCLocationCreated, WorldRegion)},
    {u"IPTCRegistryIdRegItemId", 0x19F, u"IPTCRegistryId", VL_FIELD(IPTCRegistryId, RegItemId)},
    {u"IPTCRegistryIdRegOrgId", 0x1A0, u"IPTCRegistryId", VL_FIELD(IPTCRegistryId, RegOrgId)},
    {u"PLUSCopyrightOwnerName", 0x1B4, u"PLUSCopyrightOwner", VL_FIELD(PLUSCopyrightOwner, CopyrightOwnerName)},
    {u"PLUSCopyrightOwnerID", 0x1B5, u"PLUSCopyrightOwner", VL_FIELD(PLUSCopyrightOwner, CopyrightOwnerID)},
    {u"PLUSImageCreatorName", 0x1B9, u"PLUSImageCreator", VL_FIELD(PLUSImageCreator, ImageCreatorName)},
    {u"PLUSImageCreatorID", 0x1BA, u"PLUSImageCreator", VL_FIELD(PLUSImageCreator, ImageCreatorID)},
    {u"PLUSLicensorID", 0x1BE, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorID)},
    {u"PLUSLicensorName", 0x1BF, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorName)},
    {u"PLUSLicensorStreetAddress", 0x1C0, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorStreetAddress)},
    {u"PLUSLicensorExtendedAddress", 0x1C1, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorExtendedAddress)},
    {u"PLUSLicensorCity", 0x1C2, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorCity)},
    {u"PLUSLicensorRegion", 0x1C3, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorRegion)},
    {u"PLUSLicensorPostalCode", 0x1C4, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorPostalCode)},
    {u"PLUSLicensorCountry", 0x1C5, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorCountry)},
    {u"PLUSLicensorTelephoneType1", 0x1C6, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorTelephoneType1)},
    {u"PLUSLicensorTelephone1", 0x1C7, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorTelephone1)},
    {u"PLUSLicensorTelephoneType2", 0x1C8, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorTelephoneType2)},
    {u"PLUSLicensorTelephone2", 0x1C9, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorTelephone2)},
    {u"PLUSLicensorEmail", 0x1CA, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorEmail)},
    {u"PLUSLicensorURL", 0x1CB, u"PLUSLicensor", VL_FIELD(PLUSLicensor, LicensorURL)},
};
#undef VL_FIELD

// A text list inside each record: the item member and its dispid, the count, clear and add members
// (the item's name with "Count", "Clear" and "Add" after it) and theirs.
struct InnerListRow {
  // The item member takes two indexes, the record's first and then the item's.
  const char16_t* item;
  // Unlike the lists of records, these are in item, count, clear, add order; for the artwork
  // creator that gives 0x170, 0x16D, 0x16E, 0x16F.
  com::DISPID itemId, count, clear, add;
  const char16_t* list;
  // Reference to the inner list of record i, again unchecked, so it is used only on records that
  // exist.
  TStringList& (*texts)(TXMP&, int record);
};
// Same conversion as VL_FIELD, yielding a TStringList reference; undefined after the table.
#define VL_INNER(list, field) [](TXMP& x, int i) -> TStringList& { return x.list[i].field; }
const InnerListRow kInnerLists[] = {
    {u"IPTCAOCreator", 0x170, 0x16D, 0x16E, 0x16F, u"IPTCArtworkOrObject", VL_INNER(IPTCArtworkOrObject, Creator)},
    {u"IPTCAOCreatorId", 0x174, 0x171, 0x172, 0x173, u"IPTCArtworkOrObject", VL_INNER(IPTCArtworkOrObject, CreatorId)},
    {u"IPTCAOStylePeriod", 0x17A, 0x177, 0x178, 0x179, u"IPTCArtworkOrObject",
     VL_INNER(IPTCArtworkOrObject, StylePeriod)},
    {u"IPTCLocationShownLocationId", 0x18F, 0x18C, 0x18D, 0x18E, u"IPTCLocationShown",
     VL_INNER(IPTCLocationShown, LocationId)},
    {u"IPTCLocationCreatedLocationId", 0x1AA, 0x1A7, 0x1A8, 0x1A9, u"IPTCLocationCreated",
     VL_INNER(IPTCLocationCreated, LocationId)},
};
#undef VL_INNER

// A plain text list: the item member, the count, add and clear members and their dispids. The PLUS
// property releases (and the model-release item) stand at other dispids in the 32-bit library.
struct TextListRow {
  const char16_t* item;
  // In count, add, clear order, which differs from InnerListRow's.
  com::DISPID itemId, count, add, clear;
  // Pointer to member, since these lists hang off TXMP itself rather than off a record.
  TStringList TXMP::*texts;
};
// The last two rows choose dispids by build: the model release item is 0x1D0 in the 64-bit library
// and 0x1D6 in the 32-bit one, and every property release member moves too.
const TextListRow kTextLists[] = {
    {u"IPTCOrganisationInImageCode", 0x185, 0x182, 0x183, 0x184, &TXMP::IPTCOrganisationInImageCode},
    {u"IPTCOrganisationInImageName", 0x196, 0x193, 0x194, 0x195, &TXMP::IPTCOrganisationInImageName},
    {u"IPTCPersonInImage", 0x19A, 0x197, 0x198, 0x199, &TXMP::IPTCPersonInImage},
    {u"PLUSModelReleaseID", kIs64BitBuild ? 0x1D0 : 0x1D6, 0x1CD, 0x1CF, 0x1CE, &TXMP::PLUSModelReleaseID},
    {u"PLUSPropertyReleaseID", kIs64BitBuild ? 0x1D5 : 0x1D4, kIs64BitBuild ? 0x1D2 : 0x1D1,
     kIs64BitBuild ? 0x1D4 : 0x1D3, kIs64BitBuild ? 0x1D3 : 0x1D2, &TXMP::PLUSPropertyReleaseID},
};

// Builds a member name from a base and a suffix, as in "IPTCLocationShown" + "Count".
std::u16string Named(const char16_t* name, const char16_t* suffix) { return std::u16string(name) + suffix; }

// Each list is run through empty, grown and cleared; every row ends with the record back to
// default, so the next row starts clean without a reset of its own.
TEST_F(XmpStructureMembers, ListsOfRecordsCountAddAndClear) {
  for (const RecordListRow& row : kRecordLists) {
    SCOPED_TRACE(U8(row.name));
    EXPECT_EQ(StructureMemberId(Named(row.name, u"Count")), row.count);
    EXPECT_EQ(StructureMemberId(Named(row.name, u"Add")), row.add);
    EXPECT_EQ(StructureMemberId(Named(row.name, u"Clear")), row.clear);
    // Counts are read through the member as text, so an empty list reads "0".
    EXPECT_EQ(Text(Named(row.name, u"Count")), u"0");
    // Clearing a list that is already empty succeeds rather than failing.
    EXPECT_EQ(call(Named(row.name, u"Clear")).hr, com::S_OK);  // on an empty list
    ASSERT_EQ(call(Named(row.name, u"Add")).hr, com::S_OK);
    EXPECT_EQ(Text(Named(row.name, u"Count")), u"1");
    // One empty record is a value: the packet is written for it.
    EXPECT_EQ(Bool(u"HasXMP"), -1);
    ASSERT_EQ(call(Named(row.name, u"Add")).hr, com::S_OK);
    // Two Adds give two records, checked on TXMP directly instead of through the Count member.
    EXPECT_EQ(row.records(*m().FXMP), 2);
    // Only this list grew.
    for (const RecordListRow& other : kRecordLists)
      if (&other != &row) {
        // Each other list must still hold no records, which shows that Add reached only its own
        // list.
        EXPECT_EQ(other.records(*m().FXMP), 0) << U8(other.name);
      }
    // Clear must drop both records at once.
    ASSERT_EQ(call(Named(row.name, u"Clear")).hr, com::S_OK);
    EXPECT_EQ(Text(Named(row.name, u"Count")), u"0");
    // The whole record is compared with a default TXMP, so the clear leaves nothing behind and the
    // next row starts from empty.
    EXPECT_TRUE(*m().FXMP == TXMP());
    EXPECT_EQ(Bool(u"HasXMP"), 0);
  }
}

// For each record field: index 0 fails before any record exists, a put on record 1 of two changes
// only that field, and indexes -1 and 2 fail on both get and put.
TEST_F(XmpStructureMembers, ARecordsTextIsItsOwnAndEveryIndexIsChecked) {
  for (const RecordTextRow& row : kRecordTexts) {
    SCOPED_TRACE(U8(row.member));
    // Needed for every row, because each row leaves two records behind in its list.
    ASSERT_EQ(call(u"XMPClear").hr, com::S_OK);
    EXPECT_EQ(StructureMemberId(row.member), row.id);
    // No record yet.
    EXPECT_EQ(Error(get(row.member, {Variant::Int32(0)})), kOutOfRange);
    // The failed put must neither add a record nor store its text; the equality check after it
    // proves this.
    EXPECT_EQ(Error(vltest::Put(object.get(), row.member, Variant::String(u"x"), {Variant::Int32(0)})), kOutOfRange);
    EXPECT_TRUE(*m().FXMP == TXMP());

    ASSERT_EQ(call(Named(row.list, u"Add")).hr, com::S_OK);
    ASSERT_EQ(call(Named(row.list, u"Add")).hr, com::S_OK);
    // Fresh records read empty in every text field.
    EXPECT_EQ(Text(row.member, {Variant::Int32(0)}), u"");
    EXPECT_EQ(Text(row.member, {Variant::Int32(1)}), u"");
    // Copied after the two Adds, so writing one field into the copy gives the exact record
    // expected after the put.
    TXMP expected = *m().FXMP;
    const WideString text = WideString(u"stored as given: <\u00e9> ") + row.member;
    ASSERT_EQ(vltest::Put(object.get(), row.member, Variant::String(text), {Variant::Int32(1)}).hr, com::S_OK);
    // Writing the text into record 1 of the copy means any other change, in record 0 or another
    // field, makes the equality fail.
    row.field(expected, 1) = text;
    EXPECT_TRUE(*m().FXMP == expected);  // that field of that record, nothing else
    EXPECT_EQ(Text(row.member, {Variant::Int32(1)}), text);
    EXPECT_EQ(Text(row.member, {Variant::Int32(0)}), u"");

    // With two records the valid range is 0 to 1; -1 and 2 lie just outside it on either side.
    for (int32_t index : {-1, 2}) {
      EXPECT_EQ(Error(get(row.member, {Variant::Int32(index)})), kOutOfRange) << index;
      EXPECT_EQ(Error(vltest::Put(object.get(), row.member, Variant::String(u"y"), {Variant::Int32(index)})),
                kOutOfRange)
          << index;
    }
    // None of the failed gets or puts may have changed the record.
    EXPECT_TRUE(*m().FXMP == expected);
    // HasFileInfo still 0 shows these fields live only in the XMP record.
    EXPECT_EQ(Bool(u"HasFileInfo"), 0);  // the IPTC record is not touched
  }
}

// Every inner-list member checks the record index before the item index, and no failure changes
// anything.
TEST_F(XmpStructureMembers, TextListsInsideARecordAreCheckedRecordFirst) {
  for (const InnerListRow& row : kInnerLists) {
    SCOPED_TRACE(U8(row.item));
    ASSERT_EQ(call(u"XMPClear").hr, com::S_OK);
    const std::u16string count = Named(row.item, u"Count"), clear = Named(row.item, u"Clear"),
                         add = Named(row.item, u"Add");
    EXPECT_EQ(StructureMemberId(row.item), row.itemId);
    EXPECT_EQ(StructureMemberId(count), row.count);
    EXPECT_EQ(StructureMemberId(clear), row.clear);
    EXPECT_EQ(StructureMemberId(add), row.add);

    // Without records every member fails on the record index.
    EXPECT_EQ(Error(get(count, {Variant::Int32(0)})), kOutOfRange);
    EXPECT_EQ(Error(call(clear, {Variant::Int32(0)})), kOutOfRange);
    EXPECT_EQ(Error(call(add, {Variant::Int32(0), Variant::String(u"a")})), kOutOfRange);
    // The item get fails on record 0 even though the item index 0 would be valid in a list.
    EXPECT_EQ(Error(get(row.item, {Variant::Int32(0), Variant::Int32(0)})), kOutOfRange);
    // No failed call may have created a record.
    EXPECT_TRUE(*m().FXMP == TXMP());

    ASSERT_EQ(call(Named(row.list, u"Add")).hr, com::S_OK);
    ASSERT_EQ(call(Named(row.list, u"Add")).hr, com::S_OK);
    // A new record's inner list is empty.
    EXPECT_EQ(Text(count, {Variant::Int32(1)}), u"0");
    // Added in order, duplicates and empty texts kept.
    for (const char16_t* text : {u"a", u"a", u""})
      ASSERT_EQ(call(add, {Variant::Int32(1), Variant::String(text)}).hr, com::S_OK);
    // Record 0's list stays empty, so the adds reached only record 1.
    EXPECT_EQ(Text(count, {Variant::Int32(1)}), u"3");
    EXPECT_EQ(Text(count, {Variant::Int32(0)}), u"0");
    EXPECT_EQ(row.texts(*m().FXMP, 1), (TStringList{u"a", u"a", u""}));
    // Replaces the second item, giving "a", "b", "".
    ASSERT_EQ(vltest::Put(object.get(), row.item, Variant::String(u"b"), {Variant::Int32(1), Variant::Int32(1)}).hr,
              com::S_OK);
    EXPECT_EQ(Text(row.item, {Variant::Int32(1), Variant::Int32(1)}), u"b");
    // The empty string added last is a real item and reads back as "".
    EXPECT_EQ(Text(row.item, {Variant::Int32(1), Variant::Int32(2)}), u"");
    // Snapshot for the check that no bad call below changes anything.
    const TXMP before = *m().FXMP;

    // A bad record index, a bad item index, or both; a put never appends.
    const std::pair<int32_t, int32_t> bad[] = {{1, 3}, {1, -1}, {0, 0}, {2, 0}, {-1, 0}, {2, 5}};
    for (const auto& [record, item] : bad) {
      SCOPED_TRACE(std::to_string(record) + "," + std::to_string(item));
      EXPECT_EQ(Error(get(row.item, {Variant::Int32(record), Variant::Int32(item)})), kOutOfRange);
      EXPECT_EQ(Error(vltest::Put(object.get(), row.item, Variant::String(u"z"),
                                  {Variant::Int32(record), Variant::Int32(item)})),
                kOutOfRange);
    }
    // -1 and 2 bracket the two records for the members that take only a record index.
    for (int32_t record : {-1, 2}) {
      EXPECT_EQ(Error(get(count, {Variant::Int32(record)})), kOutOfRange);
      EXPECT_EQ(Error(call(clear, {Variant::Int32(record)})), kOutOfRange);
      EXPECT_EQ(Error(call(add, {Variant::Int32(record), Variant::String(u"z")})), kOutOfRange);
    }
    // Every failed call left the record exactly as before.
    EXPECT_TRUE(*m().FXMP == before);

    // The clear empties that list of that record only.
    ASSERT_EQ(call(add, {Variant::Int32(0), Variant::String(u"keep")}).hr, com::S_OK);
    ASSERT_EQ(call(clear, {Variant::Int32(1)}).hr, com::S_OK);
    EXPECT_EQ(Text(count, {Variant::Int32(1)}), u"0");
    // Only record 1's list was emptied.
    EXPECT_EQ(row.texts(*m().FXMP, 0), (TStringList{u"keep"}));
  }
}

// The creator, creator ID and style period lists of one artwork are separate lists with separate
// lengths and separate clears.
TEST_F(XmpStructureMembers, AnArtworksListsAreIndependent) {
  ASSERT_EQ(call(u"IPTCArtworkOrObjectAdd").hr, com::S_OK);
  for (const char16_t* creator : {u"C1", u"C2"})
    ASSERT_EQ(call(u"IPTCAOCreatorAdd", {Variant::Int32(0), Variant::String(creator)}).hr, com::S_OK);
  ASSERT_EQ(call(u"IPTCAOCreatorIdAdd", {Variant::Int32(0), Variant::String(u"id1")}).hr, com::S_OK);
  ASSERT_EQ(call(u"IPTCAOStylePeriodAdd", {Variant::Int32(0), Variant::String(u"Baroque")}).hr, com::S_OK);
  const auto creatorIdPut = [&](int32_t sub, const char16_t* text) {
    return vltest::Put(object.get(), u"IPTCAOCreatorId", Variant::String(text),
                       {Variant::Int32(0), Variant::Int32(sub)});
  };
  // Creator has an index 1 but CreatorId has only index 0, so the put fails on the creator ID
  // list's own length.
  EXPECT_EQ(Error(creatorIdPut(1, u"id2")), kOutOfRange);  // two creators, one identifier
  EXPECT_EQ(creatorIdPut(0, u"new id").hr, com::S_OK);
  // Replacing the second creator turns the list into C1, C2b.
  EXPECT_EQ(
      vltest::Put(object.get(), u"IPTCAOCreator", Variant::String(u"C2b"), {Variant::Int32(0), Variant::Int32(1)}).hr,
      com::S_OK);
  // With two creators, index 2 is out of range until the add below appends one.
  EXPECT_EQ(Error(get(u"IPTCAOCreator", {Variant::Int32(0), Variant::Int32(2)})), kOutOfRange);
  ASSERT_EQ(call(u"IPTCAOCreatorAdd", {Variant::Int32(0), Variant::String(u"C3")}).hr, com::S_OK);
  EXPECT_EQ(Text(u"IPTCAOCreator", {Variant::Int32(0), Variant::Int32(2)}), u"C3");
  // The creator clear must leave the creator ID, already changed to "new id", and the style period
  // as they were.
  ASSERT_EQ(call(u"IPTCAOCreatorClear", {Variant::Int32(0)}).hr, com::S_OK);
  // Read after the clear, so the record reflects every call above.
  const TArtworkOrObjectDetails& record = m().FXMP->IPTCArtworkOrObject[0];
  EXPECT_EQ(record.Creator.Count(), 0);
  EXPECT_EQ(record.CreatorId, (TStringList{u"new id"}));
  EXPECT_EQ(record.StylePeriod, (TStringList{u"Baroque"}));
}

// The artwork date is a VT_DATE kept per record, with its time fraction unchanged and its index
// checked like any other field.
TEST_F(XmpStructureMembers, AnArtworksDateIsStoredAsGiven) {
  EXPECT_EQ(StructureMemberId(u"IPTCAODateCreated"), 0x175);
  // No artwork record exists yet, so index 0 is out of range.
  EXPECT_EQ(Error(get(u"IPTCAODateCreated", {Variant::Int32(0)})), kOutOfRange);
  ASSERT_EQ(call(u"IPTCArtworkOrObjectAdd").hr, com::S_OK);
  ASSERT_EQ(call(u"IPTCArtworkOrObjectAdd").hr, com::S_OK);
  vltest::CallResult r = get(u"IPTCAODateCreated", {Variant::Int32(1)});
  ASSERT_EQ(r.value.get().vt, com::VT_DATE);
  // A new record's date reads back as VT_DATE 0.
  EXPECT_EQ(r.value.get().date, 0);
  const double when = 45429.75;  // 2024-05-17 18:00, the time of day kept
  ASSERT_EQ(vltest::Put(object.get(), u"IPTCAODateCreated", Variant::Date(when), {Variant::Int32(1)}).hr, com::S_OK);
  r = get(u"IPTCAODateCreated", {Variant::Int32(1)});
  EXPECT_EQ(r.value.get().vt, com::VT_DATE);
  EXPECT_EQ(r.value.get().date, when);
  // Put on record 1 only; record 0 keeps its zero date.
  EXPECT_EQ(m().FXMP->IPTCArtworkOrObject[1].DateCreated, when);
  EXPECT_EQ(m().FXMP->IPTCArtworkOrObject[0].DateCreated, 0);
  // Two records exist, so index 2 fails.
  EXPECT_EQ(Error(vltest::Put(object.get(), u"IPTCAODateCreated", Variant::Date(1), {Variant::Int32(2)})), kOutOfRange);
}

// The shown and created location lists have their own records, fields and identifier lists; calls
// on one never reach the other.
TEST_F(XmpStructureMembers, TheTwoLocationListsAreIndependent) {
  ASSERT_EQ(call(u"IPTCLocationShownAdd").hr, com::S_OK);
  EXPECT_EQ(Text(u"IPTCLocationShownCount"), u"1");
  // Record 0 of the shown list has no location identifiers yet.
  EXPECT_EQ(Text(u"IPTCLocationShownLocationIdCount", {Variant::Int32(0)}), u"0");
  EXPECT_EQ(Text(u"IPTCLocationCreatedCount"), u"0");
  // The created list is still empty, so its index 0 fails even though the shown list has a record
  // 0.
  EXPECT_EQ(Error(get(u"IPTCLocationCreatedCity", {Variant::Int32(0)})), kOutOfRange);
  // An identifier put at the count fails; the add appends.
  ASSERT_EQ(call(u"IPTCLocationCreatedAdd").hr, com::S_OK);
  // The identifier list of the new created record is empty, so index 0 equals the count and a put
  // there fails instead of appending.
  EXPECT_EQ(Error(vltest::Put(object.get(), u"IPTCLocationCreatedLocationId", Variant::String(u"L"),
                              {Variant::Int32(0), Variant::Int32(0)})),
            kOutOfRange);
  ASSERT_EQ(call(u"IPTCLocationCreatedLocationIdAdd", {Variant::Int32(0), Variant::String(u"L")}).hr, com::S_OK);
  ASSERT_EQ(vltest::Put(object.get(), u"IPTCLocationShownCity", Variant::String(u"Lyon"), {Variant::Int32(0)}).hr,
            com::S_OK);
  // The shown city was set, the created city was not.
  EXPECT_EQ(m().FXMP->IPTCLocationShown[0].City, u"Lyon");
  EXPECT_EQ(m().FXMP->IPTCLocationCreated[0].City, u"");
  // Only the created record received the identifier.
  EXPECT_EQ(m().FXMP->IPTCLocationShown[0].LocationId.Count(), 0);
  EXPECT_EQ(m().FXMP->IPTCLocationCreated[0].LocationId, (TStringList{u"L"}));
  // Clearing the shown list leaves the created list's one record.
  ASSERT_EQ(call(u"IPTCLocationShownClear").hr, com::S_OK);
  EXPECT_EQ(Text(u"IPTCLocationCreatedCount"), u"1");
}

// Each plain list keeps duplicates and empty items, puts within range replace an item, -1 and the
// count fail, and the clear empties only its own list.
TEST_F(XmpStructureMembers, PlainTextListsCheckTheirIndex) {
  for (const TextListRow& row : kTextLists) {
    SCOPED_TRACE(U8(row.item));
    // Each row adds three items, so the record is reset between rows.
    ASSERT_EQ(call(u"XMPClear").hr, com::S_OK);
    const std::u16string count = Named(row.item, u"Count"), add = Named(row.item, u"Add"),
                         clear = Named(row.item, u"Clear");
    EXPECT_EQ(StructureMemberId(row.item), row.itemId);
    EXPECT_EQ(StructureMemberId(count), row.count);
    EXPECT_EQ(StructureMemberId(add), row.add);
    EXPECT_EQ(StructureMemberId(clear), row.clear);
    EXPECT_EQ(Text(count), u"0");
    // Empty list, so index 0 fails.
    EXPECT_EQ(Error(get(row.item, {Variant::Int32(0)})), kOutOfRange);
    for (const char16_t* text : {u"p", u"p", u""}) {
      const vltest::CallResult r = call(add, {Variant::String(text)});
      ASSERT_EQ(r.hr, com::S_OK);
      // Add gives no value back, only a success result.
      EXPECT_EQ(r.value.get().vt, com::VT_EMPTY);  // the add returns nothing
    }
    EXPECT_EQ(Text(count), u"3");
    // The three items, even with one empty, make HasXMP true.
    EXPECT_EQ(Bool(u"HasXMP"), -1);
    ASSERT_EQ(vltest::Put(object.get(), row.item, Variant::String(u"q"), {Variant::Int32(1)}).hr, com::S_OK);
    // The put replaced the second "p", leaving the duplicate and the empty item in place.
    EXPECT_EQ((*m().FXMP).*row.texts, (TStringList{u"p", u"q", u""}));
    // Three items make the valid range 0 to 2.
    for (int32_t index : {-1, 3}) {
      EXPECT_EQ(Error(get(row.item, {Variant::Int32(index)})), kOutOfRange) << index;
      EXPECT_EQ(Error(vltest::Put(object.get(), row.item, Variant::String(u"z"), {Variant::Int32(index)})), kOutOfRange)
          << index;
    }
    // The failed calls left the list as it was.
    EXPECT_EQ((*m().FXMP).*row.texts, (TStringList{u"p", u"q", u""}));
    // The clear leaves the other lists alone.
    for (const TextListRow& other : kTextLists) (*m().FXMP).*other.texts = TStringList{u"other"};
    // Clear returns this row's list to 0 items and leaves each other list at 1.
    ASSERT_EQ(call(clear).hr, com::S_OK);
    for (const TextListRow& other : kTextLists)
      EXPECT_EQ(((*m().FXMP).*other.texts).Count(), &other == &row ? 0 : 1) << U8(other.item);
  }
}

// 0x1d0 names another member in each library: a script that calls by dispid reaches the model
// release identifiers in the 64-bit library and the model release status in the 32-bit one.
TEST_F(XmpStructureMembers, ThePlusReleaseMembersStandAtTheirLibrarysDispids) {
  // The model release list needs an item, so a 64-bit get by dispid has something to return.
  ASSERT_EQ(call(u"PLUSModelReleaseIDAdd", {Variant::String(u"MR1")}).hr, com::S_OK);
  // Calls by dispid directly, without a name lookup, as a script bound to dispids would.
  const auto invoke = [&](uint16_t flags, std::vector<Variant> args) {
    return vltest::CallId(object.get(), 0x1D0, flags, std::move(args));
  };
  if (kIs64BitBuild) {
    // In the 64-bit library 0x1D0 is the model release item, read here at index 0.
    const vltest::CallResult r = invoke(com::DISPATCH_PROPERTYGET, {Variant::Int32(0)});
    ASSERT_EQ(r.hr, com::S_OK);
    EXPECT_EQ(vltest::Text(r.value), u"MR1");
  } else {
    // In the 32-bit library 0x1D0 is the model release status, so a put there lands in
    // PLUSModelReleaseStatus.
    ASSERT_EQ(invoke(com::DISPATCH_PROPERTYPUT, {Variant::String(u"MR-NON")}).hr, com::S_OK);
    EXPECT_EQ(m().FXMP->PLUSModelReleaseStatus, u"MR-NON");
  }
  // The status dispids shift by build, while the version and the age disclosure stand at the same
  // dispid in both.
  const std::pair<const char16_t*, com::DISPID> rows[] = {
      {u"PLUSModelReleaseStatus", kIs64BitBuild ? 0x1D1 : 0x1D0},
      {u"PLUSPropertyReleaseStatus", kIs64BitBuild ? 0x1D6 : 0x1D5},
      {u"PLUSVersion", 0x1B0},
      {u"PLUSMinorModelAgeDisclosure", 0x1CC},
  };
  for (const auto& [name, id] : rows) EXPECT_EQ(StructureMemberId(name), id) << U8(name);
}

// Each single value is stored as given, with no check against a vocabulary or a range; HasXMP
// follows whether the value is empty or zero.
TEST_F(XmpStructureMembers, SingleValuesAreStoredAsGiven) {
  struct Case {
    const char16_t* member;
    com::DISPID id;
    Variant value;
    const char16_t* read;
    int hasXmp;
  };
  // Edge cases: an empty event and a zero width or height leave HasXMP 0; a negative width and the
  // largest Int32 are kept as given; an arbitrary text is kept as the model release status.
  const Case cases[] = {
      {u"IPTCEvent", 0x19B, Variant::String(u"Fair"), u"Fair", -1},
      {u"IPTCEvent", 0x19B, Variant::String(u""), u"", 0},
      {u"PLUSVersion", 0x1B0, Variant::String(u"x.y"), u"x.y", -1},
      {u"PLUSMinorModelAgeDisclosure", 0x1CC, Variant::String(u"AG-A25"), u"AG-A25", -1},
      {u"PLUSModelReleaseStatus", kIs64BitBuild ? 0x1D1 : 0x1D0, Variant::String(u"any text"), u"any text", -1},
      {u"PLUSPropertyReleaseStatus", kIs64BitBuild ? 0x1D6 : 0x1D5, Variant::String(u"PR-NON"), u"PR-NON", -1},
      {u"IPTCMaxAvailWidth", 0x1AF, Variant::Int32(-5), u"-5", -1},
      {u"IPTCMaxAvailWidth", 0x1AF, Variant::Int32(0), u"0", 0},
      {u"IPTCMaxAvailHeight", 0x1AE, Variant::Int32(2147483647), u"2147483647", -1},
      {u"IPTCMaxAvailHeight", 0x1AE, Variant::Int32(0), u"0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.member) + " = " + U8(c.read));
    // Each case starts from empty metadata, so the default read and the flags reflect only this
    // put.
    ASSERT_EQ(call(u"ClearMetadata").hr, com::S_OK);
    EXPECT_EQ(StructureMemberId(c.member), c.id);
    // Before the put, text members read "" and number members read "0", chosen by the case's
    // variant type.
    EXPECT_EQ(Text(c.member), c.value.get().vt == com::VT_BSTR ? u"" : u"0");
    put(c.member, Variant::CopyOf(c.value.get()));
    EXPECT_EQ(Text(c.member), c.read);
    // Set through these members, the value counts for HasXMP alone, as the 0 from HasFileInfo on
    // the next line shows.
    EXPECT_EQ(Bool(u"HasXMP"), c.hasXmp);
    EXPECT_EQ(Bool(u"HasFileInfo"), 0);
  }
}

// Structures, plain lists and single values set before a bitmap is read are all empty after it.
TEST_F(XmpStructureMembers, ABitmapReadEmptiesEveryStructure) {
  ASSERT_EQ(call(u"IPTCArtworkOrObjectAdd").hr, com::S_OK);
  ASSERT_EQ(call(u"PLUSLicensorAdd").hr, com::S_OK);
  ASSERT_EQ(call(u"IPTCPersonInImageAdd", {Variant::String(u"Ann")}).hr, com::S_OK);
  put(u"IPTCMaxAvailHeight", Variant::Int32(7));
  put(u"PLUSVersion", Variant::String(u"1.2.0"));
  // Reading the bitmap is the only step between setting and checking.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
  // Every list of records and every plain list is back to zero items.
  for (const RecordListRow& row : kRecordLists) EXPECT_EQ(Text(Named(row.name, u"Count")), u"0") << U8(row.name);
  for (const TextListRow& row : kTextLists) EXPECT_EQ(Text(Named(row.item, u"Count")), u"0") << U8(row.item);
  EXPECT_EQ(Text(u"IPTCMaxAvailHeight"), u"0");
  EXPECT_EQ(Text(u"PLUSVersion"), u"");
  // With every structure emptied, nothing is left to make the packet.
  EXPECT_EQ(Bool(u"HasXMP"), 0);
}

}  // namespace
}  // namespace vl::server
