// A packet exiftool wrote, with properties no record of ours holds (the media-management history,
// develop settings, a French title beside the default one, a German description, a second
// creator, a schema of its own, a creation date with its time and zone), carried through every
// road that writes XMP after a script set a caption: exiftool lists every property as before but
// the caption.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;

// An exiftool configuration that adds a schema of our own, as other software's would be.
const char kSchemaConfig[] =
    "%Image::ExifTool::UserDefined = (\n"
    "  'Image::ExifTool::XMP::Main' => {\n"
    "    vltest => { SubDirectory => { TagTable => 'Image::ExifTool::UserDefined::vltest' } },\n"
    "  },\n"
    ");\n"
    "%Image::ExifTool::UserDefined::vltest = (\n"
    "  GROUPS => { 0 => 'XMP', 1 => 'XMP-vltest', 2 => 'Image' },\n"
    "  NAMESPACE => { 'vltest' => 'http://example.com/velmora/test/1.0/' },\n"
    "  WRITABLE => 'string',\n"
    "  Note => { },\n"
    ");\n"
    "1;\n";

const char kPacketFields[] =
    "-XMP-dc:Title=Hello\n"
    "-XMP-dc:Title-fr=Bonjour\n"
    "-XMP-dc:Description=Old caption\n"
    "-XMP-dc:Description-de=Alte Beschreibung\n"
    "-XMP-dc:Creator=Ann\n"
    "-XMP-dc:Creator=Bob\n"
    "-XMP-xmpMM:DocumentID=xmp.did:123\n"
    "-XMP-xmpMM:InstanceID=xmp.iid:456\n"
    "-XMP-xmpMM:HistoryAction=created\n"
    "-XMP-xmpMM:HistoryWhen=2020:01:02 10:00:00+01:00\n"
    "-XMP-xmpMM:HistorySoftwareAgent=Tool 1\n"
    "-XMP-crs:Exposure2012=+0.50\n"
    "-XMP-crs:WhiteBalance=Custom\n"
    "-XMP-crs:ToneCurvePV2012=0, 0\n"
    "-XMP-crs:ToneCurvePV2012=255, 255\n"
    "-XMP-photoshop:DateCreated=2021:03:04 05:06:07+02:00\n"
    "-XMP-iptcExt:PersonInImage=Ann\n"
    "-XMP-vltest:Note=Kept \xE2\x80\x9C" "as it was\xE2\x80\x9D\n";

std::string XmpListing(const std::string& path) {
  const auto r = vltest::Run("exiftool -XMP:all -a -G1 -s -u " + vltest::Quote(path), false);
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

// The listing with one tag's line given another value.
std::string WithTag(const std::string& listing, const std::string& group, const std::string& tag,
                    const std::string& value) {
  std::istringstream in(listing);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string g, t;
    words >> g >> t;
    if (g == group && t == tag) line = line.substr(0, line.find(" : ") + 3) + value;
    out += line + "\n";
  }
  return out;
}

class InteropXmpCarried : public vltest::ManageFixture {
 protected:
  // A JPEG made by ImageMagick with the packet written by exiftool; extra arguments as lines.
  std::string MakeJpeg(const std::string& name, const std::string& extra = "") {
    const std::string path = dir_.file(name), args = dir_.file(name + ".args"), config = dir_.file("schema.config");
    EXPECT_EQ(vltest::Run("convert -size 48x32 gradient:navy-orange " + vltest::Quote(path)).status, 0);
    vltest::WriteBytes(config, vltest::BytesOf(kSchemaConfig));
    vltest::WriteBytes(args, vltest::BytesOf(std::string(kPacketFields) + extra));
    const auto made = vltest::Run("exiftool -config " + vltest::Quote(config) + " -q -overwrite_original -@ " +
                                  vltest::Quote(args) + " " + vltest::Quote(path));
    EXPECT_EQ(made.status, 0) << made.output;
    return path;
  }
  void Read(const std::string& path) {
    const vltest::CallResult r = call(u"ReadFile", {Variant::String(W(path))});
    ASSERT_EQ(r.hr, com::S_OK) << U8(r.description);
  }
  void Write(const std::string& path) {
    const vltest::CallResult r = call(u"WriteFile", {Variant::String(W(path))});
    ASSERT_EQ(r.hr, com::S_OK) << U8(r.description);
  }
  vltest::TempDir dir_;
};

TEST_F(InteropXmpCarried, EveryRoadKeepsWhatTheScriptDidNotChange) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  const std::string source = MakeJpeg("source.jpg");
  const std::string before = XmpListing(source);
  for (const char* tag : {"[XMP-xmpMM]     HistoryWhen", "[XMP-crs]       ToneCurvePV2012", "Title-fr", "Description-de",
                          "[XMP-vltest]    Note", "2021:03:04 05:06:07+02:00", "Ann, Bob"})
    ASSERT_NE(before.find(tag), std::string::npos) << tag << "\n" << before;
  const std::string expected = WithTag(before, "[XMP-dc]", "Description", "Hello caption");

  Read(source);
  put(u"FFO_Caption", Variant::String(u"Hello caption"));
  for (const char* name : {"out.jpg", "out.png", "out.tif", "out.psd"}) {
    SCOPED_TRACE(name);
    Write(dir_.file(name));
    EXPECT_EQ(XmpListing(dir_.file(name)), expected);
  }

  // The byte-array rewrite, and the rewrite in place of the file read.
  const vltest::CallResult bin = call(u"OverwriteMetaDataBin", {Variant::Bytes(vltest::ReadBytes(source))});
  ASSERT_EQ(bin.hr, com::S_OK) << U8(bin.description);
  vltest::WriteBytes(dir_.file("bin.jpg"), vltest::ArrayBytes(bin.value));
  EXPECT_EQ(XmpListing(dir_.file("bin.jpg")), expected);
  const vltest::CallResult inPlace = call(u"OverwriteMetaData", {Variant::String(W(source))});
  ASSERT_EQ(inPlace.hr, com::S_OK) << U8(inPlace.description);
  EXPECT_EQ(XmpListing(source), expected);
  // What was read back from the file the script changed is read again whole.
  EXPECT_EQ(vltest::Run("exiftool -validate -warning -a -s3 " + vltest::Quote(source), false).output, "OK\n");
}

TEST_F(InteropXmpCarried, AScriptThatChangesNothingLosesNothing) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  const std::string source = MakeJpeg("source.jpg");
  Read(source);
  for (const char* name : {"same.jpg", "same.png"}) {
    Write(dir_.file(name));
    EXPECT_EQ(XmpListing(dir_.file(name)), XmpListing(source)) << name;
  }
  // Cleared through the members, a property leaves the packet; the rest stays.
  put(u"FFO_ObjectName", Variant::String(u""));
  Write(dir_.file("untitled.jpg"));
  std::string expected;
  std::istringstream in(XmpListing(source));
  for (std::string line; std::getline(in, line);)
    if (!line.starts_with("[XMP-dc]        Title")) expected += line + "\n";
  EXPECT_EQ(XmpListing(dir_.file("untitled.jpg")), expected);
}

TEST_F(InteropXmpCarried, APacketThatFilledItsSegmentStillFitsAfterACaption) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  // exiftool gives up its padding to keep a packet this large in one segment.
  const std::string note(63200, 'n');
  const std::string source = MakeJpeg("full.jpg", "-XMP-vltest:Note=" + note + "\n");
  ASSERT_EQ(vltest::Run("exiftool -s3 -HasExtendedXMP " + vltest::Quote(source), false).output, "");
  ASSERT_GT(vltest::Run("exiftool -b -XMP " + vltest::Quote(source), false).output.size(), 65300u);
  Read(source);
  put(u"FFO_Caption", Variant::String(u"New caption"));  // as long as the old one
  Write(dir_.file("out.jpg"));
  EXPECT_EQ(XmpListing(dir_.file("out.jpg")), WithTag(XmpListing(source), "[XMP-dc]", "Description", "New caption"));

  // A caption that makes the packet larger than a segment leaves the packet out, as the README
  // says; the image and its other metadata are written.
  put(u"FFO_Caption", Variant::String(W(std::string(2000, 'c'))));
  Write(dir_.file("over.jpg"));
  EXPECT_EQ(XmpListing(dir_.file("over.jpg")), "");
  EXPECT_EQ(vltest::Run("exiftool -s3 -IPTC:Caption-Abstract " + vltest::Quote(dir_.file("over.jpg")), false).output,
            std::string(2000, 'c') + "\n");
}

}  // namespace
}  // namespace vl::server
