// Writing the general-purpose bitmap: the format of a file's extension, bytes and sizes, the
// alpha step, the packed device-independent bitmap and row access. ImageMagick, tiffinfo and
// exiftool read what is written.
#include <gtest/gtest.h>

#include "bitmapfiles/nv_bitmap_file.h"
#include "bitmapfiles/nv_file_messages.h"
#include "tests/bitmapfiles/nv_file_testing.h"

namespace vl {
namespace {

using vltest::RaisedBy;

// A 24-bit image with an alpha channel: the left column opaque, the right one fully clear.
void WithAlpha(TnvBitmapFile& b) {
  vltest::FillPicture(b, 2, 1);
  b.SetPixelColor(0, 0, 0x0000FF);
  b.SetPixelColor(1, 0, 0x00FF00);
  vltest::ClearRightPixel(b);
  b.SetBackgroundColor(0xFFFFFF);
}

TEST(NvFileOutput, AnExtensionOfNoFormatIsRefusedBeforeAnythingChanges) {
  vltest::TempDir dir;
  TnvBitmapFile b;
  WithAlpha(b);
  std::string kind;
  EXPECT_EQ(RaisedBy([&] { b.SaveAnyFile(W(dir.file("x.txt")), false, 90, u"", u"", u"", u""); }, &kind),
            msg::kNvExtensionNotSupported);
  EXPECT_EQ(kind, "EInvalidFormat");
  EXPECT_EQ(b.Alpha().TransparencyType(), ttAlpha);
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.txt")));
}

TEST(NvFileOutput, JpegFlattensTheAlphaForGoodAndPngKeepsIt) {
  TnvBitmapFile png;
  WithAlpha(png);
  png.WriteBinary(gfPNG, false, 90);
  EXPECT_EQ(png.Alpha().TransparencyType(), ttAlpha);

  TnvBitmapFile jpg;
  WithAlpha(jpg);
  jpg.WriteBinary(gfJPG, false, 90);
  EXPECT_EQ(jpg.Alpha().TransparencyType(), ttNone);
  // The clear pixel shows the background colour.
  EXPECT_EQ(jpg.PixelColor(0, 0), TColor(0x0000FF));
  EXPECT_EQ(jpg.PixelColor(1, 0), TColor(0xFFFFFF));
}

TEST(NvFileOutput, NewFileSizeIsTheSizeOfTheBytesWritten) {
  for (TGraphicsFormat f : {gfBMP, gfGIF, gfJPG, gfPCX, gfPNG, gfWBMP, gfPSD, gfTIF, gfPDF}) {
    TnvBitmapFile b;
    vltest::FillPicture(b, 5, 3);
    b.SetXDPI(150);
    EXPECT_EQ(b.NewFileSize(f, false, 80, u"", u"", u"", u""), int64_t(b.WriteBinary(f, false, 80).size())) << f;
  }
}

TEST(NvFileOutput, PictureDataIsTheBitmapWithoutItsFileHeader) {
  TnvBitmapFile b;
  vltest::FillPicture(b, 2, 2);
  const std::vector<uint8_t> dib = b.PictureData();
  // 40 bytes of information header, then two rows of 2 x 3 bytes padded to 8.
  ASSERT_EQ(dib.size(), 56u);
  EXPECT_EQ(dib[0], 40);
  EXPECT_EQ(dib[4], 2);   // width
  EXPECT_EQ(dib[8], 2);   // height
  EXPECT_EQ(dib[14], 24);  // bits per pixel
  // The bottom row comes first: pixel (0, 1) is blue, green, red = 30, 60, 0.
  EXPECT_EQ(dib[40], 30);
  EXPECT_EQ(dib[41], 60);
  EXPECT_EQ(dib[42], 0);
}

TEST(NvFileOutput, RowsAreReadAndWrittenWithinTheirPixelBytes) {
  TnvBitmapFile b;
  vltest::FillPicture(b, 2, 2);
  EXPECT_FALSE(b.GetPixelArray(-1).has_value());
  EXPECT_FALSE(b.GetPixelArray(2).has_value());
  const auto row = b.GetPixelArray(1);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(*row, (std::vector<uint8_t>{30, 60, 0, 50, 60, 40}));
  // A longer array writes only the row's six bytes; the padding after them stays.
  const uint8_t padding = b.ScanLine(0)[6];
  b.SetPixelArray(0, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(*b.GetPixelArray(0), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(b.ScanLine(0)[6], padding);
  b.SetPixelArray(5, std::vector<uint8_t>{9});
  b.SetPixelArray(1, std::vector<uint8_t>{7});
  EXPECT_EQ(*b.GetPixelArray(1), (std::vector<uint8_t>{7, 60, 0, 50, 60, 40}));
}

// Every writable format through SaveAnyFile, read by ImageMagick: the format, the size and (for
// the lossless ones) every pixel.
TEST(InteropNvFileOutput, ImageMagickReadsEveryFormatWritten) {
  REQUIRE_TOOL("identify");
  vltest::TempDir dir;
  const struct {
    const char* name;
    const char* magick;
    bool exact;
  } cases[] = {
      {"a.bmp", "BMP3", true}, {"a.gif", "GIF", true},   {"a.pcx", "PCX", true}, {"a.png", "PNG", true},
      {"a.jpg", "JPEG", false}, {"a.TIFF", "TIFF", true}, {"a.psd", "PSD", true},
  };
  for (const auto& c : cases) {
    TnvBitmapFile b;
    vltest::FillPicture(b, 5, 3);
    const std::vector<uint8_t> expected = vltest::RGBOf(b);
    const std::string path = dir.file(c.name);
    b.SaveAnyFile(W(path), false, 95, u"", u"", u"", u"");
    EXPECT_EQ(vltest::Identify(path, "%m %w %h"), std::string(c.magick) + " 5 3") << c.name;
    const std::vector<uint8_t> seen = vltest::MagickRGB(path);
    ASSERT_EQ(seen.size(), expected.size()) << c.name;
    if (c.exact) {
      EXPECT_EQ(seen, expected) << c.name;
    } else {
      // JPEG: close on average (a picture this small and this busy loses some colour).
      double error = 0;
      for (size_t i = 0; i < seen.size(); ++i) error += std::abs(int(seen[i]) - int(expected[i]));
      EXPECT_LT(error / double(seen.size()), 12.0) << c.name;
    }
  }
  // WBMP: black and white, as ImageMagick reads it.
  TnvBitmapFile w;
  vltest::FillPicture(w, 4, 2);
  w.SetPixelColor(0, 0, 0);
  w.SetPixelColor(1, 0, 0xFFFFFF);
  w.SetColorFormat(cfMonoBW);
  const std::string wbmp = dir.file("a.wbmp");
  w.SaveAnyFile(W(wbmp), false, 90, u"", u"", u"", u"");
  EXPECT_EQ(vltest::Identify(wbmp, "%w %h"), "4 2");
  EXPECT_EQ(vltest::MagickRGB(wbmp), vltest::RGBOf(w));
}

TEST(InteropNvFileOutput, Group4TiffConvertsTheImageToBlackAndWhiteFirst) {
  REQUIRE_TOOL("tiffinfo");
  vltest::TempDir dir;
  TnvBitmapFile b;
  vltest::FillPicture(b, 8, 2);
  b.SetPixelColor(0, 0, 0x7F7F7F);  // R + G + B = 381: black
  b.SetPixelColor(1, 0, 0x7F7F80);  // 382: white
  b.SetCompression(cmGroup4);
  b.SetXDPI(200);
  b.SetYDPI(200);
  const std::string path = dir.file("x.TIF");
  b.SaveAnyFile(W(path), false, 90, u"", u"", u"", u"");
  EXPECT_EQ(b.ColorFormat(), cfMonoBW);
  const vltest::CommandResult info = vltest::Run("tiffinfo " + vltest::Quote(path));
  EXPECT_NE(info.output.find("CCITT Group 4"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Image Width: 8 Image Length: 2"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Resolution: 200, 200 pixels/inch"), std::string::npos) << info.output;
  const std::vector<uint8_t> seen = vltest::MagickRGB(path);
  ASSERT_EQ(seen.size(), 48u);
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[3], 255);
}

TEST(InteropNvFileOutput, ExiftoolReadsTheRecordsAndResolutionOfAJpeg) {
  REQUIRE_TOOL("exiftool");
  vltest::TempDir dir;
  TnvBitmapFile b;
  vltest::FillPicture(b, 6, 4);
  b.SetFFO_Caption(u"A caption");
  b.FFO_KeywordsAdd(u"first");
  b.SetFFO_CiAdrCity(u"Lyon");
  b.Exif().SetValue(u"Make", u"Velmora test");
  b.SetXDPI(300);
  b.SetYDPI(150);
  const std::string path = dir.file("meta.jpg");
  b.SaveAnyFile(W(path), false, 90, u"", u"", u"", u"");
  const vltest::CommandResult r = vltest::Run(
      "exiftool -s -s -s -f -IPTC:Caption-Abstract -IPTC:Keywords -XMP-dc:Description -CreatorCity -EXIF:Make "
      "-JFIF:XResolution -JFIF:YResolution " +
      vltest::Quote(path), false);
  EXPECT_EQ(r.output, "A caption\nfirst\nA caption\nLyon\nVelmora test\n300\n150\n");
}

TEST(InteropNvFileOutput, PdfHoldsOnePageOfJpegOrGroup4AndItsTexts) {
  REQUIRE_TOOL("pdfimages");
  REQUIRE_TOOL("pdfinfo");
  vltest::TempDir dir;
  TnvBitmapFile colour;
  vltest::FillPicture(colour, 6, 4);
  const std::string a = dir.file("a.pdf");
  colour.SaveAnyFile(W(a), false, 80, u"The title", u"S", u"Author", u"K");
  const vltest::CommandResult list = vltest::Run("pdfimages -list " + vltest::Quote(a), false);
  EXPECT_NE(list.output.find("     6     4  rgb     3   8  jpeg"), std::string::npos) << list.output;
  EXPECT_NE(vltest::Run("pdfinfo " + vltest::Quote(a), false).output.find("Title:           The title"),
            std::string::npos);
  // Texts that are not plain ASCII reach the readers as written.
  const std::string unicode = dir.file("u.pdf");
  colour.SaveAnyFile(W(unicode), false, 80, u"\u201CCaf\u00E9\u201D \u2013 5\u20AC", u"", u"\u65E5\u672C", u"");
  const std::string unicodeInfo = vltest::Run("pdfinfo -enc UTF-8 " + vltest::Quote(unicode), false).output;
  EXPECT_NE(unicodeInfo.find("Title:           \xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D \xE2\x80\x93 5\xE2\x82\xAC\n"),
            std::string::npos) << unicodeInfo;
  EXPECT_NE(unicodeInfo.find("Author:          \xE6\x97\xA5\xE6\x9C\xAC\n"), std::string::npos) << unicodeInfo;

  TnvBitmapFile bw;
  vltest::FillPicture(bw, 16, 3);
  bw.SetColorFormat(cfMonoBW);
  const std::string b = dir.file("b.pdf");
  vltest::WriteBytes(b, bw.WriteBinary(gfPDF, false, 80));
  const vltest::CommandResult list2 = vltest::Run("pdfimages -list " + vltest::Quote(b), false);
  EXPECT_NE(list2.output.find("ccitt"), std::string::npos) << list2.output;

  const std::string c = dir.file("c.pdf");
  colour.InsertPDF(W(" " + a + " "), W(c), 0, 80);
  const vltest::CommandResult info = vltest::Run("pdfinfo " + vltest::Quote(c));
  EXPECT_NE(info.output.find("Pages:           2"), std::string::npos) << info.output;
}

// A transparent 24-bit image of more colours than a GIF holds: exactly the pixels of its
// transparent colour are transparent in the GIF, as ImageMagick reads it, and the pixels that only
// come near that colour stay visible. The quantiser alone would average the colour with its
// neighbours.
TEST(InteropNvFileOutput, AGifOfManyColoursKeepsExactlyTheTransparentPixels) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  constexpr int kW = 48, kH = 32;
  const TColor green = 0x00FF00;  // TColor: red in the low byte
  TnvBitmapFile b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(kW, kH);
  size_t transparent = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      TColor c = RGBColor(uint8_t(x * 5), uint8_t(y * 8), uint8_t((x * 7 + y * 3) & 0xFF));
      if (x < 4) {
        c = green;
        ++transparent;
      } else if (x < 8) {
        // Near the transparent colour, not it.
        c = RGBColor(uint8_t(y % 3), uint8_t(254 - y % 2), uint8_t(x % 2));
      }
      b.SetPixelColor(x, y, c);
    }
  b.InitColorFormat();
  b.SetIsTransparent(true);
  b.SetBGColor(green);
  const std::string path = dir.file("many.gif");
  b.SaveAnyFile(W(path), false, 90, u"", u"", u"", u"");
  const vltest::CommandResult r = vltest::Run("convert " + vltest::Quote(path) + " -depth 8 rgba:-", false);
  ASSERT_EQ(r.status, 0) << r.output;
  ASSERT_EQ(r.output.size(), size_t(kW) * kH * 4);
  size_t clear = 0, wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool isClear = uint8_t(r.output[(size_t(y) * kW + size_t(x)) * 4 + 3]) == 0;
      clear += isClear;
      if (isClear != (x < 4)) ++wrong;
    }
  EXPECT_EQ(clear, transparent);
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace vl
