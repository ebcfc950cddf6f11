// Pages of other software's TIFF files copied by DeleteTIF and InsertTIF: ImageMagick reads every
// kept page with the same pixels as in the source (compare -metric AE), libtiff's tiffinfo lists
// the same tags (offsets aside) and decodes every strip, exiftool lists the same metadata.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/codecs/jpeg/jpeg_fixture.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {

// Every tool these tests drive, checked before each.
struct InteropTiffPages : vltest::ManageFixture {
  void SetUp() override {
    ManageFixture::SetUp();
    for (const char* tool : {"tiffcp", "tiffinfo", "convert", "compare", "exiftool", "/usr/bin/python3"}) REQUIRE_TOOL(tool);
  }
};

namespace {

using com::Variant;
using vltest::Quote;

std::string RunOk(const std::string& command) {
  const auto r = vltest::Run(command);
  EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
  return r.output;
}

// Pages of every kind that a copy used to damage, each made by another program: Group 3 2-D and
// JPEG (tiffcp), RGB in planes of several strips each (tiffcp), 32-bit floating point (ImageMagick),
// RGBA with its ExtraSamples (Pillow), and a plain RGB page to delete. Returns their files in order.
std::vector<std::string> MakePages(vltest::TempDir& dir) {
  const std::string rgb = dir.file("rgb.tif"), bw = dir.file("bw.tif");
  RunOk("convert -size 97x61 -seed 7 plasma: -depth 8 " + Quote(rgb));
  RunOk("convert -size 200x150 xc:white -fill black -draw 'circle 80,70 80,120' -draw 'rectangle 5,5 60,20' "
        "-monochrome -alpha off -depth 1 " + Quote(bw));
  const std::vector<std::pair<std::string, std::string>> made = {
      {"g3.tif", "tiffcp -c g3:2d " + Quote(bw)},
      {"jpeg.tif", "tiffcp -c jpeg -r 16 " + Quote(rgb)},
      {"planar.tif", "tiffcp -p separate -r 4 " + Quote(rgb)},
      {"float.tif", "convert " + Quote(rgb) + " -define quantum:format=floating-point -depth 32"},
  };
  std::vector<std::string> pages = {rgb};
  for (const auto& [name, command] : made) {
    pages.push_back(dir.file(name));
    // ImageMagick writes the floating-point page but reports the predictor it cannot set, so
    // the page is checked by what libtiff reads instead.
    vltest::Run(command + " " + Quote(pages.back()));
    EXPECT_EQ(vltest::Run("tiffinfo " + Quote(pages.back())).status, 0) << name;
  }
  EXPECT_NE(RunOk("tiffinfo " + Quote(pages[4])).find("IEEE floating point"), std::string::npos);
  pages.push_back(dir.file("rgba.tif"));
  RunOk("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + rgb + "').convert('RGBA'); "
        "im.putalpha(Image.linear_gradient('L').resize(im.size)); im.save('" + pages.back() + "')\"");
  return pages;
}

// tiffinfo's listing of each directory, without the lines that name offsets or the directory's
// number.
std::vector<std::string> TagListings(const std::string& path) {
  std::vector<std::string> dirs;
  std::istringstream in(RunOk("tiffinfo " + Quote(path)));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("=== TIFF directory", 0) == 0) {
      dirs.emplace_back();
      continue;
    }
    std::string lower = line;
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    if (!dirs.empty() && lower.find("offset") == std::string::npos) dirs.back() += line + "\n";
  }
  return dirs;
}

std::string PixelDifference(const std::string& a, int pageA, const std::string& b, int pageB) {
  return vltest::Run("compare -metric AE " + Quote(a + "[" + std::to_string(pageA) + "]") + " " +
                         Quote(b + "[" + std::to_string(pageB) + "]") + " null: 2>&1",
                     false)
      .output;
}

// Every page of `copy` against page `from[i]` of `source`: the same pixels and the same tags.
void ExpectSamePages(const std::string& copy, const std::string& source, const std::vector<int>& from) {
  const auto copied = TagListings(copy), original = TagListings(source);
  ASSERT_EQ(copied.size(), from.size());
  for (size_t i = 0; i < from.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "page " << i << " of the copy");
    if (from[size_t(i)] < 0) continue;
    EXPECT_EQ(copied[i], original[size_t(from[i])]);
    EXPECT_EQ(PixelDifference(copy, int(i), source, from[i]), "0");
  }
  const std::string decoded = vltest::Run("tiffinfo -D " + Quote(copy) + " 2>&1 >/dev/null", false).output;
  EXPECT_EQ(decoded.find("rror"), std::string::npos) << decoded;
}

}  // namespace

TEST_F(InteropTiffPages, DeleteTIFKeepsEveryTagAndStripOfTheOtherPages) {
  vltest::TempDir dir;
  const auto pages = MakePages(dir);
  std::string list;
  for (const auto& p : pages) list += Quote(p) + " ";
  // The same pages little-endian and, with tiffcp -B, big-endian (the float samples then stand
  // most significant byte first).
  for (const char* order : {"", "-B "}) {
    SCOPED_TRACE(order);
    const std::string source = dir.file("multi.tif"), kept = dir.file("kept.tif");
    RunOk(std::string("tiffcp ") + order + list + Quote(source));
    const auto before = vltest::ReadBytes(source);
    ASSERT_EQ(call(u"DeleteTIF", {Variant::String(W(source)), Variant::String(W(kept)), Variant::Int32(1), Variant::Int32(1)}).hr,
              com::S_OK);
    EXPECT_EQ(vltest::ReadBytes(source), before);
    const auto copy = vltest::ReadBytes(kept);
    ASSERT_GE(copy.size(), 2u);
    EXPECT_EQ(copy[0], *order ? 'M' : 'I');  // written in the source's byte order
    ExpectSamePages(kept, source, {1, 2, 3, 4, 5});
  }
}

TEST_F(InteropTiffPages, InsertTIFIntoABigEndianFile) {
  vltest::TempDir dir;
  const auto pages = MakePages(dir);
  const std::string source = dir.file("be.tif"), out = dir.file("out.tif"), png = dir.file("new.png");
  RunOk("tiffcp -B " + Quote(pages[1]) + " " + Quote(pages[4]) + " " + Quote(pages[2]) + " " + Quote(source));
  RunOk("convert -size 31x17 -seed 3 plasma: -depth 8 " + Quote(png));
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(png))}).hr, com::S_OK);
  ASSERT_EQ(call(u"InsertTIF", {Variant::String(W(source)), Variant::String(W(out)), Variant::Int32(2)}).hr, com::S_OK);
  const auto before = vltest::ReadBytes(source), after = vltest::ReadBytes(out);
  ASSERT_GT(after.size(), before.size());
  // The old pages' bytes stay where they were; only the pointer to the second page changed.
  EXPECT_EQ(after[0], 'M');
  ExpectSamePages(out, source, {0, -1, 1, 2});
  EXPECT_EQ(PixelDifference(out, 1, png, 0), "0");
}

TEST_F(InteropTiffPages, CopiedPagesKeepTheirMetadata) {
  vltest::TempDir dir;
  const std::string rgb = dir.file("rgb.tif"), bw = dir.file("bw.tif"), source = dir.file("two.tif"),
                    kept = dir.file("kept.tif"), icc = dir.file("p.icc");
  RunOk("convert -size 40x30 -seed 5 plasma: -depth 8 " + Quote(rgb));
  RunOk("convert -size 40x30 xc:white -monochrome " + Quote(bw));
  RunOk("tiffcp " + Quote(rgb) + " " + Quote(bw) + " " + Quote(source));
  // EXIF with a maker note whose offsets count from the file's start, GPS and Interop
  // directories, XMP, IPTC and an ICC profile on the first page, by exiftool.
  vltest::WriteBytes(icc, jpegtest::IccProfile(500));
  RunOk("exiftool -q -overwrite_original -tagsfromfile " + Quote(vltest::DataPath("tiff/olympus-makernote.jpg")) +
        " -exif:all -makernotes -GPSLatitude=59.9 -GPSLatitudeRef=N -InteropIndex=R98 -XMP-dc:Title=Fjord "
        "-IPTC:Headline=Harbour -Artist=Ann '-ICC_Profile<=" + icc + "' " + Quote(source));
  auto listing = [](const std::string& path) {
    // Offsets and the file's own properties aside; the second page is not in the copy.
    return vltest::Run("exiftool -a -G1 -s -u " + Quote(path) +
                           " | grep -a -v -e '^\\[IFD1\\]' -e '^\\[System\\]' -e '^\\[File\\]' -e '^\\[ExifTool\\]' "
                           "-e StripOffsets -e ExifOffset -e GPSInfo -e InteropOffset",
                       false)
        .output;
  };
  const std::string before = listing(source);
  ASSERT_NE(before.find("[Olympus]"), std::string::npos) << before;
  for (const char* group : {"[InteropIFD]", "[GPS]", "[XMP-dc]", "[IPTC]", "[ICC_Profile]", "[ExifIFD]"})
    ASSERT_NE(before.find(group), std::string::npos) << group << "\n" << before;
  ASSERT_EQ(call(u"DeleteTIF", {Variant::String(W(source)), Variant::String(W(kept)), Variant::Int32(2), Variant::Int32(1)}).hr,
            com::S_OK);
  EXPECT_EQ(listing(kept), before);
}

}  // namespace vl::server
