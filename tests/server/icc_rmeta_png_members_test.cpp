// The ICC profile members and their switch, the RMETA entries of the last JPEG read and the PNG
// text members, through dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/codecs/png/png_testing.h"
#include "tests/metadata/rmeta_fixture.h"
#include "tests/server/metadata_members_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using jpegtest::Bytes;
using IccRmetaPngMembers = metatest::MetadataMembers;

// The ten PNG text members (the creation time is a date of its own).
const char16_t* const kPngTextMembers[] = {u"PNGTitle",      u"PNGAuthor",  u"PNGDescription", u"PNGCopyright",
                                           u"PNGSoftware",   u"PNGDisclaimer", u"PNGWarning",  u"PNGSource",
                                           u"PNGComment",    u"PNGCollection"};

Bytes JpegWithProfile() { return metatest::JpegWith({jpegtest::IccChunk(1, 1, jpegtest::IccProfile(300))}); }

TEST_F(IccRmetaPngMembers, KeepICCProfileBeforeAReadDecidesWhetherTheProfileIsKept) {
  EXPECT_EQ(Text(u"KeepICCProfile"), u"0");
  EXPECT_EQ(Text(u"HasICCProfile"), u"0");
  struct Case {
    int keep;  // as a script passes it: any value other than 0 is true
    const char16_t* keepReads;
    const char16_t* hasProfile;
  };
  for (const Case& c : {Case{0, u"0", u"0"}, Case{1, u"-1", u"-1"}, Case{-1, u"-1", u"-1"}, Case{0, u"0", u"0"}}) {
    SCOPED_TRACE(c.keep);
    put(u"KeepICCProfile", Variant::Int32(c.keep));
    ReadJpeg(JpegWithProfile());
    EXPECT_EQ(Text(u"KeepICCProfile"), c.keepReads);
    EXPECT_EQ(Text(u"HasICCProfile"), c.hasProfile);
  }
  put(u"KeepICCProfile", Variant::Bool(true));
  ReadJpeg(JpegWithProfile());
  EXPECT_EQ(m().FICCProfile->ICCStream.Bytes(), jpegtest::IccProfile(300));
  ASSERT_EQ(call(u"ClearICCProfile").hr, com::S_OK);
  EXPECT_EQ(Text(u"HasICCProfile"), u"0");
  EXPECT_EQ(Text(u"KeepICCProfile"), u"-1");
  // Clearing an empty profile is no error either.
  EXPECT_EQ(call(u"ClearICCProfile").hr, com::S_OK);
}

TEST_F(IccRmetaPngMembers, RMetaEntriesOfTheLastJpegReadByPosition) {
  EXPECT_EQ(Text(u"RMetaCount"), u"0");
  EXPECT_EQ(Error(get(u"RMetaValue", {Variant::Int32(0)})), u"Index out of range");

  ReadJpeg(metatest::JpegWith({jpegtest::Segment(0xE5, rmetatest::Payload("II", {"Signed", "2024-05-17"}))}));
  EXPECT_EQ(Text(u"RMetaCount"), u"2");
  EXPECT_EQ(Text(u"RMetaValue", {Variant::Int32(0)}), u"Signed");
  EXPECT_EQ(Text(u"RMetaValue", {Variant::Int32(1)}), u"2024-05-17");
  for (int index : {2, -1, 1000}) {
    SCOPED_TRACE(index);
    const vltest::CallResult r = get(u"RMetaValue", {Variant::Int32(index)});
    EXPECT_EQ(Error(r), u"Index out of range");
  }

  // The next JPEG without an RMETA segment leaves none.
  ReadJpeg(metatest::JpegWith({}));
  EXPECT_EQ(Text(u"RMetaCount"), u"0");
  EXPECT_EQ(Error(get(u"RMetaValue", {Variant::Int32(0)})), u"Index out of range");
}

TEST_F(IccRmetaPngMembers, EachPngTextAloneCountsAndIsStoredAsGiven) {
  EXPECT_EQ(Text(u"HasPNGText"), u"0");
  const std::u16string text = u"  Fjord \u00e6\u00f8 \u20ac  ";  // blanks and beyond Latin-1 kept
  for (const char16_t* member : kPngTextMembers) {
    SCOPED_TRACE(vl::U8(member));
    EXPECT_EQ(Text(member), u"");
    put(member, Variant::String(text));
    EXPECT_EQ(Text(member), text);
    EXPECT_EQ(Text(u"HasPNGText"), u"-1");
    ASSERT_EQ(call(u"ClearPNGText").hr, com::S_OK);
    EXPECT_EQ(Text(member), u"");
    EXPECT_EQ(Text(u"HasPNGText"), u"0");
  }
  // Setting a text to the empty string empties it.
  put(u"PNGTitle", Variant::String(u"x"));
  put(u"PNGTitle", Variant::String(u""));
  EXPECT_EQ(Text(u"HasPNGText"), u"0");
}

TEST_F(IccRmetaPngMembers, ACreationTimeAloneIsPngTextAndIsWritten) {
  const double when = 45429.75;  // 2024-05-17 18:00
  put(u"PNGCreationTime", Variant::Date(when));
  const vltest::CallResult r = get(u"PNGCreationTime");
  ASSERT_EQ(r.value.get().vt, com::VT_DATE);
  EXPECT_EQ(r.value.get().date, when);
  EXPECT_EQ(Text(u"HasPNGText"), u"-1");

  // The PNG output hands the texts over, so the creation time reaches the file.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(4, 2))}).hr, com::S_OK);
  const auto text = vltest::ChunksOfType(vltest::PngChunks(vltest::ArrayBytes(get(u"PNGData").value)), "tEXt");
  ASSERT_EQ(text.size(), 1u);
  // An RFC 1123 date without a zone.
  EXPECT_EQ(vltest::TextOf(text[0].data), std::string("Creation Time") + '\0' + "Fri, 17 May 2024 18:00:00");

  ASSERT_EQ(call(u"ClearPNGText").hr, com::S_OK);
  EXPECT_EQ(get(u"PNGCreationTime").value.get().date, 0);
  EXPECT_EQ(Text(u"HasPNGText"), u"0");
  EXPECT_TRUE(vltest::ChunksOfType(vltest::PngChunks(vltest::ArrayBytes(get(u"PNGData").value)), "tEXt").empty());
}

TEST_F(IccRmetaPngMembers, AJpegReadAfterAPngKeepsItsTextsForTheNextPngOutput) {
  const std::vector<uint8_t> titled =
      vltest::SimplePng(2, 1, 8, 0, {0, 10, 20}, {{"tEXt", vltest::BytesOf(std::string("Title") + '\0' + "Harbour")}});
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(titled)}).hr, com::S_OK);
  EXPECT_EQ(Text(u"PNGTitle"), u"Harbour");
  ReadJpeg(metatest::JpegWith({}));
  EXPECT_EQ(Text(u"PNGTitle"), u"Harbour");
  const auto text = vltest::ChunksOfType(vltest::PngChunks(vltest::ArrayBytes(get(u"PNGData").value)), "tEXt");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(vltest::TextOf(text[0].data), std::string("Title") + '\0' + "Harbour");
  // A PNG without texts empties them all.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SimplePng(2, 1, 8, 0, {0, 10, 20}))}).hr, com::S_OK);
  EXPECT_EQ(Text(u"PNGTitle"), u"");
  EXPECT_EQ(Text(u"HasPNGText"), u"0");
}

}  // namespace
}  // namespace vl::server
