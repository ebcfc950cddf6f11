// The FontList collection and the fonts an object adds for the process.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/strings.h"
#include "platform/text/font_registry.h"
#include "tests/platform/text/text_testing.h"
#include "tests/server/image_members_fixture.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/testing.h"

namespace vl::server::testing {
namespace {

struct FontMembers : ImageMembers {
  // The pixels of a line of text drawn in a family on a fresh image.
  std::vector<TColor> Drawn(const WideString& family) {
    Load(TBitmap(200, 30));
    Put(u"TextFont", Variant::String(family));
    Put(u"TextSize", Variant::Int32(20));
    Do(u"Text", {Variant::Int32(2), Variant::Int32(2), Variant::String(u"Handgloves")});
    return vltest::Colours(Image());
  }
  std::vector<WideString> Names(com::IDispatch* list) {
    std::vector<WideString> names;
    const int32_t count = Int(vltest::Get(list, u"Count").value);
    for (int32_t i = 0; i < count; ++i) names.push_back(Text(vltest::Get(list, u"Item", {Variant::Int32(i)}).value));
    return names;
  }
};

TEST_F(FontMembers, FontNamesIsOneSortedListOfDistinctFamilies) {
  REQUIRE_FONTS();
  const Variant first = Get(u"FontNames");
  ASSERT_EQ(first.type(), com::VT_DISPATCH);
  com::IDispatch* list = first.get().dispatch;
  EXPECT_EQ(Get(u"FontNames").get().dispatch, list);
  const std::vector<WideString> names = Names(list);
  ASSERT_FALSE(names.empty());
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(UpperCase(names[i - 1]), UpperCase(names[i]));
  EXPECT_NE(std::find(names.begin(), names.end(), u"DejaVu Sans"), names.end());
  EXPECT_EQ(Text(vltest::Get(list, u"Item", {Variant::Int32(-1)}).value), u"");
  EXPECT_EQ(Text(vltest::Get(list, u"Item", {Variant::Int32(int32_t(names.size()))}).value), u"");

  // Walking the collection gives the same names; a clone lists the families afresh from the start.
  com::ComPtr<com::IEnumVARIANT> walker;
  ASSERT_EQ(list->QueryInterface(com::IEnumVARIANT::kIid, walker.outVoid()), com::S_OK);
  std::vector<WideString> walked;
  com::Variant item;
  uint32_t fetched = 0;
  while (walker->Next(1, item.out(), &fetched) == com::S_OK && fetched == 1) walked.push_back(Text(item));
  EXPECT_EQ(walked, names);
  com::ComPtr<com::IEnumVARIANT> clone;
  ASSERT_EQ(walker->Clone(clone.out()), com::S_OK);
  ASSERT_EQ(clone->Next(1, item.out(), &fetched), com::S_OK);
  EXPECT_EQ(Text(item), names.front());
}

TEST_F(FontMembers, AnAddedFontDrawsThoughTheListLacksIt) {
  REQUIRE_FONTS();
  vltest::TempDir dir;
  const WideString path = W(vltest::RenamedFontFile(dir));
  const WideString family = W(vltest::kRenamedFamily);
  const std::vector<WideString> before = Names(Get(u"FontNames").get().dispatch);
  const std::vector<TColor> serif = Drawn(u"DejaVu Serif"), sans = Drawn(u"DejaVu Sans");
  ASSERT_NE(serif, sans);
  EXPECT_EQ(Drawn(family), sans);

  EXPECT_FALSE(Int(Do(u"AddFont", {Variant::String(W(dir.file("missing.ttf")))})));
  EXPECT_FALSE(m().AddedFonts.has_value());
  EXPECT_TRUE(Int(Do(u"AddFont", {Variant::String(u"  " + path + u" ")})));
  ASSERT_TRUE(m().AddedFonts.has_value());
  EXPECT_EQ(*m().AddedFonts, std::vector<WideString>{path});
  EXPECT_EQ(Drawn(family), serif);
  const std::vector<WideString> after = Names(Get(u"FontNames").get().dispatch);
  EXPECT_EQ(after, before);
  EXPECT_EQ(std::find(after.begin(), after.end(), family), after.end());

  Do(u"FreeAddedFonts");
  EXPECT_EQ(Drawn(family), sans);
  Do(u"FreeAddedFonts");  // a second call takes nothing more back
  EXPECT_EQ(AddedFontCount(path), 0);
}

TEST_F(FontMembers, FontNamesListsEveryFamilyNameOfAFontAndTextFontTakesThem) {
  REQUIRE_FONTS("DejaVuSansCondensed.ttf", "DejaVuSans-ExtraLight.ttf", "DejaVuSerifCondensed.ttf");
  // fontconfig names the condensed and light faces of DejaVu Sans by their own families too.
  const std::vector<WideString> names = Names(Get(u"FontNames").get().dispatch);
  for (const char16_t* name : {u"DejaVu Sans Condensed", u"DejaVu Sans Light", u"DejaVu Serif Condensed"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << U8(name);
  Put(u"TextSize", Variant::Int32(20));
  Put(u"TextFont", Variant::String(u"DejaVu Sans"));
  const int32_t regular = Int(Get(u"TextWidth", {Variant::String(u"Handgloves")}));
  Put(u"TextFont", Variant::String(u"DejaVu Sans Condensed"));
  EXPECT_LT(Int(Get(u"TextWidth", {Variant::String(u"Handgloves")})), regular);
}

TEST_F(FontMembers, AFontFileFreedReplacedAndAddedAgainDrawsAsItNowIs) {
  REQUIRE_FONTS();
  vltest::TempDir dir;
  const std::vector<TColor> serif = Drawn(u"DejaVu Serif");
  Put(u"TextFont", Variant::String(u"DejaVu Serif"));
  const int32_t serifWidth = Int(Get(u"TextWidth", {Variant::String(u"Handgloves")}));
  // DejaVu Sans at one path, drawn with on this thread, then taken back.
  const std::string path = dir.file("replaced.ttf");
  vltest::WriteBytes(path, vltest::ReadBytes(vltest::DejaVuFile("DejaVuSans.ttf")));
  ASSERT_TRUE(Int(Do(u"AddFont", {Variant::String(W(path))})));
  EXPECT_NE(Drawn(u"DejaVu Sans"), serif);
  Do(u"FreeAddedFonts");
  // DejaVu Serif under the family "Velmora Test" at the same path: the object draws and measures
  // with it, not with the face (and advances) it opened from the old file.
  vltest::RenamedFontFile(dir, "replaced.ttf");
  ASSERT_TRUE(Int(Do(u"AddFont", {Variant::String(W(path))})));
  EXPECT_EQ(Drawn(W(vltest::kRenamedFamily)), serif);
  Put(u"TextFont", Variant::String(W(vltest::kRenamedFamily)));
  EXPECT_EQ(Int(Get(u"TextWidth", {Variant::String(u"Handgloves")})), serifWidth);
  Do(u"FreeAddedFonts");
}

TEST_F(FontMembers, AnObjectTakesBackOnlyItsOwnAdditions) {
  REQUIRE_FONTS();
  vltest::TempDir dir;
  const WideString path = W(vltest::RenamedFontFile(dir));
  EXPECT_EQ(AddFontFile(path), 1);  // another owner of the same file
  EXPECT_TRUE(Int(Do(u"AddFont", {Variant::String(path)})));
  EXPECT_TRUE(Int(Do(u"AddFont", {Variant::String(path)})));
  EXPECT_EQ(AddedFontCount(path), 3);
  Do(u"FreeAddedFonts");
  EXPECT_EQ(AddedFontCount(path), 1);
  Do(u"FreeAddedFonts");
  EXPECT_EQ(AddedFontCount(path), 1);
  // Releasing an object gives back what it still holds, and only that.
  EXPECT_TRUE(Int(Do(u"AddFont", {Variant::String(path)})));
  EXPECT_EQ(AddedFontCount(path), 2);
  object.reset();
  EXPECT_EQ(AddedFontCount(path), 1);
  EXPECT_TRUE(RemoveFontFile(path));
}

}  // namespace
}  // namespace vl::server::testing
