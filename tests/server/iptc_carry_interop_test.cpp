// IPTC datasets and Photoshop resources that the IPTC record has no field for, in files other
// software made, carried through every road that writes the record: a caption set through Manage
// and written back must leave every other dataset and resource as exiftool lists it, in its order,
// with an IPTC digest that matches the IPTC written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropIptcCarry = vltest::ManageFixture;

// ImageMagick makes a PSD (its ResolutionInfo resource) and turns it into a JPEG, which keeps the
// PSD's resources in APP13; exiftool adds IPTC datasets outside the record (digital creation date
// and time, Prefs; it writes record version 4), a thumbnail resource, the global angle and
// altitude, and a digest of its IPTC.
std::string CarryFixture(const vltest::TempDir& dir) {
  const std::string psd = dir.file("made.psd"), jpeg = dir.file("source.jpg"), thumb = dir.file("thumb.jpg");
  EXPECT_EQ(vltest::Run("convert -size 32x24 gradient:red-blue -density 72 -units PixelsPerInch " + vltest::Quote(psd))
                .status,
            0);
  EXPECT_EQ(vltest::Run("convert " + vltest::Quote(psd + "[0]") + " " + vltest::Quote(jpeg)).status, 0);
  EXPECT_EQ(vltest::Run("convert -size 8x6 xc:red " + vltest::Quote(thumb)).status, 0);
  const auto made = vltest::Run(
      "exiftool -q -overwrite_original -IPTC:ObjectName=Title -IPTC:DigitalCreationDate=20200102 "
      "-IPTC:DigitalCreationTime=143000+0100 -IPTC:Prefs=0:0:0:-00001 -IPTC:Caption-Abstract=Old "
      "-XMP-dc:Description=Old \"-Photoshop:PhotoshopThumbnail<=" +
      thumb + "\" -Photoshop:GlobalAngle=30 -Photoshop:GlobalAltitude=20 -Photoshop:IPTCDigest=new " +
      vltest::Quote(jpeg));
  EXPECT_EQ(made.status, 0) << made.output;
  return jpeg;
}

// The IPTC and Photoshop lines of exiftool's listing, in file order.
std::vector<std::string> CarryListing(const std::string& path, const std::string& iptcGroup = "[IPTC]") {
  const auto r = vltest::Run("exiftool -a -G1 -s -u -n " + vltest::Quote(path), false);
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> lines;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(iptcGroup + " ", 0) == 0 || line.rfind("[Photoshop]", 0) == 0) lines.push_back(line);
  return lines;
}

// The tag name of a "[group]  Name  : value" line.
std::string CarryTagOf(const std::string& line) {
  std::istringstream in(line.substr(line.find(']') + 1));
  std::string tag;
  in >> tag;
  return tag;
}

// The lines whose tag is one of `tags`, in their order.
std::vector<std::string> CarryOnly(const std::vector<std::string>& lines, const std::vector<std::string>& tags) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (std::find(tags.begin(), tags.end(), CarryTagOf(line)) != tags.end()) out.push_back(line);
  return out;
}

std::string CarryLine(const std::vector<std::string>& lines, const std::string& tag) {
  const auto found = CarryOnly(lines, {tag});
  return found.empty() ? std::string() : found.front();
}

std::vector<std::string> CarrySorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// exiftool's digest of the IPTC it reads equals the digest resource, and it warns of nothing.
void ExpectCurrentDigest(const std::string& path) {
  const auto r = vltest::Run("exiftool -s3 -IPTCDigest -CurrentIPTCDigest " + vltest::Quote(path), false);
  std::istringstream in(r.output);
  std::string stored, current;
  std::getline(in, stored);
  std::getline(in, current);
  EXPECT_FALSE(stored.empty()) << r.output;
  EXPECT_EQ(stored, current) << path;
  EXPECT_EQ(vltest::Run("exiftool -s3 -warning " + vltest::Quote(path), false).output, "");
}

std::string CarryThumbnail(const std::string& path) {
  return vltest::Run("exiftool -b -PhotoshopThumbnail " + vltest::Quote(path), false).output;
}

// The datasets and the resources no field of the record holds, each in the order that no write
// may change. (The record version keeps its value; the writer puts it first, where IIM wants it.)
const std::vector<std::string> kCarriedDatasets = {"DigitalCreationDate", "DigitalCreationTime", "Prefs"};
const std::vector<std::string> kCarriedResources = {"PhotoshopThumbnail", "GlobalAngle", "GlobalAltitude"};

void ExpectCarried(const std::vector<std::string>& after, const std::vector<std::string>& before) {
  ASSERT_EQ(CarryOnly(before, kCarriedDatasets).size(), kCarriedDatasets.size());
  ASSERT_EQ(CarryOnly(before, kCarriedResources).size(), kCarriedResources.size());
  EXPECT_EQ(CarryOnly(after, kCarriedDatasets), CarryOnly(before, kCarriedDatasets));
  EXPECT_EQ(CarryOnly(after, kCarriedResources), CarryOnly(before, kCarriedResources));
  EXPECT_EQ(CarryLine(after, "ApplicationRecordVersion"), CarryLine(before, "ApplicationRecordVersion"));
}

}  // namespace

TEST_F(InteropIptcCarry, JpegRoadsKeepEveryDatasetAndResource) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string source = CarryFixture(dir);
  const std::vector<std::string> before = CarryListing(source);
  ASSERT_NE(CarryLine(before, "XResolution"), "");
  ExpectCurrentDigest(source);

  struct Road {
    const char* name;
    bool setCaption;
    std::function<std::string()> write;
  };
  const Road roads[] = {
      {"WriteFile, nothing changed", false,
       [&] {
         EXPECT_EQ(call(u"ReadFile", {Variant::String(W(source))}).hr, com::S_OK);
         const std::string out = dir.file("unchanged.jpg");
         EXPECT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
         return out;
       }},
      {"WriteFile", true,
       [&] {
         EXPECT_EQ(call(u"ReadFile", {Variant::String(W(source))}).hr, com::S_OK);
         put(u"FFO_Caption", Variant::String(u"Hello"));
         const std::string out = dir.file("written.jpg");
         EXPECT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
         return out;
       }},
      {"OverwriteMetaData", true,
       [&] {
         const std::string out = dir.file("in-place.jpg");
         vltest::WriteBytes(out, vltest::ReadBytes(source));
         EXPECT_EQ(call(u"ReadMetaData", {Variant::String(W(out))}).hr, com::S_OK);
         put(u"FFO_Caption", Variant::String(u"Hello"));
         EXPECT_EQ(call(u"OverwriteMetaData", {Variant::String(W(out))}).hr, com::S_OK);
         return out;
       }},
      {"OverwriteMetaDataBin", true,
       [&] {
         EXPECT_EQ(call(u"ReadMetaData", {Variant::String(W(source))}).hr, com::S_OK);
         put(u"FFO_Caption", Variant::String(u"Hello"));
         const vltest::CallResult r = call(u"OverwriteMetaDataBin", {Variant::Bytes(vltest::ReadBytes(source))});
         EXPECT_EQ(r.hr, com::S_OK) << U8(r.description);
         const std::string out = dir.file("bin.jpg");
         vltest::WriteBytes(out, vltest::ArrayBytes(r.value));
         return out;
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    SetUp();  // a new object for each road
    const std::string out = road.write();
    const std::vector<std::string> after = CarryListing(out);
    // The caption is the one dataset the script changed, and the digest follows the IPTC.
    std::vector<std::string> expected;
    for (const std::string& line : before) {
      if (CarryTagOf(line) == "IPTCDigest") continue;
      expected.push_back(road.setCaption && CarryTagOf(line) == "Caption-Abstract"
                             ? "[IPTC]          Caption-Abstract                : Hello"
                             : line);
    }
    std::vector<std::string> got;
    for (const std::string& line : after)
      if (CarryTagOf(line) != "IPTCDigest") got.push_back(line);
    EXPECT_EQ(CarrySorted(got), CarrySorted(expected));
    ExpectCarried(after, before);
    EXPECT_EQ(CarryThumbnail(out), CarryThumbnail(source));
    ExpectCurrentDigest(out);
  }
}

// PSD and TIFF carry the same resources (the PSD writes its resolution from the image's own) and
// read them back for the next write.
TEST_F(InteropIptcCarry, PsdAndTiffKeepEveryDatasetAndResource) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string source = CarryFixture(dir);
  const std::vector<std::string> before = CarryListing(source);
  for (const char* ext : {"psd", "tif"}) {
    SCOPED_TRACE(ext);
    SetUp();
    ASSERT_EQ(call(u"ReadFile", {Variant::String(W(source))}).hr, com::S_OK);
    put(u"FFO_Caption", Variant::String(u"Hello"));
    const std::string first = dir.file(std::string("first.") + ext), second = dir.file(std::string("second.") + ext);
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(first))}).hr, com::S_OK);
    ASSERT_EQ(call(u"ReadFile", {Variant::String(W(first))}).hr, com::S_OK);
    put(u"FFO_Caption", Variant::String(u"Again"));
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(second))}).hr, com::S_OK);
    for (const std::string& out : {first, second}) {
      SCOPED_TRACE(out);
      const std::vector<std::string> after = CarryListing(out);
      ExpectCarried(after, before);
      EXPECT_EQ(CarryLine(after, "ObjectName"), CarryLine(before, "ObjectName"));
      EXPECT_NE(CarryLine(after, "XResolution"), "");
      EXPECT_EQ(CarryThumbnail(out), CarryThumbnail(source));
      ExpectCurrentDigest(out);
    }
    EXPECT_EQ(CarryLine(CarryListing(second), "Caption-Abstract"),
              "[IPTC]          Caption-Abstract                : Again");
  }
}

// A carried ResolutionInfo says the density the file is written with, as JFIF and the TIFF tags
// do; the carried thumbnail stays.
TEST_F(InteropIptcCarry, CarriedResolutionSaysTheDensityWritten) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string source = CarryFixture(dir);
  for (const char* ext : {"jpg", "tif"}) {
    SCOPED_TRACE(ext);
    SetUp();
    ASSERT_EQ(call(u"ReadFile", {Variant::String(W(source))}).hr, com::S_OK);
    put(u"DPI", Variant::Int32(150));
    const std::string out = dir.file(std::string("dpi.") + ext);
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
    EXPECT_EQ(vltest::Run("exiftool -s3 -n -Photoshop:XResolution -Photoshop:YResolution " + vltest::Quote(out), false)
                  .output,
              "150\n150\n");
    EXPECT_EQ(CarryThumbnail(out), CarryThumbnail(source));
  }
}

}  // namespace vl::server
