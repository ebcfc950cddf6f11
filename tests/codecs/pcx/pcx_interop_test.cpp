// ImageMagick reads the PCX and WBMP files we write as the images we wrote (AE 0 against the same
// image as a BMP), and we read the files ImageMagick writes as it reads them.
#include <gtest/gtest.h>

#include <algorithm>

#include "codecs/pcx/pcx_image.h"
#include "codecs/wbmp/wbmp_image.h"
#include "imageprocs/bmpimage.h"
#include "platform/core/strings.h"
#include "tests/support/testing.h"

namespace vl {
namespace {

TBitmap Sample(TPixelFormat format) {
  TBitmap b(23, 9, pf24bit);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 23; ++x) b.SetPixelColor(x, y, RGBColor(uint8_t(x * 11), uint8_t(y * 29), uint8_t((x + y) * 9)));
  b.SetPixelFormat(format);
  return b;
}

void SaveBmp(const TBitmap& b, const std::string& file) {
  TBMPImage bmp;
  bmp.TBitmap::Assign(b);
  TMemoryStream out;
  bmp.SaveToStream(out);
  vltest::WriteBytes(file, out.Bytes());
}

std::string AbsoluteError(const std::string& a, const std::string& b) {
  return vltest::Run("compare -metric AE " + vltest::Quote(a) + " " + vltest::Quote(b) + " null: 2>&1").output;
}

std::vector<uint8_t> MagickRgb(const std::string& file) {
  const auto r = vltest::Run("convert " + vltest::Quote(file) + " -depth 8 rgb:-", false);
  return {r.output.begin(), r.output.end()};
}

std::vector<uint8_t> OurRgb(const TBitmap& b) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.PixelColor(x, y);
      rgb.insert(rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
  return rgb;
}

TEST(InteropPcx, ImageMagickReadsOurFilesAtEveryDepthAndWeReadItsFiles) {
  REQUIRE_TOOL("compare");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit}) {
    const TBitmap source = Sample(format);
    TPCXImage pcx;
    pcx.Assign(source);
    TMemoryStream out;
    pcx.SaveToStream(out);
    vltest::WriteBytes(dir.file("ours.pcx"), out.Bytes());
    SaveBmp(source, dir.file("source.bmp"));
    // ImageMagick reads every 1-bit one-plane PCX as 1 = black, whatever its colour map says;
    // the file holds 1 = white, as its colour map (black, white) says and GraphicsMagick reads.
    const bool oneBit = format == pf1bit;
    std::string read = dir.file("ours.pcx");
    if (oneBit) {
      read = dir.file("negated.bmp");
      ASSERT_EQ(vltest::Run("convert " + vltest::Quote(dir.file("ours.pcx")) + " -negate " + vltest::Quote(read)).status, 0);
    }
    EXPECT_EQ(AbsoluteError(dir.file("source.bmp"), read), "0") << BitsPerPixel(format);
    if (oneBit && vltest::HaveTool("gm")) {
      const auto gm = vltest::Run("gm convert " + vltest::Quote(dir.file("ours.pcx")) + " -depth 8 rgb:-", false);
      EXPECT_EQ(std::vector<uint8_t>(gm.output.begin(), gm.output.end()), OurRgb(source));
    }
  }
  // ImageMagick's own PCX files: true colour, a palette, and black and white.
  SaveBmp(Sample(pf24bit), dir.file("source.bmp"));
  for (const std::string options : {"", "-colors 200", "-monochrome"}) {
    const std::string file = dir.file("magick.pcx");
    ASSERT_EQ(vltest::Run("convert " + vltest::Quote(dir.file("source.bmp")) + " " + options + " " + vltest::Quote(file)).status, 0);
    TPCXImage pcx;
    TMemoryStream in(vltest::ReadBytes(file));
    pcx.LoadFromStream(in);
    EXPECT_EQ(OurRgb(pcx.Bitmap()), MagickRgb(file)) << options;
  }
}

TEST(InteropPcx, PillowsOneBitFilesReadAsPillowAndGraphicsMagickShowThem) {
  // Pillow writes a 1-bit PCX with a colour map of zeros; Pillow and GraphicsMagick show it black
  // and white, bit 1 white (ImageMagick 6 shows every 1-bit PCX negated, as above).
  REQUIRE_TOOL("/usr/bin/python3");
  REQUIRE_TOOL("gm");
  vltest::TempDir dir;
  const std::string file = dir.file("pillow.pcx");
  const auto made = vltest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                "im = Image.new('1', (13, 5)); "
                                "im.putdata([((x * y + x) % 3 == 0) for y in range(5) for x in range(13)]); "
                                "im.save(sys.argv[1])\" " +
                                vltest::Quote(file));
  ASSERT_EQ(made.status, 0) << made.output;
  const std::vector<uint8_t> bytes = vltest::ReadBytes(file);
  ASSERT_EQ(bytes.size() > 64u && bytes[3] == 1 && bytes[65] == 1, true);
  ASSERT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 22), std::vector<uint8_t>(6, 0));
  TPCXImage pcx;
  TMemoryStream in(bytes);
  pcx.LoadFromStream(in);
  const std::vector<uint8_t> ours = OurRgb(pcx.Bitmap());
  const auto pillow = vltest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                  "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" " +
                                      vltest::Quote(file),
                                  false);
  EXPECT_EQ(ours, std::vector<uint8_t>(pillow.output.begin(), pillow.output.end()));
  const auto gm = vltest::Run("gm convert " + vltest::Quote(file) + " -depth 8 rgb:-", false);
  EXPECT_EQ(ours, std::vector<uint8_t>(gm.output.begin(), gm.output.end()));
  // Not all one colour.
  EXPECT_NE(std::count(ours.begin(), ours.end(), 0), 0);
  EXPECT_NE(std::count(ours.begin(), ours.end(), 255), 0);
}

TEST(InteropWbmp, ImageMagickReadsOurFilesAndWeReadItsFiles) {
  REQUIRE_TOOL("compare");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  for (const TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit}) {
    TWBMPImage wbmp;
    wbmp.Assign(Sample(format));
    TMemoryStream out;
    wbmp.SaveToStream(out);
    vltest::WriteBytes(dir.file("ours.wbmp"), out.Bytes());
    // The black-and-white image the codec holds, as a BMP.
    SaveBmp(wbmp.Bitmap(), dir.file("bw.bmp"));
    EXPECT_EQ(AbsoluteError(dir.file("bw.bmp"), dir.file("ours.wbmp")), "0") << BitsPerPixel(format);
  }
  SaveBmp(Sample(pf24bit), dir.file("source.bmp"));
  const std::string file = dir.file("magick.wbmp");
  ASSERT_EQ(vltest::Run("convert " + vltest::Quote(dir.file("source.bmp")) + " -threshold 50% " + vltest::Quote(file)).status, 0);
  TWBMPImage wbmp;
  TMemoryStream in(vltest::ReadBytes(file));
  wbmp.LoadFromStream(in);
  EXPECT_EQ(OurRgb(wbmp.Bitmap()), MagickRgb(file));
}

}  // namespace
}  // namespace vl
