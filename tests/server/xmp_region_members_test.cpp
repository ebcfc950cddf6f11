// The XMP ratings, XMPPriority and the person regions: regions are named rectangles held as
// fractions of the image size and also set and read in pixels, of the current image or, while the
// object holds none, of the size remembered from the last metadata read.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

#include "server/typelib.h"
#include "tests/server/metadata_members_fixture.h"

namespace vl::server {
namespace {

using com::Variant;
using XmpRegionMembers = metatest::MetadataMembers;

constexpr const char16_t* kRegionOutOfRange = u"Index out of range.";

struct XmpRegionFixture : XmpRegionMembers {
  void ReadImage(int width, int height) {
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(width, height))}).hr, com::S_OK);
  }
  void AddRegion(const char16_t* name) { ASSERT_EQ(call(u"AddXMPPersonTag", {Variant::String(name)}).hr, com::S_OK); }
  vltest::CallResult SetPixels(int32_t index, int32_t x, int32_t y, int32_t width, int32_t height) {
    return call(u"SetXMPRectanglePX", {Variant::Int32(index), Variant::Int32(x), Variant::Int32(y),
                                       Variant::Int32(width), Variant::Int32(height)});
  }
  vltest::CallResult SetFractions(int32_t index, float x, float y, float width, float height) {
    return call(u"SetXMPRectangle", {Variant::Int32(index), Variant::Float(x), Variant::Float(y), Variant::Float(width),
                                     Variant::Float(height)});
  }
  // A rectangle member's result (they are methods) as text.
  std::u16string Edge(const char16_t* member, int32_t index) {
    const vltest::CallResult r = call(member, {Variant::Int32(index)});
    EXPECT_EQ(r.hr, com::S_OK) << U8(member) << ": " << U8(r.description);
    EXPECT_EQ(r.value.get().vt, com::VT_I4);
    return vltest::Text(r.value);
  }
  // The four rectangle members of a region, in pixels: x, y, width, height.
  std::array<std::u16string, 4> Pixels(int32_t index) {
    return {Edge(u"XMPRectangleX", index), Edge(u"XMPRectangleY", index), Edge(u"XMPRectangleWidth", index),
            Edge(u"XMPRectangleHeight", index)};
  }
  const TMPRegion& Region(int index) { return m().FXMP->MPRegionList.at(size_t(index)); }
  // The fractions region 0 holds: x, y, width, height.
  std::array<float, 4> Fractions() { return {Region(0).X, Region(0).Y, Region(0).Width, Region(0).Height}; }
  // What ReadMetaData leaves behind: a size remembered, no pixels.
  void RememberSize(int32_t width, int32_t height) {
    m().FOriginalImageWidth = width;
    m().FOriginalImageHeight = height;
  }
};

TEST_F(XmpRegionFixture, ANewObjectHasNoRatingsAndNoRegionsAndGivesXmpPriority) {
  EXPECT_EQ(Text(u"FFO_Rating"), u"0");
  EXPECT_EQ(Text(u"FFO_RatingPercent"), u"0");
  EXPECT_EQ(Text(u"XMPPersonTagCount"), u"0");
  const vltest::CallResult priority = get(u"XMPPriority");
  ASSERT_EQ(priority.value.get().vt, com::VT_I4);  // a BOOL
  EXPECT_EQ(priority.value.get().i4, -1);
  const std::pair<const char16_t*, com::DISPID> ids[] = {
      {u"FFO_Rating", 0x120},        {u"XMPPriority", 0x121},          {u"FFO_RatingPercent", 0x13B},
      {u"AddXMPPersonTag", 0x143},   {u"DeleteXMPPersonTag", 0x144},   {u"ClearXMPPersonTags", 0x145},
      {u"XMPPersonTagCount", 0x146}, {u"SetXMPRectangle", 0x147},      {u"SetXMPRectanglePX", 0x148},
      {u"XMPRectangleX", 0x14A},     {u"XMPRectangleY", 0x14B},        {u"XMPRectangleHeight", 0x14C},
      {u"XMPRectangleWidth", 0x14D}, {u"XMPPersonEmailDigest", 0x14E}, {u"XMPPersonLiveIdCID", 0x14F},
      {u"XMPPersonTag", 0x151},
  };
  for (const auto& [name, id] : ids) EXPECT_EQ(ManageDispatchTable().Find(name), id) << U8(name);
}

TEST_F(XmpRegionFixture, RatingsAreStoredAsGivenAndOnlyAPositivePercentCounts) {
  struct Case {
    const char16_t* member;
    int32_t value;
    int hasXmp;
  };
  const Case cases[] = {
      {u"FFO_Rating", -1, -1},        {u"FFO_Rating", 5, -1},          {u"FFO_Rating", 99, -1},
      {u"FFO_Rating", 0, 0},          {u"FFO_RatingPercent", -1, 0},   {u"FFO_RatingPercent", 0, 0},
      {u"FFO_RatingPercent", 75, -1}, {u"FFO_RatingPercent", 250, -1},  // no scaling, no limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.member) + " " + std::to_string(c.value));
    ASSERT_EQ(call(u"XMPClear").hr, com::S_OK);
    put(c.member, Variant::Int32(c.value));
    EXPECT_EQ(Text(c.member), IntToStr(c.value));
    EXPECT_EQ(Bool(u"HasXMP"), c.hasXmp);
  }
  put(u"FFO_Rating", Variant::Int32(4));
  put(u"FFO_RatingPercent", Variant::Int32(60));
  EXPECT_EQ(m().FXMP->XMPRating, 4);
  EXPECT_EQ(m().FXMP->MSRating, 60);
}

TEST_F(XmpRegionFixture, XmpPriorityTakesAnyNonZeroValueAsTrue) {
  for (int32_t value : {0, 1, -1, 7}) {
    put(u"XMPPriority", Variant::Int32(value));
    EXPECT_EQ(m().FXMPPriority, value != 0) << value;
    EXPECT_EQ(get(u"XMPPriority").value.get().i4, value != 0 ? -1 : 0) << value;
  }
}

TEST_F(XmpRegionFixture, RegionsAreAddedEmptyAndDeletedInOrder) {
  EXPECT_EQ(vltest::Text(call(u"AddXMPPersonTag", {Variant::String(u"Ann")}).value), u"0");
  EXPECT_EQ(vltest::Text(call(u"AddXMPPersonTag", {Variant::String(u"Bo")}).value), u"1");
  ReadImage(200, 100);  // the read drops both
  EXPECT_EQ(Text(u"XMPPersonTagCount"), u"0");
  for (const char16_t* name : {u"Ann", u"Bo", u"Cy"}) AddRegion(name);
  EXPECT_EQ(Bool(u"HasXMP"), -1);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Pixels(i), (std::array<std::u16string, 4>{u"0", u"0", u"0", u"0"}));
  EXPECT_EQ(Text(u"XMPPersonEmailDigest", {Variant::Int32(2)}), u"");
  EXPECT_EQ(Text(u"XMPPersonLiveIdCID", {Variant::Int32(2)}), u"");

  ASSERT_EQ(SetFractions(1, 0.125f, 0.25f, 0.5f, 0.75f).hr, com::S_OK);
  ASSERT_EQ(vltest::Put(object.get(), u"XMPPersonEmailDigest", Variant::String(u"d1"), {Variant::Int32(1)}).hr,
            com::S_OK);
  ASSERT_EQ(vltest::Put(object.get(), u"XMPPersonLiveIdCID", Variant::String(u"L1"), {Variant::Int32(1)}).hr,
            com::S_OK);
  ASSERT_EQ(call(u"DeleteXMPPersonTag", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_EQ(Text(u"XMPPersonTagCount"), u"2");
  EXPECT_EQ(Text(u"XMPPersonTag", {Variant::Int32(0)}), u"Bo");
  EXPECT_EQ(Text(u"XMPPersonEmailDigest", {Variant::Int32(0)}), u"d1");
  EXPECT_EQ(Text(u"XMPPersonLiveIdCID", {Variant::Int32(0)}), u"L1");
  EXPECT_EQ(Pixels(0), (std::array<std::u16string, 4>{u"25", u"25", u"100", u"75"}));
  EXPECT_EQ(Text(u"XMPPersonTag", {Variant::Int32(1)}), u"Cy");
  ASSERT_EQ(vltest::Put(object.get(), u"XMPPersonTag", Variant::String(u"Cyd"), {Variant::Int32(1)}).hr, com::S_OK);
  EXPECT_EQ(Region(1).Name, u"Cyd");

  ASSERT_EQ(call(u"ClearXMPPersonTags").hr, com::S_OK);
  ASSERT_EQ(call(u"ClearXMPPersonTags").hr, com::S_OK);  // none left: no error
  EXPECT_EQ(Text(u"XMPPersonTagCount"), u"0");
  EXPECT_EQ(Bool(u"HasXMP"), 0);
}

TEST_F(XmpRegionFixture, EveryIndexedRegionMemberChecksItsIndexFirst) {
  const auto indexed = [&](int32_t index) {
    std::vector<std::pair<const char*, vltest::CallResult>> calls;
    calls.emplace_back("delete", call(u"DeleteXMPPersonTag", {Variant::Int32(index)}));
    calls.emplace_back("fractions", SetFractions(index, 0.1f, 0.1f, 0.1f, 0.1f));
    calls.emplace_back("pixels", SetPixels(index, 1, 1, 1, 1));
    for (const char16_t* name : {u"XMPRectangleX", u"XMPRectangleY", u"XMPRectangleHeight", u"XMPRectangleWidth"})
      calls.emplace_back("edge", call(name, {Variant::Int32(index)}));
    for (const char16_t* name : {u"XMPPersonEmailDigest", u"XMPPersonLiveIdCID", u"XMPPersonTag"}) {
      calls.emplace_back("text get", get(name, {Variant::Int32(index)}));
      calls.emplace_back("text put", vltest::Put(object.get(), name, Variant::String(u"x"), {Variant::Int32(index)}));
    }
    return calls;
  };
  ReadImage(10, 10);
  for (const auto& [what, r] : indexed(0)) EXPECT_EQ(Error(r), kRegionOutOfRange) << what << " on no region";
  AddRegion(u"Ann");
  AddRegion(u"Bo");
  const TXMP before = *m().FXMP;
  for (int32_t index : {-1, 2})
    for (const auto& [what, r] : indexed(index)) EXPECT_EQ(Error(r), kRegionOutOfRange) << what << " at " << index;
  EXPECT_TRUE(*m().FXMP == before);
}

TEST_F(XmpRegionFixture, PixelsAreFractionsOfTheCurrentImage) {
  ReadImage(200, 100);
  AddRegion(u"Ann");
  ASSERT_EQ(SetPixels(0, 50, 25, 100, 50).hr, com::S_OK);
  EXPECT_EQ(Fractions(), (std::array<float, 4>{0.25f, 0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(Pixels(0), (std::array<std::u16string, 4>{u"50", u"25", u"100", u"50"}));
  // Nothing is clamped.
  ASSERT_EQ(SetPixels(0, -20, 300, 0, -100).hr, com::S_OK);
  EXPECT_EQ(Fractions(), (std::array<float, 4>{-0.1f, 3.0f, 0.0f, -1.0f}));
  // The remembered size does not count while there is an image.
  RememberSize(400, 300);
  ASSERT_EQ(SetPixels(0, 50, 25, 100, 50).hr, com::S_OK);
  EXPECT_EQ(Region(0).X, 0.25f);
  EXPECT_EQ(Pixels(0), (std::array<std::u16string, 4>{u"50", u"25", u"100", u"50"}));
}

TEST_F(XmpRegionFixture, WithoutAnImageTheRememberedSizeServes) {
  RememberSize(400, 300);
  AddRegion(u"Ann");
  ASSERT_EQ(SetPixels(0, 100, 75, 200, 150).hr, com::S_OK);
  EXPECT_EQ(Fractions(), (std::array<float, 4>{0.25f, 0.25f, 0.5f, 0.5f}));
  EXPECT_EQ(Edge(u"XMPRectangleY", 0), u"75");
  EXPECT_EQ(Pixels(0), (std::array<std::u16string, 4>{u"100", u"75", u"200", u"150"}));
}

// With no image and no remembered size there is nothing to divide by: the call fails and the
// region keeps its rectangle. The getters multiply, so they answer 0.
TEST_F(XmpRegionFixture, PixelsWithoutAnySizeFailClearly) {
  AddRegion(u"Ann");
  ASSERT_EQ(SetFractions(0, 0.5f, 0.5f, 0.25f, 0.25f).hr, com::S_OK);
  for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 300}, std::pair{400, 0}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    RememberSize(width, height);
    EXPECT_EQ(Error(SetPixels(0, 10, 10, 10, 10)), u"No image loaded and no image size known.");
    EXPECT_EQ(Region(0).X, 0.5f);
    EXPECT_EQ(Region(0).Height, 0.25f);
  }
  RememberSize(0, 0);
  EXPECT_EQ(Pixels(0), (std::array<std::u16string, 4>{u"0", u"0", u"0", u"0"}));
  // The index is checked before the size.
  EXPECT_EQ(Error(SetPixels(1, 10, 10, 10, 10)), kRegionOutOfRange);
}

// A fraction times the size in single precision, rounded with halves to the even neighbour.
TEST_F(XmpRegionFixture, PixelsAreRoundedHalfToEvenInSinglePrecision) {
  struct Case {
    int width;
    float x;
    const char16_t* pixels;
  };
  const Case cases[] = {
      {5, 0.5f, u"2"},    // 2.5
      {7, 0.5f, u"4"},    // 3.5
      {5, 1.5f, u"8"},    // 7.5, a fraction above 1 stored unchanged
      {7, 1.5f, u"10"},   // 10.5
      {9, -0.5f, u"-4"},  // -4.5
      // 0.1 is 0.100000001490116... in single precision: times 25 that is 2.5000000372529 in
      // double precision but exactly 2.5 in single precision, which rounds to 2.
      {25, 0.1f, u"2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " * " + std::to_string(c.x));
    ReadImage(c.width, 3);
    AddRegion(u"Ann");
    ASSERT_EQ(SetFractions(0, c.x, 0, c.x, 0).hr, com::S_OK);
    EXPECT_EQ(Region(0).X, c.x);
    EXPECT_EQ(Edge(u"XMPRectangleX", 0), c.pixels);
    EXPECT_EQ(Edge(u"XMPRectangleWidth", 0), c.pixels);
  }
}

// The quotient of the two integers is formed in double precision and rounded once: 16777219 / 7
// is 2396745.571..., whose nearest single is 2396745.5; dividing the two integers as singles
// (16777220 / 7) would give 2396745.75.
TEST_F(XmpRegionFixture, FractionsAreDoubleQuotientsRoundedOnceToSingle) {
  ReadImage(7, 3);
  AddRegion(u"Ann");
  ASSERT_EQ(SetPixels(0, 16777219, 1, 1, 2).hr, com::S_OK);
  EXPECT_EQ(Fractions(),
            (std::array<float, 4>{2396745.5f, 0.3333333432674408f, 0.1428571492433548f, 0.6666666865348816f}));
}

// Results that leave 32 bits saturate; a fraction that is no number reads as 0.
TEST_F(XmpRegionFixture, PixelResultsOutside32BitsSaturate) {
  AddRegion(u"Ann");
  // No image, and the widest size a file can claim: single precision makes it 2^31, so even the
  // whole width leaves 32 bits.
  RememberSize(2147483647, 1);
  ASSERT_EQ(SetFractions(0, 1.0f, 1.0f, 1.0f, -1.0f).hr, com::S_OK);
  EXPECT_EQ(Pixels(0), (std::array<std::u16string, 4>{u"2147483647", u"1", u"2147483647", u"-1"}));

  ReadImage(5, 5);
  AddRegion(u"Bo");
  struct Case {
    float fraction;
    const char16_t* pixels;
  };
  const Case cases[] = {
      {1e9f, u"2147483647"},
      {-1e9f, u"-2147483648"},
      {FLT_MAX, u"2147483647"},
      {std::numeric_limits<float>::infinity(), u"2147483647"},
      {-std::numeric_limits<float>::infinity(), u"-2147483648"},
      {std::numeric_limits<float>::quiet_NaN(), u"0"},
      {4e8f, u"2000000000"},  // within 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    ASSERT_EQ(SetFractions(0, c.fraction, c.fraction, 0, 0).hr, com::S_OK);
    EXPECT_EQ(Edge(u"XMPRectangleX", 0), c.pixels);
    EXPECT_EQ(Edge(u"XMPRectangleY", 0), c.pixels);
  }
}

}  // namespace
}  // namespace vl::server
