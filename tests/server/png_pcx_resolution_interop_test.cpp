// PNG and PCX files of different horizontal and vertical resolutions, made by ImageMagick, come
// back out of the object with both, as exiftool, pngcheck, ImageMagick and Pillow read them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropPngPcxResolution = vltest::ManageFixture;

// What exiftool reads of a PNG's pHYs: pixels per metre across and down, and the unit (1: metre).
std::string PngPixelsPerMetre(const std::string& file) {
  const auto exif = vltest::Run("exiftool -n -s3 -PixelsPerUnitX -PixelsPerUnitY -PixelUnits " + vltest::Quote(file));
  return exif.output;
}

std::string PcxDpiByPillow(const std::string& file) {
  return vltest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                     "print(Image.open(sys.argv[1]).info.get('dpi'))\" " +
                     vltest::Quote(file))
      .output;
}

TEST_F(InteropPngPcxResolution, BothResolutionsAreWrittenBackUntilTheScriptSetsDpi) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("identify");
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("pngcheck");
  REQUIRE_TOOL("/usr/bin/python3");
  vltest::TempDir dir;
  for (const std::string ext : {"png", "pcx"}) {
    const std::string in = dir.file("in." + ext);
    ASSERT_EQ(vltest::Run("convert -size 6x4 xc:'#c04020' -units PixelsPerInch -density 300x150 " + vltest::Quote(in))
                  .status,
              0);
    ASSERT_EQ(call(u"ReadFile", {Variant::String(W(in))}).hr, com::S_OK) << ext;
    EXPECT_EQ(vltest::Text(get(u"DPI").value), u"300") << ext;
    EXPECT_EQ(vltest::Text(get(u"YDPI").value), u"150") << ext;

    // Written to a file and as the format's byte array.
    const std::string out = dir.file("out." + ext), data = dir.file("data." + ext);
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
    const vltest::CallResult bytes = get(ext == "png" ? u"PNGData" : u"PCXData");
    ASSERT_EQ(bytes.hr, com::S_OK);
    vltest::WriteBytes(data, vltest::ArrayBytes(bytes.value));
    for (const std::string& file : {out, data}) {
      if (ext == "png") {
        // 300 and 150 dots an inch: round(300 x 39.37007874) = 11811, round(150 x 39.37...) = 5906.
        EXPECT_EQ(PngPixelsPerMetre(file), "11811\n5906\n1\n") << file;
        EXPECT_NE(vltest::Run("pngcheck -v " + vltest::Quote(file)).output.find("11811x5906 pixels/meter"),
                  std::string::npos)
            << file;
      } else {
        EXPECT_EQ(vltest::Run("identify -format '%x %y' " + vltest::Quote(file)).output, "300 150") << file;
        EXPECT_EQ(PcxDpiByPillow(file), "(300, 150)\n") << file;
      }
    }

    // A script that sets DPI gives the one resolution for both axes.
    put(u"DPI", Variant::Int32(200));
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(out))}).hr, com::S_OK);
    if (ext == "png")
      EXPECT_EQ(PngPixelsPerMetre(out), "7874\n7874\n1\n");  // round(200 x 39.37007874)
    else
      EXPECT_EQ(vltest::Run("identify -format '%x %y' " + vltest::Quote(out)).output, "200 200");
    EXPECT_EQ(vltest::Text(get(u"YDPI").value), u"150") << ext;
  }
}

}  // namespace
}  // namespace vl::server
