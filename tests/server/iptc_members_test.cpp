// The IPTC members: every single-valued field with the XMP property its put also writes, the
// urgency, dates and aliases, the four lists, and the record as a whole (flag, clearing, the
// marked state, side files and the rewrite of a JPEG file's metadata).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "formats/format_messages.h"
#include "metadata/jpeg/jpeg_messages.h"
#include "server/messages.h"
#include "tests/server/metadata_members_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using metatest::Bytes;
using IptcMembers = metatest::MetadataMembers;

// Each text member with the field it stores and the XMP property its put writes as well (the
// pairs of the IPTC Core mapping: dc, photoshop and Iptc4xmpCore properties).
struct TextCase {
  // The member name as the script uses it.
  const char16_t* member;
  // The TFileInfo field that the put stores.
  WideString TFileInfo::*field;
  // The XMP property that the same put also writes, or null when the put writes no XMP property.
  WideString TXMP::*xmp;
};
// The last three names are aliases: FFO_Title, FFO_Author and FFO_AuthorsPosition point at the
// same fields and XMP properties as FFO_ObjectName, FFO_Byline and FFO_BylineTitle.
const TextCase kTextCases[] = {
    {u"FFO_CaptionWriter", &TFileInfo::CaptionWriter, &TXMP::IPTCDescriptionWriter},
    {u"FFO_Caption", &TFileInfo::Caption, &TXMP::IPTCDescription},
    {u"FFO_Headline", &TFileInfo::Headline, &TXMP::IPTCHeadline},
    {u"FFO_SpecialInstructions", &TFileInfo::SpecialInstructions, &TXMP::IPTCInstructions},
    {u"FFO_Category", &TFileInfo::Category, &TXMP::IPTCCategory},
    {u"FFO_Byline", &TFileInfo::Byline, &TXMP::IPTCCreator},
    {u"FFO_Credit", &TFileInfo::Credit, &TXMP::IPTCProvider},
    {u"FFO_Source", &TFileInfo::Source, &TXMP::IPTCSource},
    {u"FFO_ObjectName", &TFileInfo::ObjectName, &TXMP::IPTCTitle},
    {u"FFO_City", &TFileInfo::City, &TXMP::IPTCCity},
    {u"FFO_ProvinceState", &TFileInfo::ProvinceState, &TXMP::IPTCProvinceState},
    {u"FFO_CountryName", &TFileInfo::CountryName, &TXMP::IPTCCountry},
    {u"FFO_OTR", &TFileInfo::OTR, &TXMP::IPTCJobID},
    {u"FFO_CopyrightNotice", &TFileInfo::CopyrightNotice, &TXMP::IPTCCopyrightNotice},
    {u"FFO_ImageURL", &TFileInfo::ImageURL, nullptr},
    {u"FFO_BylineTitle", &TFileInfo::BylineTitle, &TXMP::IPTCCreatorJobTitle},
    {u"FFO_Title", &TFileInfo::ObjectName, &TXMP::IPTCTitle},
    {u"FFO_Author", &TFileInfo::Byline, &TXMP::IPTCCreator},
    {u"FFO_AuthorsPosition", &TFileInfo::BylineTitle, &TXMP::IPTCCreatorJobTitle},
    {u"FFO_EditStatus", &TFileInfo::EditStatus, nullptr},
    {u"FFO_FixtureIdentifier", &TFileInfo::FixtureIdentifier, nullptr},
    {u"FFO_ReferenceService", &TFileInfo::ReferenceService, nullptr},
    {u"FFO_ReferenceNumber", &TFileInfo::ReferenceNumber, nullptr},
    {u"FFO_OriginatingProgram", &TFileInfo::OriginatingProgram, nullptr},
    {u"FFO_ProgramVersion", &TFileInfo::ProgramVersion, nullptr},
    {u"FFO_ObjectCycle", &TFileInfo::ObjectCycle, nullptr},
    {u"FFO_CountryCode", &TFileInfo::CountryCode, &TXMP::IPTCCountryCode},
    {u"FFO_LocalCaption", &TFileInfo::LocalCaption, nullptr},
    {u"FFO_Sublocation", &TFileInfo::Sublocation, &TXMP::IPTCLocation},
    {u"FFO_ImageNotes", &TFileInfo::ImageNotes, nullptr},
};

TEST_F(IptcMembers, ATextPutStoresTheFieldMarksTheRecordAndWritesItsXmpTwin) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(U8(c.member));
    // ClearMetadata runs first, so the XMP record can be compared with a fresh TXMP that has only
    // the twin set.
    ASSERT_EQ(call(u"ClearMetadata").hr, com::S_OK);
    const WideString text = WideString(u"\u0141\u00f3d\u017a, ") + c.member;  // stored unchanged
    // Non-ASCII letters show that the text passes through with no conversion.
    put(c.member, Variant::String(text));
    EXPECT_EQ(Text(c.member), text);
    EXPECT_EQ(m().FFileInfo.get()->*c.field, text);
    EXPECT_TRUE(m().FFileInfo->HasFileInfo);
    TXMP expected;
    if (c.xmp) expected.*c.xmp = text;
    // The whole record is compared, so a put that also wrote some other XMP property would fail
    // here.
    EXPECT_TRUE(*m().FXMP == expected);
    // The empty text empties the field and still marks the record.
    put(u"HasFileInfo", Variant::Bool(false));
    // HasFileInfo is cleared first, so the assertion below shows that the empty put sets the flag
    // again by itself.
    put(c.member, Variant::String(u""));
    EXPECT_EQ(Text(c.member), u"");
    EXPECT_TRUE(m().FFileInfo->HasFileInfo);
    // The empty put also empties the XMP twin, which returns the record to a fresh TXMP.
    EXPECT_TRUE(*m().FXMP == TXMP());
  }
}

TEST_F(IptcMembers, TitleAuthorAndAuthorsPositionAreSecondNames) {
  const std::pair<const char16_t*, const char16_t*> pairs[] = {
      {u"FFO_Title", u"FFO_ObjectName"}, {u"FFO_Author", u"FFO_Byline"}, {u"FFO_AuthorsPosition", u"FFO_BylineTitle"}};
  // Each pair is checked in both directions, so neither name keeps a value of its own.
  for (const auto& [alias, name] : pairs) {
    put(alias, Variant::String(u"through the alias"));
    EXPECT_EQ(Text(name), u"through the alias");
    put(name, Variant::String(u"through the name"));
    EXPECT_EQ(Text(alias), u"through the name");
  }
}

TEST_F(IptcMembers, TwentyCustomFieldsOfTheirOwn) {
  // The twenty custom fields take indices 0 to 19 of CustomFields: field n is entry n - 1.
  for (int n = 1; n <= 20; ++n) put(u"FFO_CustomField" + IntToStr(n), Variant::String(u"c" + IntToStr(n)));
  for (int n = 1; n <= 20; ++n) {
    EXPECT_EQ(Text(u"FFO_CustomField" + IntToStr(n)), u"c" + IntToStr(n));
    EXPECT_EQ(m().FFileInfo->CustomFields[size_t(n - 1)], u"c" + IntToStr(n));
  }
  // Custom fields write no XMP property, so the XMP record stays fresh.
  EXPECT_TRUE(*m().FXMP == TXMP());  // no XMP twin
  put(u"HasFileInfo", Variant::Bool(false));
  put(u"FFO_CustomField7", Variant::String(u""));
  EXPECT_EQ(Text(u"FFO_CustomField7"), u"");
  // Bool gives -1 for true, as the variant boolean is stored, so an empty custom field still marks
  // the record.
  EXPECT_EQ(Bool(u"HasFileInfo"), -1);
}

TEST_F(IptcMembers, UrgencyIsClampedAndCopiedToXmp) {
  struct Case {
    int32_t put;
    const char16_t* stored;
    int marks;  // HasFileInfo afterwards, from false
  };
  // Negative values store 0 and leave the record unmarked; 0 and above mark it, and anything above
  // 7 is clamped to 7, so 12 and 300 both store 7.
  const Case cases[] = {{-5, u"0", 0}, {-1, u"0", 0}, {0, u"0", -1}, {3, u"3", -1}, {7, u"7", -1},
                        {8, u"7", -1}, {12, u"7", -1}, {300, u"7", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.put);
    m().FFileInfo->Clear();
    // Urgency 5 appears in no case's result, so even a negative put is seen to rewrite the XMP
    // urgency, with 0.
    m().FXMP->IPTCUrgency = 5;  // overwritten in every case
    put(u"FFO_Urgency", Variant::Int32(c.put));
    EXPECT_EQ(Text(u"FFO_Urgency"), c.stored);
    EXPECT_EQ(Bool(u"HasFileInfo"), c.marks);
    // The XMP urgency is turned into text through a variant, so it can be compared with the same
    // strings as the member.
    EXPECT_EQ(vltest::Text(Variant::Int32(m().FXMP->IPTCUrgency)), c.stored);
  }
}

TEST_F(IptcMembers, DatesAndTimesAreStoredAsGiven) {
  // Each of the five fields stores the whole value, so the time fields keep the day part and the
  // date fields keep the time part.
  const double moment = 45123.75;  // a day and a time of day
  const std::pair<const char16_t*, TDateTime TFileInfo::*> fields[] = {
      {u"FFO_DateCreated", &TFileInfo::DateCreated}, {u"FFO_TimeCreated", &TFileInfo::TimeCreated},
      {u"FFO_DateReleased", &TFileInfo::DateReleased}, {u"FFO_TimeReleased", &TFileInfo::TimeReleased},
      {u"FFO_ReferenceDate", &TFileInfo::ReferenceDate}};
  for (const auto& [member, field] : fields) {
    SCOPED_TRACE(U8(member));
    m().FFileInfo->Clear();
    m().FXMP->Clear();
    put(member, Variant::Date(moment));
    const vltest::CallResult r = get(member);
    // The get gives back a VT_DATE holding exactly the double that was put.
    ASSERT_EQ(r.value.get().vt, com::VT_DATE);
    EXPECT_EQ(r.value.get().date, moment);
    EXPECT_EQ(m().FFileInfo.get()->*field, moment);
    EXPECT_TRUE(m().FFileInfo->HasFileInfo);
    // Only the date created has an XMP twin.
    EXPECT_EQ(m().FXMP->IPTCDateCreated, field == &TFileInfo::DateCreated ? moment : 0);
  }
  // Putting 0 sets both the field and its XMP twin to 0.
  put(u"FFO_DateCreated", Variant::Date(0));
  EXPECT_EQ(m().FFileInfo->DateCreated, 0);
  EXPECT_EQ(m().FXMP->IPTCDateCreated, 0);
}

TEST_F(IptcMembers, CopyrightFlagMarksTheRecordAndHasNoXmpTwin) {
  put(u"FFO_CopyrightFlag", Variant::Bool(true));
  EXPECT_EQ(Bool(u"FFO_CopyrightFlag"), -1);
  EXPECT_EQ(Bool(u"HasFileInfo"), -1);
  EXPECT_TRUE(*m().FXMP == TXMP());
  put(u"FFO_CopyrightFlag", Variant::Bool(false));
  EXPECT_EQ(Bool(u"FFO_CopyrightFlag"), 0);
}

TEST_F(IptcMembers, E7AndE8AreReadFromTheFileAndHaveNoPut) {
  // Datasets 231 and 232 are 0xE7 and 0xE8, read into FFO_E7 and FFO_E8 next to the caption
  // dataset 120; having an IPTC block marks the record.
  ReadJpeg(metatest::JpegWith({metatest::IptcSegment({{231, "history"}, {232, "camera"}, {120, "cap"}})}));
  EXPECT_EQ(Text(u"FFO_E7"), u"history");
  EXPECT_EQ(Text(u"FFO_E8"), u"camera");
  EXPECT_EQ(Text(u"FFO_Caption"), u"cap");
  EXPECT_EQ(Bool(u"HasFileInfo"), -1);
  // This goes through vltest::Put so that the failing result can be checked; the stored value
  // stays as read.
  EXPECT_NE(vltest::Put(object.get(), u"FFO_E7", Variant::String(u"x")).hr, com::S_OK);
  EXPECT_EQ(Text(u"FFO_E7"), u"history");
}

TEST_F(IptcMembers, XmpPriorityDecidesWhichCaptionARead) {
  const Bytes jpeg = metatest::JpegWith(
      {metatest::IptcSegment({{120, "IPTC caption"}}),
       jpegtest::XmpSegment(metatest::XmpPacket(
           "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">XMP description</rdf:li></rdf:Alt>"
           "</dc:description>"))});
  for (const auto& [priority, caption] : {std::pair{true, u"XMP description"}, std::pair{false, u"IPTC caption"}}) {
    SCOPED_TRACE(priority);
    // XMPPriority is set before each read because it decides which source fills the caption during
    // the read; the XMP record keeps the description either way.
    put(u"XMPPriority", Variant::Bool(priority));
    ReadJpeg(jpeg);
    EXPECT_EQ(Text(u"FFO_Caption"), caption);
    EXPECT_EQ(m().FXMP->IPTCDescription, u"XMP description");
    EXPECT_EQ(Bool(u"HasFileInfo"), -1);
  }
  // A packet without an IPTC block gives its values through the IPTC members, and no IPTC block
  // is marked for writing.
  put(u"XMPPriority", Variant::Bool(true));
  // An XMP-only file fills FFO_City from photoshop:City but leaves HasFileInfo at 0, so a later
  // write adds no IPTC block.
  ReadJpeg(metatest::JpegWith({jpegtest::XmpSegment(metatest::XmpPacket("<photoshop:City>Oslo</photoshop:City>"))}));
  EXPECT_EQ(Text(u"FFO_City"), u"Oslo");
  EXPECT_EQ(Bool(u"HasFileInfo"), 0);
}

// The four lists: keywords and supplemental categories in both records, scene and subject codes
// in the XMP record only.
struct ListCase {
  const char16_t* item;
  // Null for the lists that exist only in the XMP record.
  TStringList TFileInfo::*iptc;
  // The XMP list, which every one of the four lists has.
  TStringList TXMP::*xmp;
};
const ListCase kListCases[] = {
    {u"FFO_Keywords", &TFileInfo::Keywords, &TXMP::IPTCKeywords},
    {u"FFO_SuppCat", &TFileInfo::SupplementalCategories, &TXMP::IPTCSupplementalCategories},
    {u"FFO_Scene", nullptr, &TXMP::IPTCScene},
    {u"FFO_SubjectCode", nullptr, &TXMP::IPTCSubjectCode},
};

TEST_F(IptcMembers, ListsAddInsertDeleteReplaceAndClear) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(U8(c.item));
    const WideString item = c.item;
    // Each list starts empty, so the indices returned by Add start at 0.
    ASSERT_EQ(call(u"ClearMetadata").hr, com::S_OK);
    const auto add = [&](const char16_t* text) {
      return vltest::Text(call(item + u"Add", {Variant::String(text)}).value);
    };
    // Add returns the new item's index: 0, 1, 2.
    EXPECT_EQ(add(u"b"), u"0");
    EXPECT_EQ(add(u"b"), u"1");  // duplicates kept
    EXPECT_EQ(add(u""), u"2");   // and empty texts
    EXPECT_EQ(Text(item + u"Count"), u"3");
    // Trace: after Add the list is b, b, ""; Insert at 0 gives a, b, b, ""; Insert at 4 (the
    // count) gives a, b, b, "", z; Delete at 2 gives a, b, "", z; the put at index 1 gives a, B,
    // "", z.
    ASSERT_EQ(call(item + u"Insert", {Variant::Int32(0), Variant::String(u"a")}).hr, com::S_OK);
    ASSERT_EQ(call(item + u"Insert", {Variant::Int32(4), Variant::String(u"z")}).hr, com::S_OK);  // appends
    ASSERT_EQ(call(item + u"Delete", {Variant::Int32(2)}).hr, com::S_OK);
    // The item member takes its index as an extra argument, so the indexed put goes through
    // vltest::Put.
    ASSERT_EQ(vltest::Put(object.get(), item, Variant::String(u"B"), {Variant::Int32(1)}).hr, com::S_OK);
    const TStringList expected{u"a", u"B", u"", u"z"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(item, {Variant::Int32(i)}), expected[i]);
    // The XMP list always mirrors the IPTC list, and for scene and subject code it is the only
    // copy.
    EXPECT_EQ(m().FXMP.get()->*c.xmp, expected);
    if (c.iptc) {
      EXPECT_EQ(m().FFileInfo.get()->*c.iptc, expected);
    }
    // Only the lists of the IPTC record mark it for writing.
    EXPECT_EQ(Bool(u"HasFileInfo"), c.iptc ? -1 : 0);
    ASSERT_EQ(call(item + u"Clear").hr, com::S_OK);
    EXPECT_EQ(Text(item + u"Count"), u"0");
    EXPECT_EQ((m().FXMP.get()->*c.xmp).Count(), 0);
    EXPECT_EQ(Bool(u"HasFileInfo"), c.iptc ? -1 : 0);  // clearing leaves the flag
  }
}

TEST_F(IptcMembers, ClearedKeywordsLeaveAnIptcBlockWithoutThem) {
  // An image is loaded so that JPGData has something to encode.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_KeywordsAdd", {Variant::String(u"k")}).hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_KeywordsClear").hr, com::S_OK);
  const Bytes jpeg = vltest::ArrayBytes(get(u"JPGData").value);
  // Clearing the keywords leaves HasFileInfo set, so exactly one APP13 (0xED) segment is still
  // written, now without keywords.
  EXPECT_EQ(metatest::Payloads(jpeg, 0xED).size(), 1u);
  TvlJpeg back;
  TMemoryStream s(jpeg);
  back.LoadFromStream(s);
  EXPECT_TRUE(back.FileInfo.HasFileInfo);
  EXPECT_EQ(back.FileInfo.Keywords.Count(), 0);
}

TEST_F(IptcMembers, HasFileInfoDecidesWhetherTheIptcBlockIsWritten) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
  put(u"FFO_Caption", Variant::String(u"cap"));
  // Clearing the flag after the put keeps the caption in the object but stops the APP13 block from
  // being written.
  put(u"HasFileInfo", Variant::Bool(false));
  EXPECT_EQ(Text(u"FFO_Caption"), u"cap");
  const Bytes jpeg = vltest::ArrayBytes(get(u"JPGData").value);
  EXPECT_TRUE(metatest::Payloads(jpeg, 0xED).empty());
  TvlJpeg back;
  // With XMP priority off, the read-back's XMP record is checked directly, to show that the
  // description came only from the XMP packet.
  back.XMPPriority = false;
  TMemoryStream s(jpeg);
  back.LoadFromStream(s);
  EXPECT_EQ(back.XMP.IPTCDescription, u"cap");  // the packet still carries it
}

TEST_F(IptcMembers, ClearEmptiesTheIptcRecordOnly) {
  put(u"FFO_Caption", Variant::String(u"cap"));
  put(u"FFO_Urgency", Variant::Int32(2));
  put(u"FFO_CopyrightFlag", Variant::Bool(true));
  put(u"FFO_Marked", Variant::Bool(true));
  put(u"FFO_TimeCreated", Variant::Date(0.5));
  ASSERT_EQ(call(u"FFO_KeywordsAdd", {Variant::String(u"k")}).hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_Clear").hr, com::S_OK);
  EXPECT_TRUE(*m().FFileInfo == TFileInfo());
  EXPECT_EQ(Text(u"FFO_Caption"), u"");
  EXPECT_EQ(m().FXMP->IPTCDescription, u"cap");
  EXPECT_EQ(Bool(u"HasXMP"), -1);
}

TEST_F(IptcMembers, ClearMetadataEmptiesThreeRecordsAndKeepsTheRest) {
  // ExifConvertUTF8 is a setting, not metadata, so ClearMetadata must leave it at false.
  put(u"ExifConvertUTF8", Variant::Bool(false));
  put(u"FFO_Caption", Variant::String(u"cap"));
  ASSERT_EQ(call(u"ExifSetAttribute", {Variant::String(u"Make"), Variant::String(u"M")}).hr, com::S_OK);
  // The ICC profile and the PNG title are set directly on the object; ClearMetadata leaves both as
  // they were.
  m().FICCProfile->CopyFrom(TMemoryStream(jpegtest::IccProfile(200)));
  m().FPNGTitle = u"png";
  ASSERT_EQ(call(u"ClearMetadata").hr, com::S_OK);
  EXPECT_TRUE(*m().FFileInfo == TFileInfo());
  EXPECT_TRUE(*m().FXMP == TXMP());
  EXPECT_EQ(m().FExif->Count(), 0);
  EXPECT_FALSE(m().FExif->ConvertUTF8);
  EXPECT_EQ(Bool(u"ExifConvertUTF8"), 0);
  EXPECT_EQ(m().FICCProfile->Size(), 200);
  EXPECT_EQ(m().FPNGTitle, u"png");
}

TEST_F(IptcMembers, MarkedAndMarkedDefined) {
  // Each step from the state the one before left; the texts are the IPTC and the XMP record's.
  struct Step {
    const char16_t* member;
    bool value;
    int marked, defined;
    const char16_t* iptcText;
    const char16_t* xmpText;
  };
  // Trace: undefining blanks only the XMP text; redefining does not restore "True" there but gives
  // "False"; in every step FFO_Marked agrees with the IPTC text, not the XMP one, as step four
  // shows.
  const Step steps[] = {
      {u"FFO_Marked", true, -1, -1, u"True", u"True"},
      {u"FFO_MarkedDefined", true, -1, -1, u"True", u"True"},
      {u"FFO_MarkedDefined", false, -1, 0, u"True", u""},
      {u"FFO_MarkedDefined", true, -1, -1, u"True", u"False"},
      {u"FFO_Marked", false, 0, -1, u"False", u"False"},
      {u"FFO_MarkedDefined", false, 0, 0, u"False", u""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(U8(s.member) + (s.value ? " true" : " false"));
    put(s.member, Variant::Bool(s.value));
    EXPECT_EQ(Bool(u"FFO_Marked"), s.marked);
    EXPECT_EQ(Bool(u"FFO_MarkedDefined"), s.defined);
    EXPECT_EQ(m().FFileInfo->MarkedString, s.iptcText);
    EXPECT_EQ(m().FXMP->MarkedString, s.xmpText);
  }
  // Only FFO_Marked marks the record for writing.
  m().FFileInfo->HasFileInfo = false;
  put(u"FFO_MarkedDefined", Variant::Bool(true));
  EXPECT_EQ(Bool(u"HasFileInfo"), 0);
  put(u"FFO_Marked", Variant::Bool(true));
  EXPECT_EQ(Bool(u"HasFileInfo"), -1);
}

TEST_F(IptcMembers, SideFilesKeepTheRecords) {
  vltest::TempDir dir;
  put(u"FFO_Caption", Variant::String(u"cap"));
  put(u"FFO_CustomField1", Variant::String(u"iptc only"));
  put(u"FFO_ImageURL", Variant::String(u"http://example.com/a"));
  put(u"FFO_CopyrightFlag", Variant::Bool(true));
  ASSERT_EQ(call(u"FFO_KeywordsAdd", {Variant::String(u"k")}).hr, com::S_OK);
  put(u"FFO_IntellectualGenre", Variant::String(u"genre"));
  const TFileInfo iptc = *m().FFileInfo;
  const TXMP xmp = *m().FXMP;
  // The extension picks the format, in any case: .ffo saves the FFO stream, and .XMP saves a
  // packet.
  const WideString ffo = W(dir.file("side.ffo")), packet = W(dir.file("side.XMP"));
  ASSERT_EQ(call(u"FFO_Save", {Variant::String(ffo)}).hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_Save", {Variant::String(packet)}).hr, com::S_OK);
  // Saving does not alter the IPTC record.
  EXPECT_TRUE(*m().FFileInfo == iptc);

  // The FFO stream gives the IPTC record, and its mirrored values in the XMP record.
  ASSERT_EQ(call(u"ClearMetadata").hr, com::S_OK);
  // The FFO stream restores fields that have no XMP twin (the custom field and the image URL), and
  // the load rebuilds the XMP record from the mirrored values.
  ASSERT_EQ(call(u"FFO_Load", {Variant::String(ffo)}).hr, com::S_OK);
  EXPECT_EQ(Text(u"FFO_Caption"), u"cap");
  EXPECT_EQ(Text(u"FFO_CustomField1"), u"iptc only");
  EXPECT_EQ(Text(u"FFO_ImageURL"), u"http://example.com/a");
  EXPECT_EQ(Bool(u"FFO_CopyrightFlag"), -1);
  EXPECT_EQ(Bool(u"HasFileInfo"), -1);
  EXPECT_EQ(m().FXMP->IPTCDescription, u"cap");
  EXPECT_EQ(m().FXMP->IPTCKeywords, (TStringList{u"k"}));
  EXPECT_EQ(m().FXMP->MarkedString, u"True");  // the copyright flag marks the XMP record
  // IntellectualGenre exists only in the XMP record, so replacing that record from the FFO stream
  // loses it.
  EXPECT_EQ(m().FXMP->IPTCIntellectualGenre, u"");  // replaced as a whole

  // The packet gives the XMP record, and its IPTC Core values through the IPTC members; the IPTC
  // record is not marked for writing.
  ASSERT_EQ(call(u"FFO_Load", {Variant::String(packet)}).hr, com::S_OK);
  EXPECT_EQ(m().FXMP->IPTCIntellectualGenre, u"genre");
  EXPECT_EQ(m().FXMP->IPTCDescription, u"cap");
  EXPECT_EQ(Text(u"FFO_Caption"), u"cap");
  EXPECT_EQ(Text(u"FFO_CustomField1"), u"");
  EXPECT_EQ(Bool(u"HasFileInfo"), 0);

  // Without KeepXMP the packet holds no property.
  put(u"KeepXMP", Variant::Bool(false));
  // With KeepXMP off the saved packet holds no property, so loading it empties both records.
  ASSERT_EQ(call(u"FFO_Save", {Variant::String(packet)}).hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_Load", {Variant::String(packet)}).hr, com::S_OK);
  EXPECT_TRUE(*m().FXMP == TXMP());
  EXPECT_TRUE(*m().FFileInfo == TFileInfo());
}

TEST_F(IptcMembers, AFailedLoadKeepsBothRecords) {
  vltest::TempDir dir;
  // One file that is not XML and one whose XML root is not a packet; both give kInvalidXMPFile.
  vltest::WriteBytes(dir.file("junk.xmp"), vltest::BytesOf("this is no XML"));
  vltest::WriteBytes(dir.file("foreign.xmp"), vltest::BytesOf("<?xml version=\"1.0\"?><svg/>"));
  // Both .ffo files are refused with "Invalid File Info.".
  vltest::WriteBytes(dir.file("short.ffo"), vltest::BytesOf("\xAA\x01\x00"));
  vltest::WriteBytes(dir.file("cut.ffo"), {0xAA, 0x01, 0, 0, 0, 0, 9, 0, 'h', 0, 't'});
  // A directory with a side file's name counts as not found, just like a missing name; both
  // messages carry the full path.
  std::filesystem::create_directory(dir.file("folder.ffo"));
  put(u"FFO_Caption", Variant::String(u"kept"));
  put(u"FFO_IntellectualGenre", Variant::String(u"kept too"));
  const TFileInfo iptc = *m().FFileInfo;
  const TXMP xmp = *m().FXMP;
  struct Case {
    std::string name;
    std::u16string error;
  };
  const Case cases[] = {
      {"junk.xmp", jpegmsg::kInvalidXMPFile},
      {"foreign.xmp", jpegmsg::kInvalidXMPFile},
      {"short.ffo", u"Invalid File Info."},
      {"cut.ffo", u"Invalid File Info."},
      {"missing.ffo", u"File not found: " + W(dir.file("missing.ffo"))},
      {"folder.ffo", u"File not found: " + W(dir.file("folder.ffo"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Error(call(u"FFO_Load", {Variant::String(W(dir.file(c.name)))})), c.error);
    EXPECT_TRUE(*m().FFileInfo == iptc);
    // Each failure leaves both records exactly as they were before the load.
    EXPECT_TRUE(*m().FXMP == xmp);
  }
}

TEST_F(IptcMembers, ASaveThatCannotCreateItsFileSaysSo) {
  vltest::TempDir dir;
  const WideString name = W(dir.file("missing/side.ffo"));
  // The message matches the one WriteFile gives for a folder that does not exist.
  EXPECT_EQ(Error(call(u"FFO_Save", {Variant::String(name)})),
            u"Cannot create file \"" + name + u"\". No such file or directory");
}

// A JPEG with every kind of segment a rewrite must keep or replace.
Bytes RewriteSource() {
  // A 24 x 16 JPEG whose header segments run APP0, APP13 (caption and dataset 25), EXIF APP1, XMP
  // APP1, an ICC APP2 and APP14: markers D8 E0 ED E1 E1 E2 EE.
  return jpegtest::Replacing(
      jpegtest::Encoded(24, 16),
      {jpegtest::App0(1, 72, 72), metatest::IptcSegment({{120, "old caption"}, {25, "old"}}),
       jpegtest::ExifSegment({{u"Make", u"OldMake"}}),
       jpegtest::XmpSegment(metatest::XmpPacket("<dc:title>T</dc:title>")),
       jpegtest::IccChunk(1, 1, jpegtest::IccProfile(300)), jpegtest::Segment(0xEE, jpegtest::Text("Adobe-ish"))});
}

TEST_F(IptcMembers, OverwriteMetaDataReplacesTheMetadataSegmentsOnly) {
  vltest::TempDir dir;
  const std::string path = dir.file("photo.jpg");
  const Bytes source = RewriteSource();
  vltest::WriteBytes(path, source);
  // The object never read the file, so the segments written are the object's own records: a
  // caption and only the Artist EXIF entry.
  put(u"FFO_Caption", Variant::String(u"new caption"));
  ASSERT_EQ(call(u"ExifSetAttribute", {Variant::String(u"Artist"), Variant::String(u"Ann")}).hr, com::S_OK);
  ASSERT_EQ(call(u"OverwriteMetaData", {Variant::String(W(path))}).hr, com::S_OK);
  // OverwriteMetaData rewrites the file without loading the image into the object, so Width stays
  // 0.
  EXPECT_EQ(Text(u"Width"), u"0");  // no image was involved

  const Bytes out = vltest::ReadBytes(path);
  // The segments of the source in its order (the new ones where the old ones stood), then the
  // encoder's tables, frame and scan.
  const std::string head = "D8 E0 ED E1 E1 E2 EE";
  // tail is the source's marker list after the seven header markers, that is, its tables, frame
  // and scan.
  const std::string tail = jpegtest::MarkerList(source).substr(head.size());
  EXPECT_EQ(jpegtest::MarkerList(out), head + tail);
  // The ICC and APP14 payloads and the scan data are copied byte for byte; only the IPTC, EXIF and
  // XMP segments are new.
  EXPECT_EQ(metatest::ScanData(out), metatest::ScanData(source));
  EXPECT_EQ(metatest::Payloads(out, 0xE2), metatest::Payloads(source, 0xE2));
  EXPECT_EQ(metatest::Payloads(out, 0xEE), metatest::Payloads(source, 0xEE));
  TvlJpeg back;
  back.XMPPriority = false;
  TMemoryStream s(out);
  back.LoadFromStream(s);
  EXPECT_EQ(back.FileInfo.Caption, u"new caption");
  // The old keyword dataset is gone, so the new IPTC block replaced the old one rather than
  // merging with it.
  EXPECT_EQ(back.FileInfo.Keywords.Count(), 0);
  EXPECT_EQ(back.Exif.ValueOf(u"Artist"), u"Ann");
  // The old Make entry and XMP title are gone as well, because the object's records replace the
  // file's.
  EXPECT_EQ(back.Exif.ValueOf(u"Make"), u"");
  EXPECT_EQ(back.XMP.IPTCDescription, u"new caption");
  EXPECT_EQ(back.XMP.IPTCTitle, u"");

  // After ClearMetadata no IPTC, EXIF or XMP segment is left.
  ASSERT_EQ(call(u"ClearMetadata").hr, com::S_OK);
  ASSERT_EQ(call(u"OverwriteMetaData", {Variant::String(W(path))}).hr, com::S_OK);
  const Bytes cleared = vltest::ReadBytes(path);
  // After ClearMetadata, APP13 and both APP1 segments are dropped, and APP0, APP2 and APP14 stay
  // in place.
  EXPECT_EQ(jpegtest::MarkerList(cleared), "D8 E0 E2 EE" + tail);
  EXPECT_EQ(metatest::ScanData(cleared), metatest::ScanData(source));
  EXPECT_EQ(metatest::Payloads(cleared, 0xE2), metatest::Payloads(source, 0xE2));
}

TEST_F(IptcMembers, OverwriteMetaDataFollowsKeepXmpAndDropsWhatExifCannotWrite) {
  vltest::TempDir dir;
  const std::string path = dir.file("photo.jpg");
  vltest::WriteBytes(path, RewriteSource());
  put(u"FFO_Caption", Variant::String(u"cap"));
  put(u"KeepXMP", Variant::Bool(false));
  // An XResolution line that is not a number cannot be written as EXIF; it is dropped from the
  // file and from the object's record alike.
  m().FExif->ExifData().Add(u"XResolution=seventy-two");
  m().FExif->ExifData().Add(u"Artist=Ann");
  ASSERT_EQ(call(u"OverwriteMetaData", {Variant::String(W(path))}).hr, com::S_OK);
  const std::string tail = jpegtest::MarkerList(RewriteSource()).substr(std::string("D8 E0 ED E1 E1 E2 EE").size());
  // KeepXMP off drops the XMP APP1, so one E1, the EXIF one, remains.
  EXPECT_EQ(jpegtest::MarkerList(vltest::ReadBytes(path)), "D8 E0 ED E1 E2 EE" + tail);
  EXPECT_EQ(Text(u"ExifCount"), u"1");  // the object's own record lost the line
  EXPECT_EQ(Text(u"ExifName", {Variant::Int32(0)}), u"Artist");
}

TEST_F(IptcMembers, OverwriteMetaDataOfWhatIsNoJpegChangesNothing) {
  vltest::TempDir dir;
  const std::string png = dir.file("image.png");
  const Bytes pngBytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
  vltest::WriteBytes(png, pngBytes);
  const std::string cut = dir.file("cut.jpg");
  const Bytes source = RewriteSource();
  // The first 40 bytes end inside a segment, so the JPEG cannot be parsed through to its end.
  const Bytes cutBytes(source.begin(), source.begin() + 40);  // ends inside a segment
  vltest::WriteBytes(cut, cutBytes);
  put(u"FFO_Caption", Variant::String(u"cap"));
  for (const auto& [path, bytes] : {std::pair{png, pngBytes}, std::pair{cut, cutBytes}}) {
    EXPECT_EQ(Error(call(u"OverwriteMetaData", {Variant::String(W(path))})), formatmsg::kOverwriteMetaData);
    // A refused rewrite leaves the file byte for byte as it was.
    EXPECT_EQ(vltest::ReadBytes(path), bytes);
  }
  // Unlike FFO_Load's message, this one names only the file, not the full path that was passed.
  EXPECT_EQ(Error(call(u"OverwriteMetaData", {Variant::String(W(dir.file("none.jpg")))})), u"File not found: none.jpg");
  std::filesystem::create_directory(dir.file("folder.jpg"));
  EXPECT_EQ(Error(call(u"OverwriteMetaData", {Variant::String(W(dir.file("folder.jpg")))})),
            u"File not found: folder.jpg");
}

TEST_F(IptcMembers, OverwriteMetaDataKeepsTheModeAndTheLink) {
  vltest::TempDir dir;
  const std::string real = dir.file("real.jpg"), link = dir.file("link.jpg");
  vltest::WriteBytes(real, RewriteSource());
  ::chmod(real.c_str(), 0604);
  ASSERT_EQ(::symlink("real.jpg", link.c_str()), 0);
  put(u"FFO_Caption", Variant::String(u"through the link"));
  ASSERT_EQ(call(u"OverwriteMetaData", {Variant::String(W(link))}).hr, com::S_OK);
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  // The link is still a link after the rewrite, and the new content went into the file it points
  // at.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_EQ(metatest::Payloads(vltest::ReadBytes(real), 0xED).size(), 1u);
  // The target file has exactly one APP13, and its payload differs from the source's, so the new
  // caption reached the real file.
  EXPECT_NE(metatest::Payloads(vltest::ReadBytes(real), 0xED)[0], metatest::Payloads(RewriteSource(), 0xED)[0]);
}

}  // namespace
}  // namespace vl::server
