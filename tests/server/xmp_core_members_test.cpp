// The XMP members of IPTC Core: the contact details, genre and usage terms, which only the XMP
// record holds, and the XMP record as a whole (KeepXMP, XMPClear, HasXMP).
#include <gtest/gtest.h>

#include "tests/server/metadata_members_fixture.h"

namespace vl::server {
namespace {

using com::Variant;
using metatest::Bytes;
using XmpCoreMembers = metatest::MetadataMembers;

// Pairs a member a script puts with the one TXMP field it must fill, so each case can build its
// expected record by writing through the pointer to member.
struct XmpTextCase {
  const char16_t* member;
  WideString TXMP::*field;
  // True for the eight creator contact details, which turn FFO_HasContactInfo on; false for genre
  // and usage terms, which do not.
  bool contact;  // one of the creator's contact details
};
// Eight contact details first, then the two texts that fill the XMP record without counting as
// contact information.
const XmpTextCase kXmpTextCases[] = {
    {u"FFO_CiAdrExtAdr", &TXMP::IPTCCiAdrExtadr, true},   {u"FFO_CiAdrCity", &TXMP::IPTCCiAdrCity, true},
    {u"FFO_CiAdrRegion", &TXMP::IPTCCiAdrRegion, true},   {u"FFO_CiAdrCtry", &TXMP::IPTCCiAdrCtry, true},
    {u"FFO_CiAdrPcode", &TXMP::IPTCCiAdrPcode, true},     {u"FFO_CiTelWork", &TXMP::IPTCCiTelWork, true},
    {u"FFO_CiEmailWork", &TXMP::IPTCCiEmailWork, true},   {u"FFO_CiUrlWork", &TXMP::IPTCCiUrlWork, true},
    {u"FFO_IntellectualGenre", &TXMP::IPTCIntellectualGenre, false},
    {u"FFO_RightsUsageTerms", &TXMP::IPTCRightsUsageTerms, false},
};

// A value must reach only its own XMP field, with the IPTC record left equal to a default
// TFileInfo, and both flags must drop back to 0 once the value is emptied: the flags follow the
// current values.
TEST_F(XmpCoreMembers, TextsGoToTheXmpRecordOnly) {
  for (const XmpTextCase& c : kXmpTextCases) {
    SCOPED_TRACE(U8(c.member));
    // Each case starts from empty metadata, so whole-record equality can show that only this
    // case's field was filled.
    ASSERT_EQ(call(u"ClearMetadata").hr, com::S_OK);
    // The member name keeps each case's value distinct; the markup character and the accented
    // letter must come back as given.
    const WideString text = WideString(u"not checked: <\u00e9> ") + c.member;
    put(c.member, Variant::String(text));
    EXPECT_EQ(Text(c.member), text);
    TXMP expected;
    expected.*c.field = text;
    EXPECT_TRUE(*m().FXMP == expected);
    EXPECT_TRUE(*m().FFileInfo == TFileInfo());
    // A true flag reads as -1 and a false one as 0, so a contact detail gives -1 and genre or
    // usage terms give 0.
    EXPECT_EQ(Bool(u"FFO_HasContactInfo"), c.contact ? -1 : 0);
    EXPECT_EQ(Bool(u"HasXMP"), -1);  // each is enough for a packet
    put(c.member, Variant::String(u""));
    EXPECT_EQ(Bool(u"FFO_HasContactInfo"), 0);
    EXPECT_EQ(Bool(u"HasXMP"), 0);
  }
}

// Fields are set directly on the record rather than through members, so HasXMP is checked as a
// reading of the record's contents, one field at a time.
TEST_F(XmpCoreMembers, HasXmpFollowsTheRecordsValues) {
  struct Case {
    const char* what;
    void (*set)(TXMP&);
    int has;
  };
  // Edge cases on purpose: one empty keyword counts because the list is no longer empty, a
  // negative XMP rating counts, a negative Microsoft rating does not, a Microsoft rating of 1
  // does, and an empty licensor record counts.
  const Case cases[] = {
      {"nothing", [](TXMP&) {}, 0},
      {"title", [](TXMP& x) { x.IPTCTitle = u"t"; }, -1},
      {"keyword", [](TXMP& x) { x.IPTCKeywords.Add(u""); }, -1},
      {"subject code", [](TXMP& x) { x.IPTCSubjectCode.Add(u"s"); }, -1},
      {"supplemental category", [](TXMP& x) { x.IPTCSupplementalCategories.Add(u"s"); }, -1},
      {"date created", [](TXMP& x) { x.IPTCDateCreated = 1; }, -1},
      {"marked text", [](TXMP& x) { x.MarkedString = u"False"; }, -1},
      {"negative XMP rating", [](TXMP& x) { x.XMPRating = -1; }, -1},
      {"negative Microsoft rating", [](TXMP& x) { x.MSRating = -1; }, 0},
      {"Microsoft rating", [](TXMP& x) { x.MSRating = 1; }, -1},
      {"person region", [](TXMP& x) { x.AddMPRegion(u""); }, -1},
      {"IPTC Extension event", [](TXMP& x) { x.IPTCEvent = u"e"; }, -1},
      {"empty PLUS licensor", [](TXMP& x) { x.PLUSLicensor.Add(); }, -1},
      // The record counts the category, the urgency and the job id as values of their own, so a
      // packet that holds only one of them is written back rather than dropped.
      {"category", [](TXMP& x) { x.IPTCCategory = u"c"; }, -1},
      {"urgency", [](TXMP& x) { x.IPTCUrgency = 2; }, -1},
      {"job id", [](TXMP& x) { x.IPTCJobID = u"j"; }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied before each case, so the flag reflects only the field that case sets.
    m().FXMP->Clear();
    c.set(*m().FXMP);
    EXPECT_EQ(Bool(u"HasXMP"), c.has);
  }
}

// KeepXMP governs writing only: with it off, the JPEG from JPGData keeps its single APP13 (0xED)
// segment and loses the APP1 (0xE1) one, while HasXMP still reads -1 because the record keeps its
// values.
TEST_F(XmpCoreMembers, KeepXmpDecidesWhetherThePacketIsWritten) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
  put(u"FFO_Caption", Variant::String(u"cap"));
  EXPECT_EQ(Bool(u"KeepXMP"), -1);
  EXPECT_EQ(metatest::Payloads(vltest::ArrayBytes(get(u"JPGData").value), 0xE1).size(), 1u);
  put(u"KeepXMP", Variant::Bool(false));
  const Bytes jpeg = vltest::ArrayBytes(get(u"JPGData").value);
  EXPECT_EQ(metatest::Payloads(jpeg, 0xED).size(), 1u);
  EXPECT_TRUE(metatest::Payloads(jpeg, 0xE1).empty());
  EXPECT_EQ(Bool(u"HasXMP"), -1);
}

// XMPClear resets the whole XMP record, including the rating, person region and scene set here,
// but leaves the caption and the marked flag held outside it.
TEST_F(XmpCoreMembers, XmpClearLeavesTheIptcRecord) {
  put(u"FFO_Caption", Variant::String(u"cap"));
  put(u"FFO_CiTelWork", Variant::String(u"123"));
  put(u"FFO_Marked", Variant::Bool(true));
  ASSERT_EQ(call(u"FFO_SceneAdd", {Variant::String(u"010100")}).hr, com::S_OK);
  m().FXMP->XMPRating = 3;
  m().FXMP->AddMPRegion(u"Ann");
  ASSERT_EQ(call(u"XMPClear").hr, com::S_OK);
  EXPECT_TRUE(*m().FXMP == TXMP());
  EXPECT_EQ(Bool(u"HasXMP"), 0);
  EXPECT_EQ(Text(u"FFO_Caption"), u"cap");
  EXPECT_EQ(Bool(u"FFO_Marked"), -1);
  // The next put of a mirrored field brings that one value back.
  put(u"FFO_Headline", Variant::String(u"head"));
  // Only the headline is expected, which also shows the clear left nothing behind that the new put
  // could bring back.
  TXMP expected;
  expected.IPTCHeadline = u"head";
  EXPECT_TRUE(*m().FXMP == expected);
}

// Usage terms, a contact email and the genre arrive from an XMP segment alone, so HasFileInfo
// stays 0 while HasXMP and HasContactInfo are -1.
TEST_F(XmpCoreMembers, UsageTermsAndContactDetailsAreReadFromAFile) {
  ReadJpeg(metatest::JpegWith({jpegtest::XmpSegment(metatest::XmpPacket(
      "<xmpRights:UsageTerms><rdf:Alt><rdf:li xml:lang=\"x-default\">No reuse</rdf:li></rdf:Alt>"
      "</xmpRights:UsageTerms><Iptc4xmpCore:CreatorContactInfo rdf:parseType=\"Resource\">"
      "<Iptc4xmpCore:CiEmailWork>ann@example.com</Iptc4xmpCore:CiEmailWork></Iptc4xmpCore:CreatorContactInfo>"
      "<Iptc4xmpCore:IntellectualGenre>Profile</Iptc4xmpCore:IntellectualGenre>"))}));
  EXPECT_EQ(Text(u"FFO_RightsUsageTerms"), u"No reuse");
  EXPECT_EQ(Text(u"FFO_CiEmailWork"), u"ann@example.com");
  EXPECT_EQ(Text(u"FFO_IntellectualGenre"), u"Profile");
  EXPECT_EQ(Bool(u"FFO_HasContactInfo"), -1);
  EXPECT_EQ(Bool(u"HasXMP"), -1);
  EXPECT_EQ(Bool(u"HasFileInfo"), 0);
}

}  // namespace
}  // namespace vl::server
