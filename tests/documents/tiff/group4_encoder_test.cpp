// The Group 4 encoder: the code words of the standard's cases written out by hand, and random
// bitmaps that libtiff and ImageMagick decode back to the same pixels.
#include <gtest/gtest.h>

#include <random>

#include "documents/tiff/group4_encoder.h"
#include "tests/documents/tiff/bit_strings.h"
#include "tests/documents/tiff/tiff_builder.h"
#include "tests/support/testing.h"

using namespace vl;
using vltest::Bits;

namespace {

// A 1-bit bitmap (black, white palette) from rows of '.' (white) and '#' (black).
TBitmap Picture(const std::vector<std::string>& rows) {
  TBitmap b(int(rows[0].size()), int(rows.size()), pf1bit);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) SetPixelIndex(b.ScanLine(int(y)), int(x), pf1bit, rows[y][x] == '.');
  return b;
}

std::vector<uint8_t> Code(const TBitmap& b) {
  TMemoryStream s;
  EncodeGroup4(b, s);
  return s.Bytes();
}

const std::string kEofb = "000000000001 000000000001";

}  // namespace

TEST(Group4Encoder, CodeWordsOfTheStandard) {
  // All white: one V0 per row.
  EXPECT_EQ(Code(TBitmap(20, 3, pf1bit)), Bits("1 1 1" + kEofb));
  // An all-black first row of 100: H, white 0, black make-up 64, black 36.
  EXPECT_EQ(Code(Picture({std::string(100, '#')})), Bits("001 00110101 0000001111 000011010100" + kEofb));
  // One black pixel at 0 of 8: H (white 0, black 1), then V0.
  EXPECT_EQ(Code(Picture({"#......."})), Bits("001 00110101 010 1" + kEofb));
  // Reference WWBBBBBB, coding WWWWBWWW: VR2, VL3, then H (white 3, black 0) where the reference
  // line is black to its end. The first row is H (white 2, black 6), which ends it.
  EXPECT_EQ(Code(Picture({"..######", "....#..."})),
            Bits("001 0111 0010" "000011 0000010 001 1000 0000110111" + kEofb));
  // Black runs of 2560 and 2624 in horizontal mode: the 2560 make-up code (shared by both
  // colours), then the black 64 make-up code for 2624, then the black terminating code for 0;
  // then V0 to the end of the line.
  EXPECT_EQ(Code(Picture({std::string(2560, '#') + "."})),
            Bits("001 00110101 000000011111 0000110111 1" + kEofb));
  EXPECT_EQ(Code(Picture({std::string(2624, '#') + "."})),
            Bits("001 00110101 000000011111 0000001111 0000110111 1" + kEofb));
}

TEST(Group4Encoder, BitmapTests) {
  TBitmap bw(4, 1, pf1bit);
  EXPECT_TRUE(IsBlackAndWhiteBitmap(bw));
  bw.SetColorTable(std::vector<TRGBQuad>{{255, 255, 255, 0}, {0, 0, 0, 0}});
  EXPECT_TRUE(IsBlackAndWhiteBitmap(bw));
  bw.SetColorTable(std::vector<TRGBQuad>{{0, 0, 0, 0}, {254, 254, 254, 0}});
  EXPECT_FALSE(IsBlackAndWhiteBitmap(bw));
  EXPECT_FALSE(IsBlackAndWhiteBitmap(TBitmap(4, 1, pf8bit)));
  EXPECT_FALSE(IsGrayPaletteBitmap(bw));
  TBitmap grey(4, 1, pf4bit);
  std::vector<TRGBQuad> greys;
  for (int i = 15; i >= 0; --i) greys.push_back({uint8_t(i * 3), uint8_t(i * 3), uint8_t(i * 3), 0});
  grey.SetColorTable(greys);
  EXPECT_TRUE(IsGrayPaletteBitmap(grey));
  greys[7].Red = 1;
  grey.SetColorTable(greys);
  EXPECT_FALSE(IsGrayPaletteBitmap(grey));
  EXPECT_FALSE(IsGrayPaletteBitmap(TBitmap(4, 1, pf24bit)));
}

TEST(InteropGroup4Encoder, LibtiffAndImageMagickDecodeWhatWeWrite) {
  REQUIRE_TOOL("tiffcp");
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  std::mt19937 rng(7);
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{1, 1}, {13, 7}, {300, 40}, {2700, 6}}) {
    SCOPED_TRACE(width);
    TBitmap b(width, height, pf1bit);
    for (int y = 0; y < height; ++y) {
      bool black = rng() % 2;
      for (int x = 0; x < width;) {
        const int run = int(rng() % (rng() % 5 == 0 ? 200 : 6)) + 1;
        for (int i = x; i < std::min(width, x + run); ++i) SetPixelIndex(b.ScanLine(y), i, pf1bit, !black);
        x += run;
        black = !black;
      }
    }
    auto fields = vltest::BasicFields(uint32_t(width), uint32_t(height), {1}, 4, 0);
    const auto file = vltest::TiffBuilder().Build({{fields, {Code(b)}}});
    const std::string g4 = dir.file("g4.tif"), none = dir.file("none.tif");
    vltest::WriteBytes(g4, file);
    ASSERT_EQ(vltest::Run("tiffcp -c none " + vltest::Quote(g4) + " " + vltest::Quote(none)).status, 0);
    // The uncompressed strip libtiff wrote: WhiteIsZero, so a 1 bit is black.
    const auto r = vltest::Run("convert " + vltest::Quote(none) + " -depth 8 gray:-", false);
    ASSERT_EQ(r.output.size(), size_t(width) * size_t(height));
    size_t wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        wrong += (uint8_t(r.output[size_t(y) * size_t(width) + size_t(x)]) == 255) != bool(GetPixelIndex(b.ScanLine(y), x, pf1bit));
    EXPECT_EQ(wrong, 0u);
  }
}
