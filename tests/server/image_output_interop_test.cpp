// ImageMagick, Pillow and coreutils read what the output roads write, and an empty image is no
// file to them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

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


// A noisy image written to files of up to a few megabytes: the encoders hand the file to the temporary
// file in pieces and fill some fields in last (a TIFF's strip length and the offsets of what
// follows its strip, past the writer's buffer), so ImageMagick must read back every pixel as the
// object holds it, and the byte array of the same format must hold the same file.
TEST_F(InteropImageOutput, FilesWrittenInPiecesShowEveryPixel) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  std::mt19937 rng(43);
  const int width = 900, height = 700;
  const struct {
    const char* ext;
    TPixelFormat format;
    TOleEnum compression;
  } cases[] = {{"bmp", pf24bit, 0}, {"pcx", pf24bit, 0}, {"psd", pf24bit, 0}, {"tif", pf24bit, 0},
               {"tif", pf24bit, 1}, {"tif", pf1bit, 2},  {"png", pf24bit, 0}, {"gif", pf8bit, 0},
               {"pcx", pf8bit, 0},  {"bmp", pf4bit, 0},  {"wbmp", pf1bit, 0}, {"tif", pf8bit, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(BitsPerPixel(c.format)) + " " +
                 std::to_string(c.compression));
    TBitmap image(width, height, c.format);
    for (int y = 0; y < height; ++y) {
      uint8_t* row = image.ScanLine(y);
      for (size_t i = 0; i < image.RowPixelBytes(); ++i) row[i] = uint8_t(rng());
    }
    m().bmpMemory.Replace(TBitmap(image));
    m().FCompressionType = c.compression;
    // A TIFF's resolutions follow its strip: their offsets are filled in once it is written.
    m().FDPI = 150;
    const std::string file = dir.file(std::string("out.") + c.ext);
    ASSERT_EQ(call(u"WriteFile", {Variant::String(W(file))}).hr, com::S_OK);
    // Many of the writers' pieces (a black-and-white file holds fewer, and is read all the same);
    // the 24-bit TIFFs pass the layout's buffer of 1 MB.
    if (c.format != pf1bit) {
      ASSERT_GT(vltest::ReadBytes(file).size(), size_t(1) << 18);
    }
    if (std::string(c.ext) == "tif" && c.format == pf24bit) {
      ASSERT_GT(vltest::ReadBytes(file).size(), size_t(1) << 20);
    }

    const auto r = vltest::Run("convert " + vltest::Quote(file) + "[0] -depth 8 rgb:-", false);
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 300);
    ASSERT_EQ(r.output.size(), size_t(3 * width * height));
    size_t wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        TColor expected = image.PixelColor(x, y);
        // WBMP holds black and white: white where the colour's components add up to 384 or more.
        if (std::string(c.ext) == "wbmp")
          expected = GetRValue(expected) + GetGValue(expected) + GetBValue(expected) >= 384 ? clWhite : clBlack;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(r.output.data()) + 3 * (size_t(y) * width + x);
        if (RGBColor(p[0], p[1], p[2]) != expected) ++wrong;
      }
    EXPECT_EQ(wrong, 0u);

    static const std::map<std::string, const char16_t*> kMembers = {
        {"bmp", u"BMPData"}, {"pcx", u"PCXData"}, {"psd", u"PSDData"}, {"tif", u"TIFData"},
        {"png", u"PNGData"}, {"gif", u"GifData"}, {"wbmp", u"WbmpData"}};
    EXPECT_EQ(vltest::ArrayBytes(get(kMembers.at(c.ext)).value), vltest::ReadBytes(file));
  }
}

}  // namespace
}  // namespace vl::server
