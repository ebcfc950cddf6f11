// The conventions every metadata member shares: the index failure of each kind of list with its
// exact text, members that change the IPTC and the XMP copy of a list together, and what a read
// of an image without metadata leaves in the records.
#include <gtest/gtest.h>

#include "platform/com/dispatch.h"
#include "platform/core/exceptions.h"
#include "server/metadata_lists.h"
#include "server/typelib.h"
#include "tests/server/metadata_members_fixture.h"

namespace vl::server {
namespace {

using com::Variant;
using metatest::MetadataMembers;
using MetadataConventions = MetadataMembers;

// What the 32-bit library's XMP lists answer for an index outside them; the IPTC lists answer
// "List index out of bounds (n)" in both libraries.
std::u16string XmpListError(int index) {
  // kIs64BitBuild picks the text: index 5 gives "List index out of bounds (5)" in a 64-bit build
  // but "Index out of range." with no number in a 32-bit one.
  return kIs64BitBuild ? u"List index out of bounds (" + IntToStr(index) + u")" : u"Index out of range.";
}

// Each case calls its check directly. A check that returns has accepted the index, so the case
// must expect no error; a check that throws must throw the exception type tied to it, with exactly
// the expected text.
TEST(MetadataIndexChecks, EachKindOfListHasItsText) {
  struct Case {
    // The check is compared in the catch clauses below to know which exception type each function
    // may throw.
    void (*check)(int32_t, int);
    int32_t index;
    int count;
    const char16_t* error;  // nullptr: accepted
  };
  // CheckListIndex accepts 0 to count - 1, so an empty list (count 0) refuses even index 0. The
  // two checks differ by a final full stop in their text.
  const Case cases[] = {
      {CheckListIndex, 0, 1, nullptr},      {CheckListIndex, 2, 3, nullptr},
      {CheckListIndex, 3, 3, u"Index out of range"},  {CheckListIndex, -1, 3, u"Index out of range"},
      {CheckListIndex, 0, 0, u"Index out of range"},  {CheckRegionIndex, 1, 2, nullptr},
      {CheckRegionIndex, 2, 2, u"Index out of range."}, {CheckRegionIndex, -5, 2, u"Index out of range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    try {
      c.check(c.index, c.count);
      EXPECT_EQ(c.error, nullptr);
    } catch (const EIndexError& e) {
      // An EIndexError is allowed only from CheckListIndex.
      EXPECT_EQ(c.check, CheckListIndex);
      EXPECT_EQ(e.Message(), c.error);
    } catch (const EVelmoraError& e) {
      // An EVelmoraError is allowed only from CheckRegionIndex.
      EXPECT_EQ(c.check, CheckRegionIndex);
      EXPECT_EQ(e.Message(), c.error);
    }
  }
}

TEST_F(MetadataConventions, IndexFailuresOfTheMembersCarryTheirListsText) {
  // Three keywords and three scenes, so index 3 is the first one past the end of each list.
  for (const char16_t* k : {u"a", u"b", u"c"}) ASSERT_EQ(call(u"FFO_KeywordsAdd", {Variant::String(k)}).hr, com::S_OK);
  for (const char16_t* s : {u"s1", u"s2", u"s3"}) ASSERT_EQ(call(u"FFO_SceneAdd", {Variant::String(s)}).hr, com::S_OK);
  ASSERT_EQ(call(u"ExifSetAttribute", {Variant::String(u"Make"), Variant::String(u"M")}).hr, com::S_OK);
  // Setting Make also adds ExifVersion, so the list holds two entries and index 2 is the first out
  // of range.
  const int exifCount = 2;  // Make and the ExifVersion every set adds
  struct Case {
    const char* what;
    vltest::CallResult result;
    std::u16string error;
  };
  // Every call runs while the array is built, before any check. The lists examined after the loop
  // therefore show the state after all the refused calls.
  const Case cases[] = {
      {"keyword get at count", get(u"FFO_Keywords", {Variant::Int32(3)}), u"List index out of bounds (3)"},
      {"keyword delete at -1", call(u"FFO_KeywordsDelete", {Variant::Int32(-1)}), u"List index out of bounds (-1)"},
      {"keyword insert past count", call(u"FFO_KeywordsInsert", {Variant::Int32(4), Variant::String(u"x")}),
       u"List index out of bounds (4)"},
      {"keyword put at -7", vltest::Put(object.get(), u"FFO_Keywords", Variant::String(u"x"), {Variant::Int32(-7)}),
       u"List index out of bounds (-7)"},
      {"supplemental category on an empty list", get(u"FFO_SuppCat", {Variant::Int32(0)}),
       u"List index out of bounds (0)"},
      {"scene get at 5", get(u"FFO_Scene", {Variant::Int32(5)}), XmpListError(5)},
      {"scene delete at -2", call(u"FFO_SceneDelete", {Variant::Int32(-2)}), XmpListError(-2)},
      {"scene insert past count", call(u"FFO_SceneInsert", {Variant::Int32(4), Variant::String(u"x")}),
       XmpListError(4)},
      {"subject code put on an empty list",
       vltest::Put(object.get(), u"FFO_SubjectCode", Variant::String(u"x"), {Variant::Int32(0)}), XmpListError(0)},
      {"EXIF name at count", get(u"ExifName", {Variant::Int32(exifCount)}), u"Exif index out of range."},
      {"EXIF value at -1", get(u"ExifValueByIndex", {Variant::Int32(-1)}), u"Exif index out of range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Error(c.result), c.error);
  }
  // Nothing changed.
  EXPECT_EQ(m().FFileInfo->Keywords, (TStringList{u"a", u"b", u"c"}));
  // The adds filled the IPTC list and its XMP copy alike, and no refused call touched either.
  EXPECT_EQ(m().FXMP->IPTCKeywords, (TStringList{u"a", u"b", u"c"}));
  EXPECT_EQ(m().FXMP->IPTCScene, (TStringList{u"s1", u"s2", u"s3"}));
  // The refused EXIF reads leave the count where the set left it.
  EXPECT_EQ(Text(u"ExifCount"), u"2");
}

// The IPTC block of a file holds two keywords, its XMP packet none: a change to both lists fails
// on the XMP list, and is then made to neither.
TEST_F(MetadataConventions, AChangeOfBothListsIsCheckedOnBothFirst) {
  // The IPTC segment carries the two keywords and the XMP packet only a title, so the two copies
  // of the keyword list start out of step.
  ReadJpeg(metatest::JpegWith({metatest::IptcSegment({{25, "k1"}, {25, "k2"}}),
                               jpegtest::XmpSegment(metatest::XmpPacket("<dc:title>T</dc:title>"))}));
  ASSERT_EQ(Text(u"FFO_KeywordsCount"), u"2");
  ASSERT_EQ(m().FXMP->IPTCKeywords.Count(), 0);
  // Cleared here so that the check after the refused calls can show they did not set it.
  put(u"HasFileInfo", Variant::Bool(false));

  // Index 0 fits the IPTC list (count 2) but not the empty XMP list, so the XMP list's text is
  // reported and nothing is deleted. The same holds for the insert at 1 and the put at 0.
  EXPECT_EQ(Error(call(u"FFO_KeywordsDelete", {Variant::Int32(0)})), XmpListError(0));
  EXPECT_EQ(Error(call(u"FFO_KeywordsInsert", {Variant::Int32(1), Variant::String(u"new")})), XmpListError(1));
  EXPECT_EQ(Error(vltest::Put(object.get(), u"FFO_Keywords", Variant::String(u"new"), {Variant::Int32(0)})),
            XmpListError(0));
  EXPECT_EQ(Text(u"FFO_KeywordsCount"), u"2");
  EXPECT_EQ(m().FFileInfo->Keywords, (TStringList{u"k1", u"k2"}));
  EXPECT_EQ(m().FXMP->IPTCKeywords.Count(), 0);
  EXPECT_EQ(Bool(u"HasFileInfo"), 0);  // a refused put marks nothing

  // An add always fits both; its result is the index in the IPTC list.
  EXPECT_EQ(vltest::Text(call(u"FFO_KeywordsAdd", {Variant::String(u"k3")}).value), u"2");
  EXPECT_EQ(m().FFileInfo->Keywords, (TStringList{u"k1", u"k2", u"k3"}));
  EXPECT_EQ(m().FXMP->IPTCKeywords, (TStringList{u"k3"}));
  // -1 is how this boolean reads back as true; the add marked the record.
  EXPECT_EQ(Bool(u"HasFileInfo"), -1);
  // Clearing empties both, so the two copies are in step again.
  ASSERT_EQ(call(u"FFO_KeywordsClear").hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_KeywordsAdd", {Variant::String(u"only")}).hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_KeywordsDelete", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_EQ(m().FFileInfo->Keywords.Count() + m().FXMP->IPTCKeywords.Count(), 0);
}

TEST_F(MetadataConventions, ABitmapReadLeavesEveryRecordEmpty) {
  put(u"FFO_Caption", Variant::String(u"before"));
  ASSERT_EQ(call(u"FFO_KeywordsAdd", {Variant::String(u"k")}).hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_SceneAdd", {Variant::String(u"010100")}).hr, com::S_OK);
  put(u"FFO_CiEmailWork", Variant::String(u"a@b.c"));
  ASSERT_EQ(call(u"ExifSetAttribute", {Variant::String(u"Artist"), Variant::String(u"Ann")}).hr, com::S_OK);
  // The BMP read replaces the IPTC, XMP and EXIF values set above; the checks below find them all
  // empty.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);

  for (const char16_t* name : {u"FFO_Caption", u"FFO_CiEmailWork", u"ExifUserComment", u"XP_Title"})
    EXPECT_EQ(Text(name), u"") << U8(name);
  for (const char16_t* name : {u"FFO_KeywordsCount", u"FFO_SuppCatCount", u"FFO_SceneCount", u"FFO_SubjectCodeCount",
                               u"ExifCount"})
    EXPECT_EQ(Text(name), u"0") << U8(name);
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"Artist")}), u"");
  EXPECT_EQ(Bool(u"HasFileInfo"), 0);
  EXPECT_EQ(Bool(u"HasXMP"), 0);
}

TEST_F(MetadataConventions, BooleanPutsTakeAnyNonZeroValueAsTrue) {
  for (int32_t value : {1, -1, 7}) {
    SCOPED_TRACE(value);
    // Resetting to 0 first makes each case start from false, so a read of -1 comes from this
    // value.
    put(u"FFO_CopyrightFlag", Variant::Int32(0));
    put(u"FFO_CopyrightFlag", Variant::Int32(value));
    EXPECT_EQ(Bool(u"FFO_CopyrightFlag"), -1);
  }
}

// The list with a count, an add and a checked item, as the structured XMP members use it, on a
// table of its own.
struct CheckedListHost : vltest::ManageFixture {};

TEST_F(CheckedListHost, TheItemIsCheckedBeforeTheListIsTouched) {
  com::DispatchTable table(com::Guid{}, u"test");
  ManageTable t(table);
  // The list is registered on a bare table, apart from the other members. The Find checks below
  // show the numbering: 1 is the indexed item, 2 the count, 3 the add and 4 the clear.
  RegisterCheckedTextList(
      t, {u"People", u"Person", 1, 2, 3, 4}, [](TManage& m) -> TStringList& { return m.FXMP->IPTCPersonInImage; },
      true);
  // Builds the dispatch call by hand. A put names its last argument DISPID_PROPERTYPUT, and the
  // error text is copied out of EXCEPINFO before that structure is cleared.
  const auto invoke = [&](com::DISPID id, uint16_t flags, std::vector<Variant> args) {
    std::vector<com::VARIANT> raw;
    // Dispatch arguments go last first, so {index, value} becomes {value, index}.
    for (auto it = args.rbegin(); it != args.rend(); ++it) raw.push_back(it->get());
    com::DISPID named = com::DISPID_PROPERTYPUT;
    const bool isPut = flags == com::DISPATCH_PROPERTYPUT;
    com::DISPPARAMS params{raw.data(), isPut ? &named : nullptr, uint32_t(raw.size()), isPut ? 1u : 0u};
    vltest::CallResult r;
    com::EXCEPINFO info{};
    r.hr = table.Invoke(m(), id, flags, &params, r.value.out(), &info, &r.argErr);
    r.description = com::BstrView(info.description);
    com::ClearExcepInfo(info);
    return r;
  };
  EXPECT_EQ(table.Find(u"PeopleCount"), std::optional<com::DISPID>(2));
  EXPECT_EQ(table.Find(u"PeopleAdd"), std::optional<com::DISPID>(3));
  EXPECT_EQ(table.Find(u"PeopleClear"), std::optional<com::DISPID>(4));
  EXPECT_EQ(invoke(3, com::DISPATCH_METHOD, {Variant::String(u"Ann")}).hr, com::S_OK);
  // The same name added twice gives two entries: the count reads 2 next.
  EXPECT_EQ(invoke(3, com::DISPATCH_METHOD, {Variant::String(u"Ann")}).hr, com::S_OK);  // duplicates kept
  EXPECT_EQ(vltest::Text(invoke(2, com::DISPATCH_PROPERTYGET, {}).value), u"2");
  // The put replaces the second "Ann" with "Bo".
  EXPECT_EQ(invoke(1, com::DISPATCH_PROPERTYPUT, {Variant::Int32(1), Variant::String(u"Bo")}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(invoke(1, com::DISPATCH_PROPERTYGET, {Variant::Int32(1)}).value), u"Bo");
  // Index 2 (equal to the count) and -1 are both refused, for gets and for puts, with the text
  // that has no full stop.
  for (int32_t index : {2, -1}) {
    EXPECT_EQ(invoke(1, com::DISPATCH_PROPERTYGET, {Variant::Int32(index)}).description, u"Index out of range");
    EXPECT_EQ(invoke(1, com::DISPATCH_PROPERTYPUT, {Variant::Int32(index), Variant::String(u"x")}).description,
              u"Index out of range");
  }
  // The refused puts left the list as the good put made it.
  EXPECT_EQ(m().FXMP->IPTCPersonInImage, (TStringList{u"Ann", u"Bo"}));
  EXPECT_EQ(invoke(4, com::DISPATCH_METHOD, {}).hr, com::S_OK);
  EXPECT_EQ(m().FXMP->IPTCPersonInImage.Count(), 0);
}

}  // namespace
}  // namespace vl::server
