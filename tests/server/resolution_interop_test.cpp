// Images of different horizontal and vertical resolutions, made by ImageMagick and exiftool (fax
// pages at 204 x 196 and 204 x 98 dpi, a JPEG whose JFIF density is 1 x 2 dots a centimetre, one
// whose EXIF says 300 x 150 dpi), written by WriteFile in every format that holds two resolutions:
// each independent reader finds the pair read, until the script sets DPI.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/metadata_interop_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropResolution = vltest::ManageFixture;

std::string Tool(const std::string& command, const std::string& file) {
  return vltest::Run(command + " " + vltest::Quote(file), false).output;
}

// The line of a tool's output that begins with `label`, without its line break; the whole output
// when there is none.
std::string LineOf(const std::string& output, const std::string& label) {
  const size_t at = output.find(label);
  return at == std::string::npos ? output : output.substr(at, output.find('\n', at) - at);
}

// Pixels per metre for dots per inch, as BMP and PNG store them: dpi / 0.0254, rounded.
std::string PerMetre(int dpi) { return std::to_string(std::lround(dpi / 0.0254)); }

// What an independent reader finds of a written file of width x height pixels at xdpi x ydpi,
// and what it should find.
struct Reader {
  const char* ext;
  std::function<std::string(const std::string& file)> read;
  std::function<std::string(int xdpi, int ydpi, int width, int height)> expected;
};

const Reader kReaders[] = {
    {"tif", [](const std::string& f) { return LineOf(Tool("tiffinfo", f), "Resolution:"); },
     [](int x, int y, int, int) { return "Resolution: " + std::to_string(x) + ", " + std::to_string(y) + " pixels/inch"; }},
    {"jpg", [](const std::string& f) { return Tool("exiftool -n -s3 -JFIF:XResolution -JFIF:YResolution -JFIF:ResolutionUnit", f); },
     [](int x, int y, int, int) { return std::to_string(x) + "\n" + std::to_string(y) + "\n1\n"; }},
    {"psd", [](const std::string& f) { return Tool("exiftool -n -s3 -Photoshop:XResolution -Photoshop:YResolution", f); },
     [](int x, int y, int, int) { return std::to_string(x) + "\n" + std::to_string(y) + "\n"; }},
    {"bmp", [](const std::string& f) { return Tool("exiftool -n -s3 -File:PixelsPerMeterX -File:PixelsPerMeterY", f); },
     [](int x, int y, int, int) { return PerMetre(x) + "\n" + PerMetre(y) + "\n"; }},
    {"png", [](const std::string& f) { return Tool("exiftool -n -s3 -PNG:PixelsPerUnitX -PNG:PixelsPerUnitY", f); },
     [](int x, int y, int, int) { return PerMetre(x) + "\n" + PerMetre(y) + "\n"; }},
    {"pcx", [](const std::string& f) { return Tool("identify -format '%x %y'", f); },
     [](int x, int y, int, int) { return std::to_string(x) + " " + std::to_string(y); }},
    // The page is as large as the image at its resolution in pixels per metre: 72 points an inch,
    // rounded.
    {"pdf",
     [](const std::string& f) {
       std::string size = LineOf(Tool("pdfinfo", f), "Page size:");
       size.erase(std::unique(size.begin(), size.end(), [](char a, char b) { return a == ' ' && b == ' '; }), size.end());
       return size;
     },
     [](int x, int y, int w, int h) {
       const auto points = [](int pixels, int dpi) { return std::lround(pixels * 72 / (std::stod(PerMetre(dpi)) * 0.0254)); };
       return "Page size: " + std::to_string(points(w, x)) + " x " + std::to_string(points(h, y)) + " pts";
     }},
};

struct Source {
  const char* name;
  std::string convert;  // ImageMagick's arguments before the file name
  int width, height, xdpi, ydpi;
};

TEST_F(InteropResolution, EveryFormatIsWrittenWithBothResolutionsRead) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("identify");
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("tiffinfo");
  REQUIRE_TOOL("pdfinfo");
  vltest::TempDir dir;
  // 1 and 2 dots a centimetre are 2.54 and 5.08 dots an inch: 3 and 5 whole ones.
  const Source sources[] = {
      {"fine-fax.tif", "-size 1728x400 xc:white -monochrome -units PixelsPerInch -density 204x196 -compress Group4",
       1728, 400, 204, 196},
      {"standard-fax.tif", "-size 1728x200 xc:white -monochrome -units PixelsPerInch -density 204x98 -compress Fax",
       1728, 200, 204, 98},
      {"centimetres.jpg", "-size 40x30 xc:'#336699' -units PixelsPerCentimeter -density 1x2", 40, 30, 3, 5},
  };
  for (const Source& s : sources) {
    const std::string in = dir.file(s.name);
    ASSERT_EQ(vltest::Run("convert " + s.convert + " " + vltest::Quote(in)).status, 0) << s.name;
    for (const Reader& r : kReaders) {
      SCOPED_TRACE(std::string(s.name) + " written as " + r.ext);
      ASSERT_EQ(call(u"ReadFile", {Variant::String(W(in))}).hr, com::S_OK);
      ASSERT_EQ(vltest::Text(get(u"DPI").value), W(std::to_string(s.xdpi)));
      ASSERT_EQ(vltest::Text(get(u"YDPI").value), W(std::to_string(s.ydpi)));
      const std::string out = dir.file(std::string("out.") + r.ext);
      const vltest::CallResult written = call(u"WriteFile", {Variant::String(W(out))});
      ASSERT_EQ(written.hr, com::S_OK) << U8(written.description);
      EXPECT_EQ(r.read(out), r.expected(s.xdpi, s.ydpi, s.width, s.height));

      // A script that sets DPI, to the horizontal resolution read too, gives it to both axes.
      put(u"DPI", Variant::Int32(s.xdpi));
      ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
      EXPECT_EQ(r.read(out), r.expected(s.xdpi, s.xdpi, s.width, s.height)) << "after DPI is set";
      EXPECT_EQ(vltest::Text(get(u"YDPI").value), W(std::to_string(s.ydpi)));
    }
  }
}

// A JPEG whose JFIF and EXIF both say 300 x 150 dpi: both come back so, in each JPEG class.
TEST_F(InteropResolution, JpegKeepsBothResolutionsInJfifAndExif) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  const std::string in = metatest::ToolMadeFile(dir, "in.jpg", "-size 48x32 gradient:navy-orange -units PixelsPerInch -density 300x150",
                                                "-EXIF:XResolution=300\n-EXIF:YResolution=150\n-EXIF:ResolutionUnit=inches\n");
  const std::string resolutions =
      "-n -s3 -JFIF:XResolution -JFIF:YResolution -IFD0:XResolution -IFD0:YResolution -IFD0:ResolutionUnit";
  ASSERT_EQ(Tool("exiftool " + resolutions, in), "300\n150\n300\n150\n2\n");
  ASSERT_EQ(call(u"ReadFile", {Variant::String(W(in))}).hr, com::S_OK);
  const std::string out = dir.file("out.jpg");
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
  EXPECT_EQ(Tool("exiftool " + resolutions, out), "300\n150\n300\n150\n2\n");
}

}  // namespace
}  // namespace vl::server
