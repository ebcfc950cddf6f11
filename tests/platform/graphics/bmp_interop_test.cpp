// BMP files checked with ImageMagick: what we write it reads with the same pixels, and what it
// writes (every depth, RLE8, the OS/2 header, 32-bit bit fields) we read with the same pixels.
#include <gtest/gtest.h>

#include "platform/core/strings.h"
#include "platform/graphics/bitmap.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// The pixels ImageMagick reads from a file, as 8-bit channels (e.g. "rgb" or "rgba").
std::string MagickPixels(const std::string& path, const std::string& channels) {
  // Writes the image as raw 8-bit samples of the given channels to standard output, so the string
  // holds every pixel row by row.
  const auto r = vltest::Run("convert " + vltest::Quote(path) + " -depth 8 " + channels + ":-", false);
  EXPECT_EQ(r.status, 0) << path;
  return r.output;
}

// Yields width and height separated by a space, e.g. "37 23".
std::string MagickSize(const std::string& path) {
  return vltest::Run("identify -format '%w %h' " + vltest::Quote(path)).output;
}

// Builds the same layout as the raw rgb output, three bytes per pixel with rows from the top, so
// the two compare as strings.
std::string OurRgb(const TBitmap& b) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.PixelColor(x, y);
      s += char(GetRValue(c));
      s += char(GetGValue(c));
      s += char(GetBValue(c));
    }
  return s;
}

}  // namespace

// A 37-pixel width leaves row padding in every format but 32-bit.
TEST(InteropBmp, ImageMagickReadsWhatWeWrite) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(pf));
    const TBitmap b = vltest::PatternBitmap(37, 23, pf);
    const std::string path = dir.file("ours" + std::to_string(int(pf)) + ".bmp");
    b.SaveToFile(W(path));
    EXPECT_EQ(MagickSize(path), "37 23");
    EXPECT_TRUE(MagickPixels(path, "rgb") == OurRgb(b));
  }
}

TEST(InteropBmp, WeReadWhatImageMagickWrites) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string source = dir.file("source.ppm");
  vltest::WritePpm(vltest::PatternBitmap(41, 29, pf24bit), source);
  struct Case {
    const char* options;
    TPixelFormat pf;
    int headerSize;
    int compression;
  } cases[] = {
      {"-type truecolor BMP3:", pf24bit, 40, 0},
      {"-colors 200 -type palette -compress None BMP3:", pf8bit, 40, 0},
      {"-colors 200 -type palette -compress RLE BMP3:", pf8bit, 40, 1},
      {"-colors 12 -type palette -compress None BMP3:", pf4bit, 40, 0},
      {"-type bilevel BMP3:", pf1bit, 40, 0},
      {"-type truecolor BMP2:", pf24bit, 12, -1},
      {"-alpha set -channel A -evaluate set 50% +channel BMP:", pf32bit, 124, 3},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string path = dir.file("magick" + std::to_string(n++) + ".bmp");
    std::string options = c.options;
    // Splitting at the last space separates the options from the format prefix such as "BMP3:",
    // which is joined directly to the quoted path.
    const size_t colon = options.rfind(' ') + 1;
    const std::string command = "convert " + vltest::Quote(source) + " " + options.substr(0, colon) +
                                options.substr(colon) + vltest::Quote(path);
    ASSERT_EQ(vltest::Run(command).status, 0) << command;
    const auto bytes = vltest::ReadBytes(path);
    ASSERT_GT(bytes.size(), 54u);
    // Byte 14 is the low byte of the header size (40, 12 or 124) and byte 30 that of the
    // compression field. The 12-byte header has no compression field, hence -1.
    EXPECT_EQ(bytes[14], c.headerSize);  // the kind of file we meant to read
    if (c.compression >= 0) {
      EXPECT_EQ(bytes[30], c.compression);
    }

    TBitmap b;
    b.LoadFromFile(W(path));
    EXPECT_EQ(b.PixelFormat(), c.pf);
    EXPECT_EQ(b.Width(), 41);
    EXPECT_EQ(b.Height(), 29);
    EXPECT_TRUE(MagickPixels(path, "rgb") == OurRgb(b));
    // For 32-bit files the alpha of the first and last pixels is compared too; ScanLine(0) is the
    // top row, where the rgba output starts.
    if (c.pf == pf32bit) {
      const std::string rgba = MagickPixels(path, "rgba");
      ASSERT_EQ(rgba.size(), size_t(41 * 29 * 4));
      EXPECT_EQ(uint8_t(rgba[3]), b.ScanLine(0)[3]);
      EXPECT_EQ(uint8_t(rgba.back()), b.ScanLine(28)[40 * 4 + 3]);
    }
  }
}
