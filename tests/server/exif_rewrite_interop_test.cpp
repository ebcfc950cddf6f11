// EXIF blocks that other software wrote come back out of every road a rewrite takes (WriteFile as
// JPEG, PNG and TIFF, OverwriteMetaData, OverwriteMetaDataBin) with what exiftool reads of them
// unchanged: a maker note typed SHORT in a big-endian block, image sizes past 65,535 written LONG,
// the EXIF and GPS versions the file declares, and empty GPS references of count 2.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/metadata_interop_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using namespace std::string_literals;
using com::Variant;
using InteropExifRewrite = vltest::ManageFixture;

// The files a rewrite of `source` gives, by name: the object has read the source and `edit` has
// run on it before each road.
template <class Edit>
std::map<std::string, std::string> Rewrites(vltest::ManageFixture& f, const vltest::TempDir& dir,
                                            const std::string& source, Edit edit) {
  std::map<std::string, std::string> out;
  const auto read = [&] {
    EXPECT_EQ(f.call(u"ReadFile", {Variant::String(W(source))}).hr, com::S_OK);
    edit();
  };
  for (const std::string ext : {"jpg", "png", "tif"}) {
    read();
    const std::string path = dir.file("written." + ext);
    EXPECT_EQ(f.call(u"WriteFile", {Variant::String(W(path))}).hr, com::S_OK) << ext;
    out["WriteFile " + ext] = path;
  }
  read();
  const std::string inPlace = dir.file("in-place.jpg");
  vltest::WriteBytes(inPlace, vltest::ReadBytes(source));
  EXPECT_EQ(f.call(u"OverwriteMetaData", {Variant::String(W(inPlace))}).hr, com::S_OK);
  out["OverwriteMetaData"] = inPlace;
  read();
  const vltest::CallResult bin = f.call(u"OverwriteMetaDataBin", {Variant::Bytes(vltest::ReadBytes(source))});
  EXPECT_EQ(bin.hr, com::S_OK);
  const std::string fromBin = dir.file("from-bin.jpg");
  vltest::WriteBytes(fromBin, vltest::ArrayBytes(bin.value));
  out["OverwriteMetaDataBin"] = fromBin;
  return out;
}

// The maker note's bytes as exiftool extracts them.
std::string MakerNoteBytes(const std::string& path) {
  return vltest::Run("exiftool -q -q -b -MakerNotes " + vltest::Quote(path), false).output;
}

TEST_F(InteropExifRewrite, AMakerNoteTypedShortKeepsItsBytes) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  // A JPEG by ImageMagick, given the big-endian block of the fixture as its APP1 segment.
  const std::string plain = dir.file("plain.jpg"), source = dir.file("source.jpg");
  ASSERT_EQ(vltest::Run("convert -size 16x8 xc:'#808080' " + vltest::Quote(plain)).status, 0);
  const std::vector<uint8_t> jpeg = vltest::ReadBytes(plain);
  const std::vector<uint8_t> payload = vltest::ReadBytes(vltest::DataPath("exif/big-endian-short-maker-note.exif"));
  std::vector<uint8_t> bytes(jpeg.begin(), jpeg.begin() + 2);
  const size_t length = payload.size() + 2;
  bytes.insert(bytes.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
  vltest::WriteBytes(source, bytes);
  const std::string note = "\x00\x01\x00\x02\x00\x03\x01\x02"s;
  ASSERT_EQ(MakerNoteBytes(source), note);

  for (const auto& [road, path] : Rewrites(*this, dir, source, [] {})) {
    EXPECT_EQ(MakerNoteBytes(path), note) << road;
    EXPECT_EQ(vltest::Run("exiftool -q -q -s3 -IFD0:Make -ExifIFD:ExposureTime " + vltest::Quote(path), false).output,
              "Cam\n1/250\n")
        << road;
  }
  // And once more from a file written so.
  const std::string again = dir.file("again.jpg");
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(dir.file("written.jpg")))}).hr, com::S_OK);
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(again))}).hr, com::S_OK);
  EXPECT_EQ(MakerNoteBytes(again), note);
}

// A JPEG whose EXIF Pillow wrote: sizes of 70000 and 123456 (LONG: no SHORT holds them), EXIF
// version 0230 and GPS version 2.3.0.0, an empty GPSLatitudeRef of count 2 and GPSSpeedRef "K".
std::string PillowJpeg(const vltest::TempDir& dir) {
  const std::string path = dir.file("pillow.jpg");
  const auto made = vltest::Run(
      "/usr/bin/python3 -c \"import sys; from PIL import Image; ex = Image.Exif(); ex[0x010f] = 'Cam'; "
      "ex[0x8769] = {0x9000: b'0230', 0xA002: 70000, 0xA003: 123456}; "
      "ex[0x8825] = {0: b'\\x02\\x03\\x00\\x00', 1: '\\x00', 2: (1.0, 2.0, 3.0), 0x0C: 'K'}; "
      "Image.new('RGB', (16, 8), 'red').save(sys.argv[1], exif=ex.tobytes())\" " +
      vltest::Quote(path));
  EXPECT_EQ(made.status, 0) << made.output;
  return path;
}

TEST_F(InteropExifRewrite, SizesVersionsAndEmptyReferencesOfAnotherProgramComeBackAsTheyWere) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("/usr/bin/python3");
  vltest::TempDir dir;
  const std::string source = PillowJpeg(dir);
  const std::map<std::string, std::string> expected = {
      {"[ExifIFD] ExifImageWidth", "70000"}, {"[ExifIFD] ExifImageHeight", "123456"},
      {"[ExifIFD] ExifVersion", "0230"},     {"[GPS] GPSVersionID", "2 3 0 0"},
      {"[GPS] GPSLatitudeRef", ""},          {"[GPS] GPSSpeedRef", "K"},
  };
  std::map<std::string, std::string> tags = metatest::ExiftoolTags(source);
  for (const auto& [tag, value] : expected) ASSERT_EQ(tags[tag], value) << tag << " of the file Pillow made";
  const std::set<std::string> sourceWarnings = metatest::ValidationWarnings(source);

  // A tag set by the script: the versions the file declares stay.
  const auto edit = [&] {
    EXPECT_EQ(call(u"ExifSetAttribute", {Variant::String(u"Artist"), Variant::String(u"Ann")}).hr, com::S_OK);
  };
  for (const auto& [road, path] : Rewrites(*this, dir, source, edit)) {
    SCOPED_TRACE(road);
    tags = metatest::ExiftoolTags(path);
    for (const auto& [tag, value] : expected) EXPECT_EQ(tags[tag], value) << tag;
    EXPECT_EQ(tags["[IFD0] Artist"], "Ann");
    // exiftool finds nothing wrong that it did not find in the source: in a JPEG nothing at all,
    // in the other containers (whose required and allowed tags are their own) no entry of a
    // format or count the standard does not give it.
    for (const std::string& w : metatest::ValidationWarnings(path))
      if (path.ends_with(".jpg") || w.find("Non-standard") != std::string::npos) {
        EXPECT_TRUE(sourceWarnings.count(w)) << w;
      }
  }
}

}  // namespace
}  // namespace vl::server
