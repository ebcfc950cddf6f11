// Colour tables of a GIF image: look-ups, one global table for all frames, depth changes and the
// table copies.
#include <gtest/gtest.h>

#include "codecs/gif/gif_image.h"
#include "codecs/messages.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/platform/graphics/graphics_testing.h"

namespace vl {
namespace {

using vltest::ErrorOf;

// A frame of the given pixels (one row) whose table is `colours` (0xRRGGBB), added with its own
// local table.
TGIFFrame& AddRow(TvlGIFImage& gif, TPixelFormat pf, const std::vector<uint8_t>& pixels, const std::vector<uint32_t>& colours) {
  const TBitmap b = vltest::IndexedBitmap(int(pixels.size()), 1, pf, pixels, colours);
  return gif.GIFImageList().GetImage(gif.AddFrame(&b));
}

TEST(GifColourTables, ColourIndexFindsTheFirstExactEntry) {
  TvlGIFImage gif;
  AddRow(gif, pf4bit, {0, 1}, {0x112233, 0x445566, 0x112233});
  EXPECT_EQ(gif.ColourIndex(RGBColor(0x11, 0x22, 0x33), 0), 0);
  EXPECT_EQ(gif.ColourIndex(RGBColor(0x44, 0x55, 0x66), 0), 1);
  EXPECT_EQ(gif.ColourIndex(RGBColor(1, 1, 1), 0), -1);
  EXPECT_EQ(ErrorOf([&] { gif.ColourIndex(0, 1); }), msg::kGifIndexOutOfRange);
  EXPECT_EQ(ErrorOf([&] { gif.ColourIndex(0, -1); }), msg::kGifIndexOutOfRange);
}

TEST(GifColourTables, UnusedAndCountedIndices) {
  TvlGIFImage gif;
  std::vector<uint8_t> all;
  for (int i = 0; i < 16; ++i) all.push_back(uint8_t(i));
  AddRow(gif, pf4bit, all, {});
  EXPECT_EQ(gif.FindUnusedColour(0), -1);
  // A table of 4 entries whose pixels use 0..3: index 4 is free (the table size plays no part).
  TGIFFrame& small = AddRow(gif, pf4bit, {0, 1, 2, 3, 3}, {1, 2, 3, 4});
  small.LCTSize = 1;
  EXPECT_EQ(gif.FindUnusedColour(1), 4);
  EXPECT_EQ(gif.ColourCount(3, 1), 2);
  EXPECT_EQ(gif.ColourCount(15, 1), 0);
  EXPECT_EQ(ErrorOf([&] { gif.ColourCount(16, 1); }), msg::kGifColourIndexOutOfRange);
  AddRow(gif, pf1bit, {1, 1, 0}, {});
  EXPECT_EQ(gif.ColourCount(1, 2), 2);
  EXPECT_EQ(ErrorOf([&] { gif.ColourCount(2, 2); }), msg::kGifColourIndexOutOfRange);
  EXPECT_EQ(ErrorOf([&] { gif.FindUnusedColour(3); }), msg::kGifIndexOutOfRange);
}

// 300 distinct colours; colour k has red and green that name k.
uint32_t ColourK(int k) { return uint32_t((k % 100 * 2 + 10) << 16 | (k / 100 * 80 + 20) << 8 | (k * 37 % 256)); }
TColor TColorK(int k) { return RGBColor(uint8_t(ColourK(k) >> 16), uint8_t(ColourK(k) >> 8), uint8_t(ColourK(k))); }

uint32_t Distance(TColor a, TColor b) {
  const int r = int(GetRValue(a)) - GetRValue(b), g = int(GetGValue(a)) - GetGValue(b), bl = int(GetBValue(a)) - GetBValue(b);
  return uint32_t(r * r + g * g + bl * bl);
}

// Frames A (colours 0..199) and B (colours 100..299) in which colour k is used k + 1 times in
// all: the 256 most used are 299 down to 44. B's table has one more entry, 200, for its
// transparent pixels when asked.
void TwoFramesOf300Colours(TvlGIFImage& gif, bool transparentB) {
  std::vector<uint32_t> tableA, tableB;
  std::vector<uint8_t> pixelsA, pixelsB;
  for (int k = 0; k < 200; ++k) tableA.push_back(ColourK(k));
  for (int k = 100; k < 300; ++k) tableB.push_back(ColourK(k));
  for (int k = 0; k < 100; ++k) pixelsA.insert(pixelsA.end(), size_t(k + 1), uint8_t(k));
  for (int k = 100; k < 200; ++k) {
    pixelsA.push_back(uint8_t(k));
    pixelsB.insert(pixelsB.end(), size_t(k), uint8_t(k - 100));
  }
  for (int k = 200; k < 300; ++k) pixelsB.insert(pixelsB.end(), size_t(k + 1), uint8_t(k - 100));
  if (transparentB) {
    tableB.push_back(0x010203);
    pixelsB.insert(pixelsB.end(), 50, uint8_t(200));
  }
  AddRow(gif, pf8bit, pixelsA, tableA);
  TGIFFrame& b = AddRow(gif, pf8bit, pixelsB, tableB);
  if (transparentB) {
    b.IsTransparent = true;
    b.TransColour = 200;
  }
}

TEST(GifColourTables, OneGlobalTableOfTheMostUsedColours) {
  TvlGIFImage gif;
  TwoFramesOf300Colours(gif, false);
  std::vector<std::vector<TColor>> before;
  for (int i = 0; i < 2; ++i) before.push_back(vltest::Colours(gif.GIFImageList().GetImage(i).Bitmap()));
  gif.OptimiseColourTables();
  ASSERT_TRUE(gif.HasGCT());
  for (int i = 0; i < 256; ++i) EXPECT_EQ(gif.GetGCTEntry(uint8_t(i)), TColorK(299 - i)) << i;
  for (int f = 0; f < 2; ++f) {
    TGIFFrame& frame = gif.GIFImageList().GetImage(f);
    EXPECT_FALSE(frame.HasLCT);
    EXPECT_FALSE(frame.IsTransparent);
    const std::vector<TColor> after = vltest::Colours(frame.Bitmap());
    ASSERT_EQ(after.size(), before[size_t(f)].size());
    for (size_t p = 0; p < after.size(); ++p) {
      // Kept colours stay; dropped ones (0..43) take the first nearest of the table.
      TColor expected = before[size_t(f)][p];
      uint32_t best = UINT32_MAX;
      bool kept = false;
      for (int i = 0; i < 256; ++i) kept |= TColorK(299 - i) == expected;
      if (!kept) {
        const TColor old = expected;
        for (int i = 0; i < 256; ++i)
          if (Distance(old, TColorK(299 - i)) < best) {
            best = Distance(old, TColorK(299 - i));
            expected = TColorK(299 - i);
          }
      }
      ASSERT_EQ(after[p], expected) << "frame " << f << " pixel " << p;
    }
  }
}

TEST(GifColourTables, AFullTableGivesItsLeastUsedPlaceToTransparency) {
  TvlGIFImage gif;
  TwoFramesOf300Colours(gif, true);
  std::vector<std::vector<uint8_t>> oldIndices;
  std::vector<std::vector<TColor>> before;
  for (int i = 0; i < 2; ++i) {
    oldIndices.push_back(vltest::Indices(gif.GIFImageList().GetImage(i).Bitmap()));
    before.push_back(vltest::Colours(gif.GIFImageList().GetImage(i).Bitmap()));
  }
  gif.OptimiseColourTables();
  // Colour 44, the 256th most used, became the transparent place 255.
  EXPECT_EQ(gif.GetGCTEntry(255), TColorK(44));
  for (int f = 0; f < 2; ++f) {
    TGIFFrame& frame = gif.GIFImageList().GetImage(f);
    EXPECT_TRUE(frame.IsTransparent);
    EXPECT_EQ(frame.TransColour, 255);
    const std::vector<uint8_t> indices = vltest::Indices(frame.Bitmap());
    const std::vector<TColor> after = vltest::Colours(frame.Bitmap());
    for (size_t p = 0; p < indices.size(); ++p) {
      const bool wasTransparent = f == 1 && oldIndices[1][p] == 200;
      ASSERT_EQ(indices[p] == 255, wasTransparent) << "frame " << f << " pixel " << p;
      if (before[size_t(f)][p] == TColorK(44)) {
        // Colour 44's pixels take the nearest of the other 255 colours.
        TColor nearest = 0;
        uint32_t best = UINT32_MAX;
        for (int i = 0; i < 255; ++i)
          if (Distance(TColorK(44), TColorK(299 - i)) < best) {
            best = Distance(TColorK(44), TColorK(299 - i));
            nearest = TColorK(299 - i);
          }
        ASSERT_EQ(after[p], nearest);
      }
    }
  }
}

TEST(GifColourTables, ARoomyTableAddsATransparentColourNoPixelShows) {
  const std::vector<uint32_t> ten = {0x100000, 0x200000, 0x300000, 0x400000, 0x500000,
                                     0x600000, 0x700000, 0x800000, 0x900000, 0xA00000};
  TvlGIFImage gif;
  // Frame 1: colours 0..4, colour i used 10 - i times; frame 2: colours 5..9 used 5 - (i - 5)
  // times, and its transparent index 10 (white).
  std::vector<uint8_t> a, b;
  for (int i = 0; i < 5; ++i) a.insert(a.end(), size_t(10 - i), uint8_t(i));
  for (int i = 5; i < 10; ++i) b.insert(b.end(), size_t(10 - i), uint8_t(i));
  b.insert(b.end(), 3, uint8_t(10));
  std::vector<uint32_t> tableB = ten;
  tableB.push_back(0xFFFFFF);
  AddRow(gif, pf8bit, a, ten);
  TGIFFrame& second = AddRow(gif, pf8bit, b, tableB);
  second.IsTransparent = true;
  second.TransColour = 10;
  gif.OptimiseColourTables();
  // In order of use: 0 (10 times), 1 (9), 2 (8), 3 (7), 4 (6), 5 (5), 6 ... 9 (1).
  for (int i = 0; i < 10; ++i) EXPECT_EQ(gif.GetGCTEntry(uint8_t(i)), RGBColor(uint8_t(ten[size_t(i)] >> 16), 0, 0)) << i;
  EXPECT_EQ(gif.GetGCTEntry(10), clWhite);
  for (int f = 0; f < 2; ++f) {
    const TGIFFrame& frame = gif.GIFImageList().GetImage(f);
    EXPECT_TRUE(frame.IsTransparent);
    EXPECT_EQ(frame.TransColour, 10);
    EXPECT_FALSE(frame.HasLCT);
  }
  EXPECT_EQ(vltest::Indices(gif.GIFImageList().GetImage(0).Bitmap()), a);
  EXPECT_EQ(vltest::Indices(gif.GIFImageList().GetImage(1).Bitmap()), b);
}

TEST(GifColourTables, NoLocalTablesNothingChanges) {
  TvlGIFImage gif;
  gif.Assign(vltest::PatternBitmap(5, 5, pf8bit));
  gif.SetHasLCT(0, false);
  const std::vector<uint8_t> before = vltest::Indices(gif.GIFImageList().GetImage(0).Bitmap());
  const TColourMap table = gif.GlobalColourTable();
  gif.OptimiseColourTables();
  EXPECT_EQ(vltest::Indices(gif.GIFImageList().GetImage(0).Bitmap()), before);
  EXPECT_EQ(gif.GlobalColourTable(), table);
}

TEST(GifColourTables, FramesOfEveryDepthJoinTheDeepest) {
  // A 1-bit frame after an 8-bit one: its pixels must still reach any index of the common table.
  TvlGIFImage gif;
  std::vector<uint8_t> many;
  for (int i = 0; i < 40; ++i) many.push_back(uint8_t(i));
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < 40; ++i) colours.push_back(i * 0x060504 + 0x010101);
  AddRow(gif, pf8bit, many, colours);
  AddRow(gif, pf1bit, {0, 1, 1}, {0xFF0000, 0x00FF00});
  const std::vector<TColor> first = vltest::Colours(gif.GIFImageList().GetImage(0).Bitmap());
  const std::vector<TColor> second = vltest::Colours(gif.GIFImageList().GetImage(1).Bitmap());
  gif.OptimiseColourTables();
  EXPECT_EQ(gif.GIFImageList().GetImage(1).Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(vltest::Colours(gif.GIFImageList().GetImage(0).Bitmap()), first);
  EXPECT_EQ(vltest::Colours(gif.GIFImageList().GetImage(1).Bitmap()), second);
}

TEST(GifColourTables, DepthChangesConvertEveryFrame) {
  TvlGIFImage gif;
  gif.Assign(vltest::PatternBitmap(16, 16, pf8bit));
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  const TColor transparent = f.LocalColourTable[7];
  f.IsTransparent = true;
  f.TransColour = 7;
  const std::vector<uint8_t> before = vltest::Indices(f.Bitmap());
  gif.SetGIFColourDepth(gcd8bit);  // the same depth: nothing happens
  EXPECT_EQ(vltest::Indices(f.Bitmap()), before);
  gif.SetGIFColourDepth(gcd4bit);
  EXPECT_EQ(f.Bitmap().PixelFormat(), pf4bit);
  EXPECT_TRUE(f.HasLCT);
  EXPECT_EQ(f.LCTSize, 3);
  EXPECT_EQ(gif.GCTSize(), 3);
  EXPECT_LE(CountColours(f.Bitmap()), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(f.LocalColourTable[size_t(i)], QuadToColor(f.Bitmap().Palette()[size_t(i)]));
  // Transparency stays only where the colour (or one within a distance of 3) is in the new table.
  if (f.IsTransparent) {
    EXPECT_LE(Distance(f.LocalColourTable[f.TransColour], transparent), 9u);
  } else {
    EXPECT_EQ(f.TransColour, 0);
  }
}

TEST(GifColourTables, CopiesBetweenTables) {
  TvlGIFImage gif;
  AddRow(gif, pf4bit, {0, 1, 2}, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
  AddRow(gif, pf4bit, {2, 1, 0}, {0x0000FF, 0x00FF00, 0xFF0000});
  EXPECT_EQ(ErrorOf([&] { gif.CopyGCTToLCT(0); }), msg::kGifNoGlobalColourTable);
  EXPECT_EQ(ErrorOf([&] { gif.CopyGCTToLCT(2); }), msg::kGifIndexOutOfRange);
  const std::vector<TColor> second = vltest::Colours(gif.GIFImageList().GetImage(1).Bitmap());
  TGIFFrame& b = gif.GIFImageList().GetImage(1);
  b.IsTransparent = true;
  b.TransColour = 1;  // green
  // Frame 0's table becomes the global table; frame 0 keeps its pixels.
  gif.CopyLCTToGCT(0);
  EXPECT_FALSE(gif.GIFImageList().GetImage(0).HasLCT);
  EXPECT_EQ(gif.GetGCTEntry(1), RGBColor(255, 0, 0));
  EXPECT_EQ(ErrorOf([&] { gif.CopyLCTToGCT(0); }), msg::kGifNoLocalColourTable);
  // Frame 1 takes the global table keeping its colours, and its transparent green moves to 2.
  gif.CopyGCTToLCT(1);
  EXPECT_EQ(vltest::Colours(b.Bitmap()), second);
  EXPECT_EQ(b.LocalColourTable[1], RGBColor(255, 0, 0));
  EXPECT_TRUE(b.IsTransparent);
  EXPECT_EQ(b.TransColour, 2);
  // Local to local: frame 1's table into frame 0 (which has none, so it gets one).
  gif.CopyLCTToLCT(0, 1);
  EXPECT_TRUE(gif.GIFImageList().GetImage(0).HasLCT);
  EXPECT_EQ(ErrorOf([&] { gif.CopyLCTToLCT(0, 5); }), msg::kGifIndexOutOfRange);
  gif.CopyLCTToLCT(1, 1);  // the same frame: nothing
  EXPECT_EQ(b.TransColour, 2);
}

}  // namespace
}  // namespace vl
