// ImageMagick and coreutils read what the output roads write.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using InteropImageOutput = vltest::ManageFixture;

TEST_F(InteropImageOutput, ImageMagickReadsTheFileAndTheBase64Text) {
  REQUIRE_TOOL("identify");
  REQUIRE_TOOL("base64");
  vltest::TempDir dir;
  for (const TPixelFormat format : {pf24bit, pf8bit, pf1bit}) {
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(7, 5, format))}).hr, com::S_OK);
    m().FDPI = 300;
    const std::string file = dir.file("out.bmp");
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(file))}).hr, com::S_OK);
    const std::string text = U8(vltest::Text(call(u"Base64Out", {Variant::String(u"bmp")}).value));
    vltest::WriteBytes(dir.file("out.b64"), {text.begin(), text.end()});
    ASSERT_EQ(vltest::Run("base64 -di " + vltest::Quote(dir.file("out.b64")) + " > " + vltest::Quote(dir.file("b64.bmp"))).status, 0);

    // Both show the picture; the file carries the resolution, 300 DPI = 118.11 dots a centimetre.
    const TColor p12 = m().bmpMemory->PixelColor(1, 2), p64 = m().bmpMemory->PixelColor(6, 4);
    const std::string pixels = FormatA("srgb(%d,%d,%d) srgb(%d,%d,%d)", GetRValue(p12), GetGValue(p12), GetBValue(p12),
                                       GetRValue(p64), GetGValue(p64), GetBValue(p64));
    for (const std::string& path : {file, dir.file("b64.bmp")}) {
      const auto r = vltest::Run("identify -format '%w %h %[pixel:p{1,2}] %[pixel:p{6,4}]' " + vltest::Quote(path));
      EXPECT_EQ(r.output, "7 5 " + pixels) << BitsPerPixel(format);
    }
    const auto res = vltest::Run("identify -format '%x %U' " + vltest::Quote(file));
    EXPECT_NEAR(std::atof(res.output.c_str()), 118.11, 0.01) << res.output;
    EXPECT_NE(res.output.find("PixelsPerCentimeter"), std::string::npos) << res.output;
  }
}

}  // namespace
}  // namespace vl::server
