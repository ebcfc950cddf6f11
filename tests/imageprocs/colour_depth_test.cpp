#include "imageprocs/colour_depth.h"

#include <gtest/gtest.h>

#include "platform/graphics/palette.h"
#include "tests/imageprocs/colour_testing.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;
using vltest::Bitmap24;
using vltest::Colours;
using vltest::Indexed;
using vltest::Indexes;
using vltest::PaletteColours;

namespace {

const TColor kRed = RGBColor(255, 0, 0);
const TColor kNavy = RGBColor(0, 0, 100);

std::vector<TColor> Greys(int from, int to) {
  std::vector<TColor> v;
  for (int i = from; i <= to; ++i) v.push_back(RGBColor(uint8_t(i), uint8_t(i), uint8_t(i)));
  return v;
}

}  // namespace

TEST(DuplicateBitmap, CopiesFormatPaletteAndPixels) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(pf));
    const TBitmap source = vltest::PatternBitmap(5, 3, pf);
    TBitmap dest(2, 2, pf8bit);
    DuplicateBitmap(source, dest);
    EXPECT_TRUE(vltest::SameBitmap(source, dest));
    DuplicateBitmap(dest, dest);
    EXPECT_TRUE(vltest::SameBitmap(source, dest));
  }
}

TEST(ConvertToGreyscale, IsTheTruncatedMeanOfTheComponents) {
  const TColor c = RGBColor(31, 20, 10);  // (10 + 20 + 31) div 3 = 20
  const TColor white = RGBColor(255, 255, 255);
  struct Case {
    TBitmap source;
    std::vector<int> greys;
  } cases[] = {
      {Bitmap24({{c, white}, {kRed, kNavy}}), {20, 255, 85, 33}},
      {Indexed(pf4bit, {c, kRed}, {{0, 1}, {1, 0}}), {20, 85, 85, 20}},
      {Indexed(pf1bit, {white, c}, {{0, 1}, {1, 1}}), {255, 20, 20, 20}},
  };
  TBitmap b32 = cases[0].source;
  b32.SetPixelFormat(pf32bit);
  for (auto& c : cases) {
    SCOPED_TRACE(int(c.source.PixelFormat()));
    const TBitmap before = c.source;
    TBitmap dest;
    ConvertToGreyscale(c.source, dest);
    EXPECT_EQ(dest.PixelFormat(), pf8bit);
    EXPECT_EQ(PaletteColours(dest), Greys(0, 255));
    EXPECT_EQ(Indexes(dest), c.greys);
    EXPECT_TRUE(vltest::SameBitmap(c.source, before));
    ConvertToGreyscale(c.source, c.source);  // in place
    EXPECT_TRUE(vltest::SameBitmap(c.source, dest));
  }
  TBitmap dest;
  ConvertToGreyscale(b32, dest);
  EXPECT_EQ(Indexes(dest), cases[0].greys);
}

TEST(ReduceColours, FewColoursKeepTheirExactValues) {
  const TColor a = RGBColor(10, 20, 30), b = RGBColor(200, 20, 30), c = RGBColor(10, 220, 30), d = RGBColor(1, 1, 250),
               e = RGBColor(128, 128, 128);
  const TBitmap source = Bitmap24({{a, b, c, d, e}, {e, d, c, b, a}});
  for (TPixelFormat pf : {pf8bit, pf4bit}) {
    SCOPED_TRACE(int(pf));
    TBitmap dest;
    ReduceColours(source, dest, pf);
    EXPECT_EQ(dest.PixelFormat(), pf);
    // Tree order: the top bits of red, then green, then blue.
    std::vector<TColor> palette{a, d, c, b, e};
    palette.resize(PaletteSizeOf(pf), 0);
    EXPECT_EQ(PaletteColours(dest), palette);
    EXPECT_EQ(Indexes(dest), (std::vector<int>{0, 3, 2, 1, 4, 4, 1, 2, 3, 0}));
  }
}

TEST(ReduceColours, ManyColoursTakeTheNearestOfAtMostTheTableSize) {
  const TBitmap source = vltest::NoiseBitmap(67, 41, pf24bit);
  for (TPixelFormat pf : {pf8bit, pf4bit}) {
    SCOPED_TRACE(int(pf));
    TBitmap dest;
    ReduceColours(source, dest, pf);
    ASSERT_EQ(dest.PixelFormat(), pf);
    ASSERT_EQ(dest.Width(), 67);
    ASSERT_EQ(dest.Height(), 41);
    for (int y = 0; y < dest.Height(); ++y)
      for (int x = 0; x < dest.Width(); ++x)
        ASSERT_EQ(GetPixelIndex(dest.ScanLine(y), x, pf), NearestColourIndex(dest.Palette(), source.PixelColor(x, y)));
    TBitmap inPlace = source;
    ReduceColours(inPlace, inPlace, pf);
    EXPECT_TRUE(vltest::SameBitmap(inPlace, dest));
  }
}

TEST(ReduceColours, TargetDecidesTheRoad) {
  // A shallower source only sets Dest's format; Dest keeps its own size.
  TBitmap dest(3, 2, pf24bit);
  ReduceColours(Indexed(pf4bit, {kRed}, {{0}}), dest, pf8bit);
  EXPECT_EQ(dest.PixelFormat(), pf8bit);
  EXPECT_EQ(dest.Width(), 3);
  // Targets other than 1, 4 and 8 bits change nothing.
  TBitmap untouched(2, 2, pf4bit);
  const TBitmap before = untouched;
  ReduceColours(vltest::NoiseBitmap(4, 4, pf24bit), untouched, pf24bit);
  EXPECT_TRUE(vltest::SameBitmap(untouched, before));
  // To 1 bit, a 24-bit source goes through 4 bits and is then split by brightness; a 32-bit one
  // the same way.
  TBitmap source = Bitmap24({{kRed, kNavy}, {kNavy, kNavy}});
  for (TPixelFormat pf : {pf24bit, pf32bit}) {
    source.SetPixelFormat(pf);
    TBitmap mono;
    ReduceColours(source, mono, pf1bit);
    EXPECT_EQ(mono.PixelFormat(), pf1bit);
    EXPECT_EQ(PaletteColours(mono), (std::vector<TColor>{kNavy, kRed}));
    EXPECT_EQ(Indexes(mono), (std::vector<int>{1, 0, 0, 0}));
  }
}

TEST(ReduceToMono, SplitsAtTheMeanBrightness) {
  const TColor black = 0, white = 0xFFFFFF;
  struct Case {
    const char* name;
    TBitmap source;
    std::vector<TColor> palette;
    std::vector<int> indexes;
  } cases[] = {
      {"half black, half white", Indexed(pf8bit, {black, white}, {{0, 1}, {0, 1}}), {black, white}, {0, 1, 0, 1}},
      {"all white: the dark group is empty", Indexed(pf4bit, {black, white}, {{1, 1}}), {black, white}, {1, 1}},
      // Mean (10 + 20 + 20) / 3 = 16.67 rounds to 17.
      {"two greys", Indexed(pf8bit, Greys(10, 20), {{0, 10, 10}}), {RGBColor(10, 10, 10), RGBColor(20, 20, 20)},
       {0, 1, 1}},
      // Mean 10.5 rounds to 10: both pixels are light, and their average 10.5 again rounds to 10.
      {"halves to even", Indexed(pf8bit, Greys(10, 11), {{0, 1}}), {black, RGBColor(10, 10, 10)}, {1, 1}},
      {"empty image", Indexed(pf8bit, {white}, {}), {black, black}, {}},
      {"24 bits: two black entries", Bitmap24({{white, kRed}}), {black, black}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap dest(5, 5, pf24bit);
    ReduceToMono(c.source, dest);
    EXPECT_EQ(dest.PixelFormat(), pf1bit);
    EXPECT_EQ(dest.Width(), c.source.Width());
    EXPECT_EQ(dest.Height(), c.source.Height());
    EXPECT_EQ(PaletteColours(dest), c.palette);
    EXPECT_EQ(Indexes(dest), c.indexes);
  }
  const TBitmap mono = vltest::PatternBitmap(9, 3, pf1bit);
  TBitmap copy;
  ReduceToMono(mono, copy);
  EXPECT_TRUE(vltest::SameBitmap(mono, copy));
}

TEST(ConvertKeepPalette, KeepsTheSourcesTableAndColours) {
  std::vector<TColor> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back(RGBColor(uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i)));
  const TBitmap four = Indexed(pf4bit, sixteen, {{0, 5, 15}, {3, 3, 9}});
  TBitmap eight;
  ConvertKeepPalette(four, eight, pf8bit);
  std::vector<TColor> expected = sixteen;
  expected.resize(256, 0);
  EXPECT_EQ(PaletteColours(eight), expected);
  EXPECT_EQ(Indexes(eight), Indexes(four));

  // Down to 4 bits: the first 16 entries; other colours take the nearest of them.
  std::vector<TColor> palette = sixteen;
  palette.push_back(RGBColor(1, 254, 1));  // index 16: nearest to index 0
  TBitmap back;
  ConvertKeepPalette(Indexed(pf8bit, palette, {{16, 7, 2}}), back, pf4bit);
  EXPECT_EQ(PaletteColours(back), sixteen);
  EXPECT_EQ(Indexes(back), (std::vector<int>{0, 7, 2}));

  // Other formats: a copy converted by the platform.
  TBitmap wide;
  ConvertKeepPalette(four, wide, pf24bit);
  EXPECT_EQ(wide.PixelFormat(), pf24bit);
  EXPECT_EQ(Colours(wide), Colours(four));
  // A source without a palette gives black entries.
  TBitmap dark;
  ConvertKeepPalette(Bitmap24({{kRed}}), dark, pf8bit);
  EXPECT_EQ(PaletteColours(dark), std::vector<TColor>(256, 0));
}

TEST(RemapToColourTable, GivesExactColoursTheirFirstTableIndex) {
  TRGBQuadArray table{};
  const TColor colours[] = {kRed, kNavy, RGBColor(9, 9, 9), kNavy};
  for (int i = 0; i < 4; ++i) table[i] = ColorToQuad(colours[i]);
  table[20] = ColorToQuad(RGBColor(7, 7, 7));

  // 24 bits onto 8: navy finds index 1 (not 3); a colour outside the table keeps Dest's value.
  TBitmap dest = Indexed(pf8bit, {}, {{50, 50, 50, 50}});
  RemapToColourTable(Bitmap24({{kNavy, RGBColor(9, 9, 9), RGBColor(1, 2, 3), RGBColor(7, 7, 7)}}), dest, table, 21);
  EXPECT_EQ(Indexes(dest), (std::vector<int>{1, 2, 50, 20}));
  // Only the first Count entries count.
  dest = Indexed(pf8bit, {}, {{50}});
  RemapToColourTable(Bitmap24({{RGBColor(9, 9, 9)}}), dest, table, 2);
  EXPECT_EQ(Indexes(dest), (std::vector<int>{50}));

  // 8 bits onto 4 through the source palette; index 20 does not fit a nibble and is not written.
  TBitmap nibbles = Indexed(pf4bit, {}, {{5, 5, 5}});
  RemapToColourTable(Indexed(pf8bit, {RGBColor(7, 7, 7), kRed, RGBColor(1, 1, 1)}, {{1, 0, 2}}), nibbles, table, 21);
  EXPECT_EQ(Indexes(nibbles), (std::vector<int>{0, 5, 5}));

  // Other pairs of formats change nothing.
  TBitmap eight = Indexed(pf8bit, {}, {{5}});
  RemapToColourTable(Indexed(pf4bit, {kRed}, {{0}}), eight, table, 4);
  EXPECT_EQ(Indexes(eight), (std::vector<int>{5}));
}

TEST(ReduceColoursKeeping, TheKeptColourHasAnEntryOfItsOwn) {
  // Noise of thousands of colours with a magenta block: the octree would average magenta with its
  // neighbours; here it keeps one entry, holding exactly it, which the block's pixels and no
  // others take. Every other pixel takes its nearest among the other entries.
  const TColor magenta = RGBColor(255, 0, 255);
  for (TPixelFormat from : {pf24bit, pf32bit}) {
    SCOPED_TRACE(int(from));
    TBitmap source = vltest::NoiseBitmap(67, 41, pf24bit, 7);
    for (int y = 5; y < 20; ++y)
      for (int x = 10; x < 30; ++x) source.SetPixelColor(x, y, magenta);
    source.SetPixelFormat(from);
    TBitmap dest;
    const int kept = ReduceColoursKeeping(source, dest, magenta);
    ASSERT_EQ(dest.PixelFormat(), pf8bit);
    // At most 255 colours for the others, which number in the thousands (a fold may take the
    // tree below 255 leaves).
    ASSERT_LE(kept, 255);
    ASSERT_GT(kept, 200);
    EXPECT_EQ(QuadToColor(dest.Palette()[size_t(kept)]), magenta);
    const std::span<const TRGBQuad> others(dest.Palette().data(), size_t(kept));
    for (int y = 0; y < dest.Height(); ++y)
      for (int x = 0; x < dest.Width(); ++x) {
        const int index = GetPixelIndex(dest.ScanLine(y), x, pf8bit);
        if (source.PixelColor(x, y) == magenta)
          ASSERT_EQ(index, kept) << x << "," << y;
        else
          ASSERT_EQ(index, NearestColourIndex(others, source.PixelColor(x, y))) << x << "," << y;
      }
  }
}

TEST(ReduceColoursKeeping, FewColoursOrNoneKept) {
  const TColor magenta = RGBColor(255, 0, 255), red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255);
  // Few colours: exact, the kept one after the others.
  TBitmap dest;
  EXPECT_EQ(ReduceColoursKeeping(Bitmap24({{red, magenta, blue}}), dest, magenta), 2);
  EXPECT_EQ(PaletteColours(dest)[0], blue);
  EXPECT_EQ(PaletteColours(dest)[1], red);
  EXPECT_EQ(PaletteColours(dest)[2], magenta);
  EXPECT_EQ(Indexes(dest), (std::vector<int>{1, 2, 0}));
  // Only the kept colour.
  EXPECT_EQ(ReduceColoursKeeping(Bitmap24({{magenta, magenta}}), dest, magenta), 0);
  EXPECT_EQ(Indexes(dest), (std::vector<int>{0, 0}));
  EXPECT_EQ(PaletteColours(dest)[0], magenta);
  // A colour no pixel has, or a source that is no true-colour image: what ReduceColours makes.
  const TBitmap sources[] = {vltest::NoiseBitmap(30, 20, pf24bit, 3), Indexed(pf4bit, {red, magenta}, {{0, 1}})};
  for (const TBitmap& source : sources) {
    SCOPED_TRACE(int(source.PixelFormat()));
    TBitmap reduced, kept;
    ReduceColours(source, reduced, pf8bit);
    EXPECT_EQ(ReduceColoursKeeping(source, kept, RGBColor(1, 2, 3)), -1);
    EXPECT_TRUE(vltest::SameBitmap(kept, reduced));
  }
}
