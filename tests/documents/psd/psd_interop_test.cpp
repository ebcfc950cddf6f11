// PSD files checked both ways with independent tools: we read ImageMagick's files with the pixels
// ImageMagick reads from them, ImageMagick reads ours as the bitmaps we wrote, and exiftool reads
// our resources and writes resources we read.
#include <gtest/gtest.h>

#include "documents/psd/psd_image.h"
#include "platform/core/strings.h"
#include "tests/documents/documents_testing.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// Pillow's pixels of a file: ImageMagick 6 refuses indexed PSD files, its own among them.
std::vector<uint8_t> PsdPillowRgb(const std::string& file) {
  // Pillow's convert('RGB').tobytes() writes three bytes per pixel, row after row, straight to
  // standard output, so the result compares directly with RgbOf.
  const auto r = vltest::Run("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                             "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" " +
                                 vltest::Quote(file),
                             false);
  // An empty output gives an empty vector, which then differs from any bitmap's bytes instead of
  // passing.
  return {r.output.begin(), r.output.end()};
}

// Loads the whole file into a memory stream before parsing it, so each case reads the file exactly
// as it is on disk at that moment.
TPSDImage ReadPsdFile(const std::string& file) {
  TPSDImage psd;
  TMemoryStream in(vltest::ReadBytes(file));
  psd.LoadFromStream(in);
  return psd;
}

// A swirl of colours, different in every pixel.
std::string PsdSource(const vltest::TempDir& dir) {
  const std::string src = dir.file("src.ppm");
  // A failed convert is only reported with EXPECT here; the path is returned anyway, and the
  // caller's own convert then fails its ASSERT.
  EXPECT_EQ(vltest::Run("convert -size 37x23 gradient:red-blue -swirl 90 -depth 8 " + vltest::Quote(src)).status, 0);
  return src;
}

}  // namespace

TEST(InteropPsd, WeReadImageMagicksFilesWithItsPixels) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string src = PsdSource(dir);
  struct Case {
    const char* options;
    uint16_t mode;
    // Passed to Differences as its allowance; only the two CMYK cases allow 1, the others must
    // match exactly.
    int tolerance;  // CMYK: ImageMagick rounds its own way
  } cases[] = {
      {"-compress none", 3, 0},
      {"-compress rle", 3, 0},
      {"-type grayscale -compress none", 1, 0},
      {"-type grayscale -compress rle", 1, 0},
      {"-colorspace cmyk -compress none", 4, 1},
      {"-colorspace cmyk -compress rle", 4, 1},
      {"-depth 16 -compress none", 3, 0},
  };
  for (const Case& c : cases) {
    // Every case writes to the same name, overwriting the previous case's file.
    const std::string file = dir.file("magick.psd");
    // "-depth 8" comes before the case's options, so the last case's "-depth 16" replaces it and
    // gives a 16-bit file.
    ASSERT_EQ(vltest::Run("convert " + vltest::Quote(src) + " -depth 8 " + c.options + " " + vltest::Quote(file)).status, 0);
    const TPSDImage psd = ReadPsdFile(file);
    EXPECT_EQ(psd.Mode, c.mode) << c.options;
    // WasCMYK must be set exactly when ImageMagick wrote mode 4.
    EXPECT_EQ(psd.WasCMYK, c.mode == 4) << c.options;
    EXPECT_EQ(vltest::Differences(vltest::RgbOf(psd.Bitmap()), vltest::MagickRgb(file), c.tolerance), 0u) << c.options;
  }
}

TEST(InteropPsd, ImageMagickAndPillowReadOurFilesAsWeWroteThem) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("/usr/bin/python3");
  vltest::TempDir dir;
  TBitmap colour(29, 11, pf24bit);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 29; ++x) colour.SetPixelColor(x, y, RGBColor(uint8_t(x * 9), uint8_t(y * 23), uint8_t((x ^ y) * 7)));
  TBitmap grey8 = colour;
  grey8.SetPixelFormat(pf8bit);
  std::vector<TRGBQuad> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back(RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  grey8.ReplacePalette(ramp);
  TBitmap grey4 = colour;
  grey4.SetPixelFormat(pf4bit);
  std::vector<TRGBQuad> ramp4;
  // The ramp runs downwards, so index 0 is white (15 * 17 = 255) and index 15 black: a grey
  // palette in falling order.
  for (int i = 15; i >= 0; --i) ramp4.push_back(RGBQuad(uint8_t(i * 17), uint8_t(i * 17), uint8_t(i * 17)));
  grey4.ReplacePalette(ramp4);
  TBitmap palette8 = colour;
  palette8.SetPixelFormat(pf8bit);
  TBitmap palette4 = colour;
  palette4.SetPixelFormat(pf4bit);
  TBitmap blackWhite = colour;
  blackWhite.SetPixelFormat(pf1bit);
  TBitmap whiteBlack = blackWhite;
  const TRGBQuad wb[2] = {RGBQuad(255, 255, 255), RGBQuad(0, 0, 0)};
  // The same pixels with the two entries swapped, so index 0 is white.
  whiteBlack.ReplacePalette(wb);
  TBitmap redBlue = blackWhite;
  const TRGBQuad rb[2] = {RGBQuad(200, 0, 0), RGBQuad(0, 0, 160)};
  // A two-colour table that is not black and white.
  redBlue.SetColorTable(rb);
  const std::pair<const char*, const TBitmap*> cases[] = {
      {"24 bits", &colour},        {"8-bit grey", &grey8},          {"4-bit grey", &grey4},
      {"8-bit palette", &palette8}, {"4-bit palette", &palette4},    {"black, white", &blackWhite},
      {"white, black", &whiteBlack}, {"1-bit red, blue", &redBlue},
  };
  for (const auto& [name, bitmap] : cases) {
    TPSDImage psd;
    psd.Assign(*bitmap);
    TMemoryStream out;
    psd.SaveToStream(out);
    const std::string file = dir.file("ours.psd");
    vltest::WriteBytes(file, out.Bytes());
    // Pillow reads bitmap mode as 1 = white, against the format (and ImageMagick); it checks
    // the indexed files.
    if (out.Bytes()[25] == 2) {
      EXPECT_EQ(PsdPillowRgb(file), vltest::RgbOf(*bitmap)) << name;
    } else {
      EXPECT_EQ(vltest::MagickRgb(file), vltest::RgbOf(*bitmap)) << name;
    }
  }
}

TEST(InteropPsd, ExiftoolReadsOurResourcesAndWritesOnesWeRead) {
  REQUIRE_TOOL("exiftool");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  TPSDImage psd;
  psd.Assign(TBitmap(3, 2, pf24bit));
  psd.XDPI = 300;
  psd.YDPI = 150;
  psd.FileInfo.HasFileInfo = true;
  psd.FileInfo.Headline = u"Ours in IPTC";
  psd.FileInfo.Keywords.Add(u"one");
  psd.FileInfo.Keywords.Add(u"two");
  psd.XMP.IPTCCity = u"Lyon";
  TMemoryStream out;
  psd.SaveToStream(out);
  const std::string file = dir.file("ours.psd");
  vltest::WriteBytes(file, out.Bytes());
  const auto tags = vltest::Run("exiftool -s -s -s -IPTC:Headline -IPTC:Keywords -XMP:City -Photoshop:XResolution "
                                "-Photoshop:YResolution -Photoshop:DisplayedUnitsX " + vltest::Quote(file), false);
  // With -s -s -s exiftool prints only the values, one tag per line in the order asked; the two
  // keywords come joined as "one, two".
  EXPECT_EQ(tags.output, "Ours in IPTC\none, two\nLyon\n300\n150\ninches\n");
  // grep counts the lines naming a warning, so "0" means exiftool's validation found none in our
  // file.
  EXPECT_EQ(vltest::Run("exiftool -validate -warning -a " + vltest::Quote(file) + " | grep -c Warning", false).output, "0\n");

  // exiftool's resources in ImageMagick's file.
  const std::string magick = dir.file("magick.psd");
  ASSERT_EQ(vltest::Run("convert -size 4x4 xc:gray " + vltest::Quote(magick)).status, 0);
  // -overwrite_original rewrites the file in place, leaving no backup copy beside it.
  ASSERT_EQ(vltest::Run("exiftool -q -overwrite_original -IPTC:ObjectName=Theirs -XMP-photoshop:Headline=Head "
                        "-Photoshop:XResolution=200 -Photoshop:YResolution=100 " + vltest::Quote(magick)).status, 0);
  const TPSDImage theirs = ReadPsdFile(magick);
  EXPECT_EQ(theirs.FileInfo.ObjectName, u"Theirs");
  // The IPTC headline is never set here; only the XMP one is, so FileInfo's value has to come from
  // XMP.
  EXPECT_EQ(theirs.FileInfo.Headline, u"Head");  // the XMP value, by XMPPriority
  EXPECT_EQ(theirs.XMP.IPTCHeadline, u"Head");
  EXPECT_EQ(theirs.XDPI, 200);
  EXPECT_EQ(theirs.YDPI, 100);
  uint32_t w = 0, h = 0;
  int32_t x = 0, y = 0;
  TMemoryStream in(vltest::ReadBytes(magick));
  // GetPSDInfo must report the same size and resolutions as the full load above: 4 x 4 pixels, 200
  // and 100.
  GetPSDInfo(w, h, x, y, in);
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(h, 4u);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
}
