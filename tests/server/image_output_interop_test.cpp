// ImageMagick, Pillow and coreutils read what the output roads write, and an empty image is no
// file to them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/strings.h"
#include "server/messages.h"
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

// Whether ImageMagick and Pillow both take a BMP file, each as an image of `width` x `height`.
void BothRead(const std::string& file, bool takes, const std::string& size = "") {
  const auto magick = vltest::Run("identify -format '%w %h' " + vltest::Quote(file));
  EXPECT_EQ(magick.status == 0, takes) << magick.output;
  const auto pillow = vltest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                  "im.load(); print(im.width, im.height, end='')\" " +
                                  vltest::Quote(file));
  EXPECT_EQ(pillow.status == 0, takes) << pillow.output;
  if (takes) {
    EXPECT_EQ(magick.output, size);
    EXPECT_EQ(pillow.output, size);
  }
}

TEST_F(InteropImageOutput, AnEmptyImageIsNoBmpFile) {
  // The 54 bytes of a 0 x 0 bitmap are refused by ImageMagick and Pillow, so the BMP encoder
  // refuses to make them, on every road, as the other encoders refuse an empty image.
  REQUIRE_TOOL("identify");
  REQUIRE_TOOL("/usr/bin/python3");
  vltest::TempDir dir;
  TMemoryStream empty;
  TBitmap().SaveToStream(empty);
  ASSERT_EQ(empty.Size(), 54);
  vltest::WriteBytes(dir.file("empty.bmp"), empty.Bytes());
  BothRead(dir.file("empty.bmp"), false);
  const std::u16string message = msg::kBmpEmpty;
  EXPECT_EQ(get(u"BMPData").description, message);
  EXPECT_EQ(get(u"NewFileSize", {Variant::String(u"bmp")}).description, message);
  EXPECT_EQ(call(u"Base64Out", {Variant::String(u"BMP")}).description, message);
  // The object goes on: a 1 x 1 image is a file both read.
  ASSERT_EQ(call(u"NewImage", {Variant::Int32(1), Variant::Int32(1), Variant::String(u"336699")}).hr, com::S_OK);
  vltest::WriteBytes(dir.file("one.bmp"), vltest::ArrayBytes(get(u"BMPData").value));
  BothRead(dir.file("one.bmp"), true, "1 1");
}

}  // namespace
}  // namespace vl::server
