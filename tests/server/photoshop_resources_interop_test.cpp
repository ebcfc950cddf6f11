// Photoshop resources that say again what the EXIF and ICC records hold, and pictures of the
// pixels, in files other software made: a GPS position in an EXIF block resource is the EXIF
// record's, so the EXIF members reach every copy written; a profile resource follows the ICC
// members; and a thumbnail or a FlashPix preview never outlives the pixels it shows. exiftool
// reads every file written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/metadata_interop_testing.h"
#include "tests/support/testing.h"

namespace vl::server {

using com::Variant;

struct InteropPhotoshopResources : vltest::ManageFixture {
  void Ok(const std::u16string& member, std::vector<Variant> args = {}) {
    const vltest::CallResult r = call(member, std::move(args));
    ASSERT_EQ(r.hr, com::S_OK) << U8(member) << ": " << U8(r.description);
  }
  void Read(const std::string& path) { Ok(u"ReadFile", {Variant::String(W(path))}); }
  void Write(const std::string& path) { Ok(u"WriteFile", {Variant::String(W(path))}); }
  std::u16string ExifValue(const char16_t* tag) {
    return vltest::Text(get(u"ExifValueByName", {Variant::String(tag)}).value);
  }
};

namespace {

using Bytes = std::vector<uint8_t>;


// exiftool's lines of the tags asked for, file by file: "[Group] Tag=value" (-n: numbers
// unconverted), every copy a file holds (-a).
std::map<std::string, std::vector<std::string>> ToolLines(const std::string& tags, const std::vector<std::string>& files) {
  std::string command = "exiftool -a -G1 -s -n " + tags;
  for (const std::string& f : files) command += " " + vltest::Quote(f);
  const auto r = vltest::Run(command, false);
  std::map<std::string, std::vector<std::string>> out;
  std::string current = files.size() == 1 ? files[0] : "";
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("======== ", 0) == 0) {
      current = line.substr(9);
      out[current];
      continue;
    }
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    std::string tag = line.substr(close + 1, colon - close - 1);
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    out[current].push_back(line.substr(0, close + 1) + " " + tag + "=" + line.substr(colon + 3));
  }
  return out;
}

std::string ToolBinary(const std::string& tag, const std::string& path) {
  return vltest::Run("exiftool -b -" + tag + " " + vltest::Quote(path), false).output;
}

void RunOk(const std::string& command) {
  const auto r = vltest::Run(command);
  ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
}

// A TIFF that Pillow writes of ImageMagick's picture, with these Photoshop resources in its tag.
std::string PillowTiff(const vltest::TempDir& dir, const std::string& name, const Bytes& resources) {
  const std::string base = metatest::ToolMadeFile(dir, name + ".png", "-size 48x32 gradient:red-blue", "");
  const std::string tiff = dir.file(name), blocks = dir.file(name + ".irb"), script = dir.file("tag.py");
  vltest::WriteBytes(blocks, resources);
  vltest::WriteBytes(script, vltest::BytesOf("import sys\n"
                                             "from PIL import Image, TiffImagePlugin\n"
                                             "ifd = TiffImagePlugin.ImageFileDirectory_v2()\n"
                                             "ifd[34377] = open(sys.argv[1], 'rb').read()\n"
                                             "ifd.tagtype[34377] = 1\n"
                                             "Image.open(sys.argv[2]).convert('RGB').save(sys.argv[3], tiffinfo=ifd)\n"));
  RunOk("/usr/bin/python3 " + vltest::Quote(script) + " " + vltest::Quote(blocks) + " " + vltest::Quote(base) + " " +
        vltest::Quote(tiff));
  return tiff;
}

// The image resources section of a PSD.
Bytes PsdResources(const std::string& path) {
  const Bytes f = vltest::ReadBytes(path);
  const auto be32 = [&](size_t at) { return size_t(f.at(at)) << 24 | size_t(f.at(at + 1)) << 16 | size_t(f.at(at + 2)) << 8 | f.at(at + 3); };
  const size_t at = 30 + be32(26);
  return Bytes(f.begin() + ptrdiff_t(at + 4), f.begin() + ptrdiff_t(at + 4 + be32(at)));
}

// The three containers with a GPS position (33° 30' S) in an EXIF block among their Photoshop
// resources and nowhere else: exiftool writes it into a PSD that ImageMagick made; it makes the
// block alone for a JPEG that ImageMagick made (in an APP13 segment right after SOI) and for a TIFF
// that Pillow writes (in its Photoshop tag).
std::vector<std::string> GpsFixtures(const vltest::TempDir& dir) {
  const std::string position = "-GPSLatitude=33.5\n-GPSLatitudeRef=S\n-GPSLongitude=151.2\n-GPSLongitudeRef=E\n";
  const std::string psd = metatest::ToolMadeFile(dir, "gps.psd", "-size 48x32 -depth 8 gradient:red-blue", position);
  const std::string block = dir.file("gps.exif"), args = dir.file("gps.args");
  vltest::WriteBytes(args, vltest::BytesOf(position));
  RunOk("exiftool -q -o " + vltest::Quote(block) + " -@ " + vltest::Quote(args));
  const Bytes exifResource = vltest::Resource(0x0422, "", vltest::ReadBytes(block));

  const std::string base = metatest::ToolMadeJpeg(dir, "base.jpg", ""), jpeg = dir.file("gps.jpg");
  const Bytes plain = vltest::ReadBytes(base);
  Bytes withApp13 = {0xFF, 0xD8};
  const Bytes app13 = jpegtest::PhotoshopSegment({exifResource});
  withApp13.insert(withApp13.end(), app13.begin(), app13.end());
  withApp13.insert(withApp13.end(), plain.begin() + 2, plain.end());
  vltest::WriteBytes(jpeg, withApp13);
  return {psd, jpeg, PillowTiff(dir, "gps.tif", exifResource)};
}

const char* const kFormats[] = {"psd", "jpg", "tif"};

}  // namespace

// The position is the EXIF record's: it is read into it, written once in each container's own place,
// and gone after ExifClear and ClearMetadata; a new one set by script takes its place, and the IPTC
// member FFO_Clear leaves it.
TEST_F(InteropPhotoshopResources, TheExifBlockIsTheExifRecords) {
  for (const char* tool : {"exiftool", "convert", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::vector<std::string> one = {"[GPS] GPSLatitude=33.5", "[GPS] GPSLatitudeRef=S"};
  const std::vector<std::string> set = {"[GPS] GPSLatitude=10", "[GPS] GPSLatitudeRef=N"};
  struct Road {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> expected;
  };
  const Road roads[] = {
      {"nothing changed", [] {}, one},
      {"FFO_Clear", [&] { Ok(u"FFO_Clear"); }, one},
      {"ExifClear", [&] { Ok(u"ExifClear"); }, {}},
      {"ClearMetadata", [&] { Ok(u"ClearMetadata"); }, {}},
      {"ExifSetAttribute",
       [&] {
         for (const auto& [tag, value] : {std::pair{u"GPSLatitudeRef", u"N"}, std::pair{u"GPSLatitude", u"10/1 0/1 0/1"}})
           Ok(u"ExifSetAttribute", {Variant::String(tag), Variant::String(value)});
       },
       set},
  };
  for (const std::string& source : GpsFixtures(dir)) {
    SCOPED_TRACE(source);
    ASSERT_EQ(ToolLines("-GPS:GPSLatitude -GPS:GPSLatitudeRef", {source})[source], one);
    std::vector<std::string> written;
    std::map<std::string, std::vector<std::string>> expected;
    for (const Road& road : roads) {
      SCOPED_TRACE(road.name);
      SetUp();
      Read(source);
      EXPECT_EQ(ExifValue(u"GPSLatitudeRef"), u"S");
      EXPECT_EQ(ExifValue(u"GPSLatitude"), u"33/1,30/1,0/1");
      road.change();
      for (const char* ext : kFormats) {
        const std::string out = source + "." + road.name + "." + ext;
        Write(out);
        written.push_back(out);
        expected[out] = road.expected;
      }
    }
    const auto got = ToolLines("-GPS:GPSLatitude -GPS:GPSLatitudeRef", written);
    for (const std::string& out : written) EXPECT_EQ(got.at(out), expected[out]) << out;
    for (const auto& [file, warnings] : ToolLines("-Warning", written)) EXPECT_EQ(warnings, std::vector<std::string>{}) << file;
  }
}

// A TIFF whose own directories hold Exif lines but no GPS, and whose Photoshop block carries an
// EXIF block with a GPS position: the record takes the GPS directory it does not hold, beside its
// own lines, and every rewrite keeps both (Pillow writes the block, exiftool the page's own EXIF).
TEST_F(InteropPhotoshopResources, TheBlocksGpsJoinsThePagesOwnExif) {
  for (const char* tool : {"exiftool", "convert", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string position = "-GPSLatitude=33.5\n-GPSLatitudeRef=S\n", block = dir.file("gps.exif"),
                    args = dir.file("gps.args");
  vltest::WriteBytes(args, vltest::BytesOf(position));
  RunOk("exiftool -q -o " + vltest::Quote(block) + " -@ " + vltest::Quote(args));
  const std::string source = PillowTiff(dir, "own.tif", vltest::Resource(0x0422, "", vltest::ReadBytes(block)));
  RunOk("exiftool -q -overwrite_original -ExifIFD:ExposureTime=0.004 -IFD0:Artist=Own " + vltest::Quote(source));
  const std::vector<std::string> expected = {"[ExifIFD] ExposureTime=0.004", "[GPS] GPSLatitude=33.5",
                                             "[GPS] GPSLatitudeRef=S", "[IFD0] Artist=Own"};
  const std::string tags = "-IFD0:Artist -ExifIFD:ExposureTime -GPS:GPSLatitude -GPS:GPSLatitudeRef";
  auto lines = ToolLines(tags, {source})[source];
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines, expected);
  Read(source);
  EXPECT_EQ(ExifValue(u"GPSLatitudeRef"), u"S");
  EXPECT_EQ(ExifValue(u"ExposureTime"), u"1/250");
  std::vector<std::string> written;
  for (const char* ext : kFormats) written.push_back(dir.file(std::string("out.") + ext));
  for (const std::string& out : written) Write(out);
  for (auto [file, got] : ToolLines(tags, written)) {
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << file;
  }
}

// The profile resource of a PSD follows the ICC members as the other formats' profiles do: read
// and written under KeepICCProfile, emptied by ClearICCProfile, kept by ClearMetadata, and never
// written on samples of another colour space.
TEST_F(InteropPhotoshopResources, TheProfileResourceFollowsTheIccMembers) {
  for (const char* tool : {"exiftool", "convert"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const Bytes profile = jpegtest::IccProfile(700);
  const std::string icc = dir.file("rgb.icc");
  vltest::WriteBytes(icc, profile);
  const std::string source = metatest::ToolMadeFile(dir, "icc.psd", "-size 48x32 -depth 8 gradient:red-blue",
                                                    "-ICC_Profile<=" + icc + "\n");
  ASSERT_EQ(ToolBinary("ICC_Profile", source), vltest::TextOf(profile));
  struct Road {
    const char* name;
    bool keep;
    std::function<void()> change;
    bool hasProfile;      // HasICCProfile after the change
    const char* written;  // the formats written with the profile
  };
  const Road roads[] = {
      {"KeepICCProfile off", false, [] {}, false, ""},
      {"KeepICCProfile on", true, [] {}, true, "psd jpg tif"},
      {"ClearICCProfile", true, [&] { Ok(u"ClearICCProfile"); }, false, ""},
      {"ClearMetadata", true, [&] { Ok(u"ClearMetadata"); }, true, "psd jpg tif"},
      {"FFO_Clear", true, [&] { Ok(u"FFO_Clear"); }, true, "psd jpg tif"},
      {"KeepICCProfile off before the write", true, [&] { put(u"KeepICCProfile", Variant::Bool(false)); }, true, ""},
      // Grey PSD and TIFF samples; the JPEG coder still writes three components (JpegGrayScale is
      // off), which the RGB profile describes.
      {"GrayScale and ColorDepth 8",
       true,
       [&] {
         Ok(u"GrayScale");
         put(u"ColorDepth", Variant::Int32(8));
       },
       true,
       "jpg"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    SetUp();
    put(u"KeepICCProfile", Variant::Bool(road.keep));
    Read(source);
    road.change();
    EXPECT_EQ(get(u"HasICCProfile").value.get().boolean != 0, road.hasProfile);
    for (const char* ext : kFormats) {
      SCOPED_TRACE(ext);
      const std::string out = dir.file(std::string(road.name) + "." + ext);
      Write(out);
      const bool written = std::string(road.written).find(ext) != std::string::npos;
      EXPECT_EQ(ToolBinary("ICC_Profile", out), written ? vltest::TextOf(profile) : "");
    }
  }
  // The grey files are grey to exiftool: the profile was left out for its colour space, not lost.
  const auto grey = ToolLines("-Photoshop:ColorMode -IFD0:PhotometricInterpretation",
                              {dir.file("GrayScale and ColorDepth 8.psd"), dir.file("GrayScale and ColorDepth 8.tif")});
  EXPECT_EQ(grey.at(dir.file("GrayScale and ColorDepth 8.psd")), std::vector<std::string>{"[Photoshop] ColorMode=1"});
  EXPECT_EQ(grey.at(dir.file("GrayScale and ColorDepth 8.tif")),
            std::vector<std::string>{"[IFD0] PhotometricInterpretation=1"});
}

namespace {

// Files with pictures of their pixels: exiftool gives a JPEG and a PSD a Photoshop thumbnail
// (beside an IPTC caption), Pillow writes a TIFF with the PSD's resources, and a Kodak camera's
// photograph holds a FlashPix screen nail.
std::vector<std::string> PreviewFixtures(const vltest::TempDir& dir) {
  const std::string thumb = metatest::ToolMadeFile(dir, "thumb.jpg", "-size 16x12 xc:red", "");
  const std::string tags = "-PhotoshopThumbnail<=" + thumb + "\n-IPTC:Caption-Abstract=Harbour\n";
  const std::string psd = metatest::ToolMadeFile(dir, "thumb-source.psd", "-size 48x32 -depth 8 gradient:red-blue", tags);
  return {metatest::ToolMadeJpeg(dir, "thumb-source.jpg", tags), psd, PillowTiff(dir, "thumb-source.tif", PsdResources(psd)),
          vltest::DataPath("cameras/Kodak.jpg")};
}

const char* const kPreviewTags = "-Photoshop:PhotoshopThumbnail -FlashPix:ExtensionName";

}  // namespace

// The pictures go when the pixels change, whatever member changed them; metadata and settings
// leave them. A cropped photo never keeps a picture of what was cut away.
TEST_F(InteropPhotoshopResources, PicturesOfThePixelsGoWhenThePixelsChange) {
  for (const char* tool : {"exiftool", "convert", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  struct Edit {
    const char* name;
    std::function<void()> change;
    bool kept;
  };
  const Edit edits[] = {
      {"nothing", [] {}, true},
      {"metadata and settings",
       [&] {
         put(u"FFO_Caption", Variant::String(u"Changed"));
         put(u"DPI", Variant::Int32(150));
         put(u"JpegQuality", Variant::Int32(50));
       },
       true},
      {"Crop", [&] { Ok(u"Crop", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(6), Variant::Int32(6)}); }, false},
      {"Rotate", [&] { Ok(u"Rotate", {Variant::Float(30)}); }, false},
      {"Invert", [&] { Ok(u"Invert"); }, false},
      {"Resize", [&] { Ok(u"Resize", {Variant::Int32(24), Variant::Int32(16)}); }, false},
      {"a line drawn", [&] { Ok(u"Line", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(9), Variant::Int32(9)}); },
       false},
  };
  for (const std::string& source : PreviewFixtures(dir)) {
    SCOPED_TRACE(source);
    const std::vector<std::string> before = ToolLines(kPreviewTags, {source})[source];
    ASSERT_FALSE(before.empty());
    std::vector<std::string> written;
    std::map<std::string, bool> kept;
    for (const Edit& edit : edits) {
      SetUp();
      Read(source);
      edit.change();
      for (const char* ext : kFormats) {
        const std::string out = dir.file(std::filesystem::path(source).filename().string() + "." + edit.name + "." + ext);
        // The data member writes as WriteFile does.
        if (std::string(ext) == "jpg")
          vltest::WriteBytes(out, vltest::ArrayBytes(get(u"JPGData").value));
        else
          Write(out);
        written.push_back(out);
        kept[out] = edit.kept;
      }
    }
    const auto got = ToolLines(kPreviewTags, written);
    for (const std::string& out : written) {
      // FlashPix lives in JPEG segments alone; the Photoshop thumbnail in each format.
      const bool flashPix = before[0].rfind("[FlashPix]", 0) == 0;
      const bool carried = kept[out] && (!flashPix || out.ends_with(".jpg"));
      EXPECT_EQ(got.at(out), carried ? before : std::vector<std::string>{}) << out;
    }
  }
}

// A metadata rewrite gives a file the records of another, never that file's pictures (its
// Photoshop thumbnail, its XMP thumbnail): the file keeps its own, or has none.
TEST_F(InteropPhotoshopResources, ARewriteNeverTakesAnotherFilesPictures) {
  for (const char* tool : {"exiftool", "convert"}) REQUIRE_TOOL(tool);
  vltest::TempDir dir;
  const std::string red = metatest::ToolMadeFile(dir, "red.jpg", "-size 16x12 xc:red", "");
  const std::string blue = metatest::ToolMadeFile(dir, "blue.jpg", "-size 16x12 xc:blue", "");
  const auto pictures = [](const std::string& picture) {
    return "-PhotoshopThumbnail<=" + picture + "\n-XMP-xmp:ThumbnailFormat=JPEG\n-XMP-xmp:ThumbnailWidth=16\n"
           "-XMP-xmp:ThumbnailHeight=12\n-XMP-xmp:ThumbnailImage<=" + picture + "\n";
  };
  const std::string source = metatest::ToolMadeJpeg(
      dir, "source.jpg", pictures(red) + "-IPTC:Caption-Abstract=From source\n-XMP-dc:Title=From source\n");
  const char* const kinds[] = {"PhotoshopThumbnail", "XMP-xmp:ThumbnailImage"};
  std::map<std::string, std::string> sourcePictures;
  for (const char* kind : kinds) {
    sourcePictures[kind] = ToolBinary(kind, source);
    ASSERT_FALSE(sourcePictures[kind].empty()) << kind;
  }
  struct Road {
    const char* name;
    std::string targetTags;  // the target's own metadata
    bool fromImage;          // the records come with the image read (ReadFile), else ReadMetaData
    bool bin;                // OverwriteMetaDataBin, else OverwriteMetaData
  };
  const std::string ownPictures = pictures(blue);
  const Road roads[] = {
      {"ReadMetaData, OverwriteMetaData, a target without one", "", false, false},
      {"ReadMetaData, OverwriteMetaData, a target with its own", ownPictures, false, false},
      {"ReadMetaData, OverwriteMetaDataBin, a target with its own", ownPictures, false, true},
      {"ReadFile, OverwriteMetaData, a target with its own", ownPictures, true, false},
      {"ReadFile, OverwriteMetaData, a target without one", "", true, false},
      {"ReadFile, OverwriteMetaDataBin, a target without one", "", true, true},
  };
  int n = 0;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    SetUp();
    const std::string target = metatest::ToolMadeJpeg(dir, "target" + std::to_string(n++) + ".jpg", road.targetTags);
    std::map<std::string, std::string> own;
    for (const char* kind : kinds) own[kind] = ToolBinary(kind, target);
    Ok(road.fromImage ? u"ReadFile" : u"ReadMetaData", {Variant::String(W(source))});
    if (road.bin) {
      const vltest::CallResult r = call(u"OverwriteMetaDataBin", {Variant::Bytes(vltest::ReadBytes(target))});
      ASSERT_EQ(r.hr, com::S_OK) << U8(r.description);
      vltest::WriteBytes(target, vltest::ArrayBytes(r.value));
    } else {
      Ok(u"OverwriteMetaData", {Variant::String(W(target))});
    }
    for (const char* kind : kinds) {
      EXPECT_EQ(ToolBinary(kind, target), own[kind]) << kind;
      EXPECT_NE(own[kind], sourcePictures[kind]) << kind;
    }
    // The records did come over.
    EXPECT_EQ(ToolLines("-IPTC:Caption-Abstract -XMP-dc:Title", {target})[target],
              (std::vector<std::string>{"[IPTC] Caption-Abstract=From source", "[XMP-dc] Title=From source"}));
    EXPECT_EQ(metatest::ValidationWarnings(target), std::set<std::string>{});
  }
}

}  // namespace vl::server
