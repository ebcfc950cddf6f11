// The metadata members checked with exiftool: what a script sets is what exiftool reads from the
// JPEG written, what exiftool wrote is what the members read, and OverwriteMetaData leaves the
// compressed image and the ICC profile of a file as they were, with no new validation warning.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/core/strings.h"
#include "tests/server/metadata_interop_testing.h"
#include "tests/server/metadata_members_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropMetadataMembers = metatest::MetadataMembers;

using metatest::ExiftoolTags;
using metatest::ToolMadeJpeg;
using metatest::ValidationWarnings;

// Shared by the tests below so that each member assignment fits on one line.
void Set(metatest::MetadataMembers& t, const char16_t* name, Variant value) { t.put(name, std::move(value)); }

// Starts from a 16x12 BMP that has no metadata and sets IPTC, XMP and EXIF values through the
// members. It then writes a JPEG and checks each expected "[group] tag" against exiftool's output.
// Tags that exiftool reports but the map leaves out are ignored.
TEST_F(InteropMetadataMembers, ExiftoolReadsWhatAScriptSet) {
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(16, 12))}).hr, com::S_OK);
  // Date members take a day count. A fraction added to it is the time of day.
  const double day = 45429;  // 2024-05-17
  Set(*this, u"FFO_Caption", Variant::String(u"Caf\u00e9 at the harbour"));
  Set(*this, u"FFO_Headline", Variant::String(u"Head"));
  Set(*this, u"FFO_Title", Variant::String(u"Title"));
  Set(*this, u"FFO_Author", Variant::String(u"Ann"));
  Set(*this, u"FFO_City", Variant::String(u"\u0141\u00f3d\u017a"));  // beyond Latin-1: UTF-8 IPTC
  Set(*this, u"FFO_CountryName", Variant::String(u"Polska"));
  Set(*this, u"FFO_CountryCode", Variant::String(u"PL"));
  Set(*this, u"FFO_Sublocation", Variant::String(u"Old Town"));
  Set(*this, u"FFO_CopyrightNotice", Variant::String(u"(c) Ann"));
  Set(*this, u"FFO_EditStatus", Variant::String(u"Final"));
  Set(*this, u"FFO_ImageURL", Variant::String(u"http://example.com/"));
  Set(*this, u"FFO_DateCreated", Variant::Date(day));
  // 14.5/24 of a day is 14:30. It is written without a zone, so exiftool reports 14:30:00+00:00.
  Set(*this, u"FFO_TimeCreated", Variant::Date(day + 14.5 / 24));  // only the time of day is written
  Set(*this, u"FFO_Urgency", Variant::Int32(3));
  Set(*this, u"FFO_CopyrightFlag", Variant::Bool(true));
  Set(*this, u"FFO_Marked", Variant::Bool(true));
  // Keywords are added one call at a time. exiftool lists them in the same order, "k1, k2", in
  // both IPTC Keywords and XMP-dc Subject.
  for (const char16_t* k : {u"k1", u"k2"}) ASSERT_EQ(call(u"FFO_KeywordsAdd", {Variant::String(k)}).hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_SuppCatAdd", {Variant::String(u"s1")}).hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_SceneAdd", {Variant::String(u"010100")}).hr, com::S_OK);
  ASSERT_EQ(call(u"FFO_SubjectCodeAdd", {Variant::String(u"04000000")}).hr, com::S_OK);
  Set(*this, u"FFO_CiEmailWork", Variant::String(u"ann@example.com"));
  Set(*this, u"FFO_IntellectualGenre", Variant::String(u"Feature"));
  Set(*this, u"FFO_RightsUsageTerms", Variant::String(u"Ask first"));
  // The same call takes values in several text forms: a decimal, a signed fraction, degrees
  // separated by spaces and rationals separated by commas. exiftool shows them as numbers, e.g.
  // -1/2 becomes -0.5, and 59 54 36 becomes 59 + 54/60 + 36/3600 = 59.91.
  const std::pair<const char16_t*, const char16_t*> exif[] = {
      {u"Artist", u"Ann"},          {u"Make", u"Maker"},           {u"Orientation", u"6"},
      {u"ExposureTime", u"0.004"},  {u"ExposureBiasValue", u"-1/2"}, {u"GPSLatitudeRef", u"N"},
      {u"GPSLatitude", u"59 54 36"}, {u"GPSLongitudeRef", u"E"},    {u"GPSLongitude", u"10/1,45/1,0/1"}};
  // Bool maps VARIANT_TRUE to -1, so each attribute must be accepted. U8(name) in the message
  // names the one that was refused.
  for (const auto& [name, value] : exif)
    ASSERT_EQ(Bool(call(u"ExifSetAttribute", {Variant::String(name), Variant::String(value)})), -1) << U8(name);
  Set(*this, u"ExifUserComment", Variant::String(u"\u0141\u00f3d\u017a comment"));
  // XP_Title holds characters outside Latin-1. exiftool must decode them to the UTF-8 bytes
  // expected for [IFD0] XPTitle.
  Set(*this, u"XP_Title", Variant::String(u"\u65e5\u672c"));
  const std::string out = dir.file("out.jpg");
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);

  // One member can feed several tags, e.g. FFO_Caption feeds both IPTC Caption-Abstract and XMP-dc
  // Description. ExifVersion and GPSVersionID are expected although nothing here sets them.
  // GPSLongitude 10/1,45/1,0/1 gives 10 + 45/60 = 10.75.
  const std::map<std::string, std::string> expected = {
      {"[IPTC] Caption-Abstract", "Caf\xC3\xA9 at the harbour"},
      {"[IPTC] Headline", "Head"},
      {"[IPTC] ObjectName", "Title"},
      {"[IPTC] By-line", "Ann"},
      {"[IPTC] City", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
      {"[IPTC] Country-PrimaryLocationName", "Polska"},
      {"[IPTC] Country-PrimaryLocationCode", "PL"},
      {"[IPTC] Sub-location", "Old Town"},
      {"[IPTC] CopyrightNotice", "(c) Ann"},
      {"[IPTC] EditStatus", "Final"},
      {"[IPTC] DateCreated", "2024:05:17"},
      {"[IPTC] TimeCreated", "14:30:00+00:00"},
      {"[IPTC] Urgency", "3"},
      {"[IPTC] Keywords", "k1, k2"},
      {"[IPTC] SupplementalCategories", "s1"},
      {"[Photoshop] CopyrightFlag", "1"},
      {"[Photoshop] URL", "http://example.com/"},
      {"[XMP-dc] Description", "Caf\xC3\xA9 at the harbour"},
      {"[XMP-dc] Title", "Title"},
      {"[XMP-dc] Creator", "Ann"},
      {"[XMP-dc] Rights", "(c) Ann"},
      {"[XMP-dc] Subject", "k1, k2"},
      {"[XMP-photoshop] Headline", "Head"},
      {"[XMP-photoshop] City", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
      {"[XMP-photoshop] Country", "Polska"},
      {"[XMP-photoshop] DateCreated", "2024:05:17"},
      {"[XMP-photoshop] Urgency", "3"},
      {"[XMP-photoshop] SupplementalCategories", "s1"},
      {"[XMP-iptcCore] CountryCode", "PL"},
      {"[XMP-iptcCore] Location", "Old Town"},
      {"[XMP-iptcCore] IntellectualGenre", "Feature"},
      {"[XMP-iptcCore] Scene", "010100"},
      {"[XMP-iptcCore] SubjectCode", "04000000"},
      {"[XMP-iptcCore] CreatorWorkEmail", "ann@example.com"},
      {"[XMP-xmpRights] UsageTerms", "Ask first"},
      {"[XMP-xmpRights] Marked", "True"},
      {"[IFD0] Artist", "Ann"},
      {"[IFD0] Make", "Maker"},
      {"[IFD0] Orientation", "6"},
      {"[IFD0] XPTitle", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"[ExifIFD] ExposureTime", "0.004"},
      {"[ExifIFD] ExposureCompensation", "-0.5"},
      {"[ExifIFD] ExifVersion", "0220"},
      {"[ExifIFD] UserComment", "\xC5\x81\xC3\xB3" "d\xC5\xBA comment"},
      {"[GPS] GPSVersionID", "2 2 0 0"},
      {"[GPS] GPSLatitudeRef", "N"},
      {"[GPS] GPSLatitude", "59.91"},
      {"[GPS] GPSLongitudeRef", "E"},
      {"[GPS] GPSLongitude", "10.75"},
  };
  const std::map<std::string, std::string> tags = ExiftoolTags(out);
  // Every expected tag is checked, not every tag that was read, so extra tags in the file do not
  // fail the test.
  for (const auto& [tag, value] : expected) {
    const auto it = tags.find(tag);
    // A missing tag stops the test before the iterator is dereferenced.
    ASSERT_NE(it, tags.end()) << tag;
    EXPECT_EQ(it->second, value) << tag;
  }
}

// The reverse direction: exiftool writes each tag, one argument per line, into a JPEG, and the
// members must report the same values. Twin IPTC and XMP tags carry equal values, and some tags
// exist only in IPTC or only in XMP.
TEST_F(InteropMetadataMembers, TheMembersReadWhatExiftoolWrote) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string path = ToolMadeJpeg(
      dir, "in.jpg",
      "-IPTC:Caption-Abstract=Caption\n-XMP-dc:Description=Caption\n"
      "-IPTC:Keywords=k1\n-IPTC:Keywords=k2\n-XMP-dc:Subject=k1\n-XMP-dc:Subject=k2\n"
      "-IPTC:City=Oslo\n-XMP-photoshop:City=Oslo\n-IPTC:Urgency=2\n-XMP-photoshop:Urgency=2\n"
      "-IPTC:DateCreated=2024:05:17\n-IPTC:TimeCreated=14:30:00+01:00\n-IPTC:FixtureIdentifier=Fix\n"
      "-IPTC:LocalCaption=Local\n-Photoshop:CopyrightFlag=True\n-Photoshop:URL=http://example.com/\n"
      "-XMP-iptcCore:CreatorWorkEmail=ann@example.com\n-XMP-iptcCore:IntellectualGenre=Feature\n"
      "-XMP-iptcCore:Scene=010100\n-XMP-iptcCore:SubjectCode=04000000\n-XMP-xmpRights:UsageTerms=Ask first\n"
      "-XMP-xmpRights:Marked=True\n-EXIF:Artist=Ann\n-EXIF:Orientation#=6\n-EXIF:ExposureTime=1/250\n"
      "-EXIF:GPSLatitude=59 54 36\n-EXIF:GPSLatitudeRef=N\n-EXIF:UserComment=plain comment\n-EXIF:XPTitle=Hi\n");
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(path))}).hr, com::S_OK);

  const std::pair<const char16_t*, const char16_t*> texts[] = {
      {u"FFO_Caption", u"Caption"},        {u"FFO_City", u"Oslo"},
      {u"FFO_Urgency", u"2"},              {u"FFO_FixtureIdentifier", u"Fix"},
      {u"FFO_LocalCaption", u"Local"},     {u"FFO_ImageURL", u"http://example.com/"},
      {u"FFO_CiEmailWork", u"ann@example.com"}, {u"FFO_IntellectualGenre", u"Feature"},
      {u"FFO_RightsUsageTerms", u"Ask first"},  {u"FFO_KeywordsCount", u"2"},
      {u"ExifUserComment", u"plain comment"},
  };
  for (const auto& [member, value] : texts) EXPECT_EQ(Text(member), value) << U8(member);
  // The index is zero-based: 1 picks the second keyword, k2, and 0 picks the only Scene and
  // SubjectCode.
  EXPECT_EQ(Text(u"FFO_Keywords", {Variant::Int32(1)}), u"k2");
  EXPECT_EQ(Text(u"FFO_Scene", {Variant::Int32(0)}), u"010100");
  EXPECT_EQ(Text(u"FFO_SubjectCode", {Variant::Int32(0)}), u"04000000");
  EXPECT_EQ(Bool(u"FFO_CopyrightFlag"), -1);
  EXPECT_EQ(Bool(u"FFO_Marked"), -1);
  EXPECT_EQ(Bool(u"FFO_MarkedDefined"), -1);
  // 45429 is the same day count as in the first test. Only the date part is compared.
  EXPECT_EQ(get(u"FFO_DateCreated").value.get().date, 45429);
  // The +01:00 offset written by exiftool is not in the value: 14:30 comes back as 14.5/24 of a
  // day. The tolerance absorbs floating-point error.
  EXPECT_NEAR(get(u"FFO_TimeCreated").value.get().date, 14.5 / 24, 1e-9);
  // The lowercase "artist" still finds the Artist tag.
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"artist")}), u"Ann");
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"Orientation")}), u"6");
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"ExposureTime")}), u"1/250");
  // The latitude given as "59 54 36" comes back as rationals with denominator 1.
  EXPECT_EQ(Text(u"ExifValueByName", {Variant::String(u"GPSLatitude")}), u"59/1,54/1,36/1");
  // exiftool ends the XP text with a zero character, which the text keeps.
  EXPECT_EQ(Text(u"XP_Title"), WideString(u"Hi\0", 3));
}

// The file carries a 700-byte ICC profile and old captions. The test edits IPTC and EXIF values,
// then overwrites the file once without and once with the thumbnail kept. After each pass the test
// checks the scan data, the profile, the validation warnings and the tags.
TEST_F(InteropMetadataMembers, OverwriteMetaDataKeepsTheImageAndProfileAndAddsNoWarning) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string profile = dir.file("profile.icc");
  vltest::WriteBytes(profile, jpegtest::IccProfile(700));
  const std::string path = ToolMadeJpeg(dir, "photo.jpg",
                                        "-ICC_Profile<=" + profile +
                                            "\n-EXIF:Make=Maker\n-EXIF:ExifImageWidth=48\n-EXIF:ExifImageHeight=32\n"
                                            "-IPTC:Caption-Abstract=Old\n-XMP-dc:Description=Old\n");
  // This is captured before any overwrite, so both passes are compared with the file as first
  // made.
  const std::vector<uint8_t> before = vltest::ReadBytes(path);
  const std::set<std::string> warningsBefore = ValidationWarnings(path);
  const std::string iccBefore = vltest::Run("exiftool -b -ICC_Profile " + vltest::Quote(path), false).output;
  // The profile must first come back whole, or the later comparisons with iccBefore would prove
  // nothing.
  ASSERT_EQ(iccBefore.size(), 700u);

  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(path))}).hr, com::S_OK);
  Set(*this, u"FFO_Caption", Variant::String(u"New caption"));
  ASSERT_EQ(call(u"FFO_KeywordsAdd", {Variant::String(u"harbour")}).hr, com::S_OK);
  Set(*this, u"FFO_CopyrightNotice", Variant::String(u"(c) Ann"));
  // 60 + 23/60 + 51/3600 = 60.3975, the latitude checked after each pass. Here the parts are
  // separated by spaces, unlike the commas used in the first test.
  for (const auto& [name, value] : {std::pair{u"GPSLatitudeRef", u"N"}, std::pair{u"GPSLatitude", u"60/1 23/1 51/1"},
                                    std::pair{u"Artist", u"Ann Example"}})
    ASSERT_EQ(Bool(call(u"ExifSetAttribute", {Variant::String(name), Variant::String(value)})), -1);
  // Both passes write the same values, which are held from the one ReadFile. The second pass
  // therefore overwrites a file that the first pass already rewrote.
  for (bool keepThumbnail : {false, true}) {
    SCOPED_TRACE(keepThumbnail);
    Set(*this, u"KeepExifThumbnail", Variant::Bool(keepThumbnail));
    ASSERT_EQ(call(u"OverwriteMetaData", {Variant::String(W(path))}).hr, com::S_OK);
    // Equal bytes from the first SOS on mean the compressed image was copied unchanged, although
    // the segments before it were replaced.
    EXPECT_EQ(metatest::ScanData(vltest::ReadBytes(path)), metatest::ScanData(before));
    EXPECT_EQ(vltest::Run("exiftool -b -ICC_Profile " + vltest::Quote(path), false).output, iccBefore);
    const std::set<std::string> warnings = ValidationWarnings(path);
    // Only warnings that the original file did not already have fail the test.
    for (const std::string& w : warnings) EXPECT_TRUE(warningsBefore.count(w)) << "new warning: " << w;
    const std::map<std::string, std::string> tags = ExiftoolTags(path);
    EXPECT_EQ(tags.at("[IPTC] Caption-Abstract"), "New caption");
    EXPECT_EQ(tags.at("[XMP-dc] Description"), "New caption");
    // Only the added keyword is expected, since the source file was made without keywords.
    EXPECT_EQ(tags.at("[IPTC] Keywords"), "harbour");
    EXPECT_EQ(tags.at("[GPS] GPSLatitude"), "60.3975");
    // Make was never set here; it must carry over from the file that was read.
    EXPECT_EQ(tags.at("[IFD0] Make"), "Maker");
    EXPECT_EQ(tags.at("[IFD0] Artist"), "Ann Example");
  }
}

// The file is given an embedded EXIF thumbnail, then overwritten twice. With KeepExifThumbnail
// true the thumbnail bytes must stay identical. With it false the thumbnail must be gone while the
// new caption is still written.
TEST_F(InteropMetadataMembers, OverwriteMetaDataKeepsTheFilesThumbnailOnlyWhenAsked) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string thumbnail = dir.file("thumbnail.jpg");
  // A status of 0 means convert made the 16x12 thumbnail JPEG.
  ASSERT_EQ(vltest::Run("convert -size 16x12 gradient:red-blue " + vltest::Quote(thumbnail)).status, 0);
  const std::string path = ToolMadeJpeg(dir, "photo.jpg", "-ThumbnailImage<=" + thumbnail + "\n-EXIF:Make=Maker\n");
  const std::vector<uint8_t> made = vltest::ReadBytes(thumbnail);
  const std::string thumbnailBytes(made.begin(), made.end());
  const auto thumbnailOf = [&] {
    return vltest::Run("exiftool -b -ThumbnailImage " + vltest::Quote(path), false).output;
  };
  // First, exiftool must return the embedded thumbnail byte for byte, so the later comparisons are
  // meaningful.
  ASSERT_EQ(thumbnailOf(), thumbnailBytes);

  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(path))}).hr, com::S_OK);
  Set(*this, u"FFO_Caption", Variant::String(u"cap"));
  Set(*this, u"KeepExifThumbnail", Variant::Bool(true));
  ASSERT_EQ(call(u"OverwriteMetaData", {Variant::String(W(path))}).hr, com::S_OK);
  EXPECT_EQ(thumbnailOf(), thumbnailBytes);
  // Make must carry over from the file; it is not set in this test.
  EXPECT_EQ(ExiftoolTags(path).at("[IFD0] Make"), "Maker");
  Set(*this, u"KeepExifThumbnail", Variant::Bool(false));
  ASSERT_EQ(call(u"OverwriteMetaData", {Variant::String(W(path))}).hr, com::S_OK);
  // exiftool prints nothing for a tag that is absent, so an empty output means the thumbnail was
  // dropped.
  EXPECT_EQ(thumbnailOf(), "");
  // The caption was set before the first overwrite and is still present after the second.
  EXPECT_EQ(ExiftoolTags(path).at("[IPTC] Caption-Abstract"), "cap");
}

}  // namespace
}  // namespace vl::server
