// JPEGs that exiftool wrote, read into Manage, resized and written back: exiftool must read the
// same metadata afterwards, for everything the object's records hold (IPTC in UTF-8, XMP in
// exiftool's forms, EXIF, the ICC profile and the resolution).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/core/strings.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/metadata/xmp/xmp_exiftool_fields.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropMetadataRoundTrip = vltest::ManageFixture;

// IPTC values that agree with their XMP twins in the shared argument file (so the copy from XMP to
// IPTC that a read makes changes nothing), text beyond Latin-1 among them, and IPTC-only values.
const char kIptcFields[] =
    "-IPTC:CodedCharacterSet=UTF8\n"
    "-IPTC:City=\xC5\x81\xC3\xB3" "d\xC5\xBA\n"
    "-IPTC:Headline=Head\n"
    "-IPTC:Keywords=k1\n"
    "-IPTC:Keywords=k2\n"
    "-IPTC:ObjectName=Title\n"
    "-IPTC:By-line=Ann \xC3\x85sen\n"
    "-IPTC:By-lineTitle=Photographer\n"
    "-IPTC:Caption-Abstract=Desc\n"
    "-IPTC:Writer-Editor=DW\n"
    "-IPTC:CopyrightNotice=(c) Ann\n"
    "-IPTC:DateCreated=2020:01:02\n"
    "-IPTC:TimeCreated=14:30:00+01:00\n"
    "-IPTC:Urgency=3\n"
    "-IPTC:Sub-location=Quay\n"
    "-IPTC:Province-State=Vestland\n"
    "-IPTC:Country-PrimaryLocationCode=NO\n"
    "-IPTC:Country-PrimaryLocationName=Norge\n"
    "-IPTC:OriginalTransmissionReference=J1\n"
    "-IPTC:Credit=Credit\n"
    "-IPTC:Source=Src\n"
    "-IPTC:Category=Cat\n"
    "-IPTC:SupplementalCategories=s1\n"
    "-IPTC:SupplementalCategories=s2\n"
    "-IPTC:SpecialInstructions=None\n"
    "-IPTC:FixtureIdentifier=Fix\n"
    "-IPTC:EditStatus=Final\n";

const char kExifFields[] =
    "-EXIF:Artist=Ann \xC3\x85sen\n"
    "-EXIF:Copyright=(c) Ann\n"
    "-EXIF:Make=Maker\n"
    "-EXIF:Model=Model 1\n"
    "-EXIF:DateTimeOriginal=2020:01:02 14:30:00\n"
    "-EXIF:ExposureTime=1/125\n"
    "-EXIF:FNumber=5.6\n"
    "-EXIF:ISO=200\n"
    "-EXIF:XResolution=300\n"
    "-EXIF:YResolution=300\n"
    "-EXIF:ResolutionUnit=inches\n";

// Every tag exiftool reads, one "[group] name : value" line each, sorted, without the groups that
// describe the file rather than its metadata and the tags no record of ours holds.
std::string MetadataOf(const std::string& path) {
  const auto r = vltest::Run("exiftool -a -G1 -s -x File:all -x System:all -x ExifTool:all -x Composite:all "
                             "-x XMP-x:XMPToolkit -x XMP-rdf:About -x IPTC:ApplicationRecordVersion "
                             "-x IPTC:EnvelopeRecordVersion -x Photoshop:IPTCDigest " +
                                 vltest::Quote(path) + " | LC_ALL=C sort",
                             false);
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

std::string Tag(const std::string& tags, const std::string& path) {
  return vltest::Run("exiftool -s3 -f " + tags + " " + vltest::Quote(path), false).output;
}

void WriteText(const std::string& path, const std::string& text) {
  vltest::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST_F(InteropMetadataRoundTrip, EverythingOurRecordsHoldSurvives) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string source = dir.file("source.jpg");
  ASSERT_EQ(vltest::Run("convert -size 64x48 gradient:navy-orange -density 300 -units PixelsPerInch " +
                        vltest::Quote(source))
                .status,
            0);
  const std::string profile = dir.file("profile.icc");
  vltest::WriteBytes(profile, jpegtest::IccProfile(600));
  const std::string args = dir.file("fields.args");
  WriteText(args, exiftool::Arguments(xmptest::RecordFields()) + kIptcFields + kExifFields + "-ICC_Profile<=" + profile + "\n");
  const auto made = vltest::Run("exiftool -q -overwrite_original -charset iptc=UTF8 -@ " + vltest::Quote(args) + " " +
                                vltest::Quote(source));
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string before = MetadataOf(source);
  // Every kind of metadata is there to lose.
  for (const char* group : {"[IPTC]", "[XMP-iptcExt]", "[XMP-plus]", "[XMP-MP]", "[IFD0]", "[ExifIFD]", "[ICC-header]",
                            "[JFIF]"})
    EXPECT_NE(before.find(group), std::string::npos) << group << "\n" << before;

  put(u"KeepICCProfile", Variant::Bool(true));
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(source))}).hr, com::S_OK);
  ASSERT_EQ(call(u"Resize", {Variant::Int32(32), Variant::Int32(24)}).hr, com::S_OK);
  const std::string out = dir.file("out.jpg");
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);

  EXPECT_EQ(MetadataOf(out), before);
  EXPECT_EQ(vltest::Run("exiftool -b -ICC_Profile " + vltest::Quote(out), false).output,
            vltest::Run("exiftool -b -ICC_Profile " + vltest::Quote(source), false).output);
  EXPECT_EQ(Tag("-ImageWidth -ImageHeight", out), "32\n24\n");
}

TEST_F(InteropMetadataRoundTrip, AnAspectRatioNeverBecomesOneDotPerInch) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // A camera's file: JFIF with units 0 and square pixels, the resolution in EXIF.
  const std::string camera = dir.file("camera.jpg");
  ASSERT_EQ(vltest::Run("convert -size 40x30 gradient:red-blue " + vltest::Quote(camera)).status, 0);
  ASSERT_EQ(vltest::Run("exiftool -q -overwrite_original -JFIF:ResolutionUnit=None -JFIF:XResolution=1 "
                        "-JFIF:YResolution=1 -EXIF:XResolution=300 -EXIF:YResolution=300 -EXIF:ResolutionUnit=inches "
                        "-EXIF:Artist=A " +
                        vltest::Quote(camera))
                .status,
            0);
  ASSERT_EQ(Tag("-JFIF:ResolutionUnit -JFIF:XResolution", camera), "None\n1\n");
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(camera))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"DPI").value), u"300");
  const std::string out = dir.file("out.jpg");
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
  EXPECT_EQ(Tag("-JFIF:ResolutionUnit -JFIF:XResolution -JFIF:YResolution -EXIF:ResolutionUnit -EXIF:XResolution "
                "-EXIF:YResolution",
                out),
            "inches\n300\n300\ninches\n300\n300\n");

  // Without any resolution: the JFIF header says so, and nothing claims 1 dot per inch.
  const std::string bare = dir.file("bare.jpg");
  ASSERT_EQ(vltest::Run("convert -size 40x30 gradient:red-blue " + vltest::Quote(bare)).status, 0);
  ASSERT_EQ(vltest::Run("exiftool -q -overwrite_original -JFIF:ResolutionUnit=None -JFIF:XResolution=1 "
                        "-JFIF:YResolution=1 " +
                        vltest::Quote(bare))
                .status,
            0);
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(bare))}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"DPI").value), u"0");
  const std::string bareOut = dir.file("bare-out.jpg");
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(bareOut))}).hr, com::S_OK);
  EXPECT_EQ(Tag("-JFIF:ResolutionUnit -JFIF:XResolution -EXIF:XResolution", bareOut), "None\n1\n-\n");
}

}  // namespace
}  // namespace vl::server
