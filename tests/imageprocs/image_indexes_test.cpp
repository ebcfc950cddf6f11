// The palette indexes an image's pixels hold, as the image tells them between edits: painting and
// changes of palette entries keep the answer in step, any other edit has it looked for again.
// Every expectation is counted by hand from the pixels the test sets.
#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <initializer_list>
#include <vector>

#include "imageprocs/image.h"

namespace vl {
namespace {

// Entry i of the palette is (40 i, 0, 255 - 40 i) for i < 6; the others stay black.
TColor Entry(int i) { return RGBColor(uint8_t(40 * i), 0, uint8_t(255 - 40 * i)); }

// A 6 x 2 image at `pf` whose rows hold the indexes given (at 1 bit the palette has entries 0 and 1
// only).
TImage Indexed(TPixelFormat pf, std::initializer_list<int> top, std::initializer_list<int> bottom) {
  TBitmap pixels(6, 2, pf);
  std::vector<TRGBQuad> palette = pixels.Palette();
  for (size_t i = 0; i < 6 && i < palette.size(); ++i) palette[i] = ColorToQuad(Entry(int(i)));
  pixels.SetColorTable(palette);
  int x = 0;
  for (int index : top) SetPixelIndex(pixels.ScanLine(0), x++, pf, index);
  x = 0;
  for (int index : bottom) SetPixelIndex(pixels.ScanLine(1), x++, pf, index);
  TImage image;
  image.Replace(std::move(pixels));
  return image;
}

std::bitset<256> Set(std::initializer_list<int> indexes) {
  std::bitset<256> set;
  for (int i : indexes) set[size_t(i)] = true;
  return set;
}

TEST(ImageIndexes, TheAnswerStaysTrueThroughPaintsNewEntryColoursAndOtherEdits) {
  for (TPixelFormat pf : {pf8bit, pf4bit}) {
    SCOPED_TRACE(pf == pf8bit ? "8 bits" : "4 bits");
    TImage image = Indexed(pf, {0, 0, 1, 1, 2, 2}, {3, 3, 3, 3, 4, 4});
    EXPECT_EQ(image.IndexesInUse(), Set({0, 1, 2, 3, 4}));
    // The two pixels of index 2 painted in entry 0's colour: 2 is free.
    image.Paint([](TBitmap& b) {
      b.Canvas().SetPixel(4, 0, Entry(0));
      b.Canvas().SetPixel(5, 0, Entry(0));
    });
    EXPECT_EQ(image.IndexesInUse(), Set({0, 1, 3, 4}));
    // The whole bottom row, half the pixels, in entry 1's.
    image.Paint([](TBitmap& b) {
      TCanvas& c = b.Canvas();
      c.Pen().Color = c.Brush().Color = Entry(1);
      c.Rectangle(0, 1, 6, 2);
    });
    EXPECT_EQ(image.IndexesInUse(), Set({0, 1}));
    // A new colour for an entry: every pixel keeps its index.
    TColourMap map{};
    GetColourMap(*image, map);
    map[1] = RGBColor(1, 2, 3);
    image.SetColourMap(map, pf == pf8bit ? 7 : 3);
    EXPECT_EQ(image.IndexesInUse(), Set({0, 1}));
    // A write of the pixels of its own.
    SetPixelIndex(image.Edit().ScanLine(0), 0, pf, 5);
    EXPECT_EQ(image.IndexesInUse(), Set({0, 1, 5}));
  }
}

TEST(ImageIndexes, ARowWrittenKeepsTheAnswerInStep) {
  for (TPixelFormat pf : {pf8bit, pf4bit, pf1bit}) {
    SCOPED_TRACE(BitsPerPixel(pf));
    // At 1 bit the two entries: 0 and 1 on top, 1 below.
    const bool mono = pf == pf1bit;
    TImage image = mono ? Indexed(pf, {0, 0, 1, 1, 0, 1}, {1, 1, 1, 1, 1, 1})
                        : Indexed(pf, {0, 0, 1, 1, 2, 2}, {3, 3, 3, 3, 4, 4});
    EXPECT_EQ(image.IndexesInUse(), mono ? Set({0, 1}) : Set({0, 1, 2, 3, 4}));
    // The top row written with index 1 (8 bits) or entry 1's bits: 0 and 2 are free, 1 is still in use.
    const std::vector<uint8_t> row = pf == pf8bit   ? std::vector<uint8_t>{1, 1, 1, 1, 1, 1}
                                     : pf == pf4bit ? std::vector<uint8_t>{0x11, 0x11, 0x11}
                                                    : std::vector<uint8_t>{0xFC};
    image.WriteRow(0, row);
    EXPECT_EQ(image.IndexesInUse(), mono ? Set({1}) : Set({1, 3, 4}));
    // Written again as it is: nothing changes.
    image.WriteRow(0, row);
    EXPECT_EQ(image.IndexesInUse(), mono ? Set({1}) : Set({1, 3, 4}));
  }
}

TEST(ImageIndexes, APaintingOfMoreThanHalfThePixelsIsCountedAgainAfterwards) {
  TImage image = Indexed(pf8bit, {0, 0, 1, 1, 2, 2}, {3, 3, 3, 3, 4, 4});
  EXPECT_EQ(image.IndexesInUse(), Set({0, 1, 2, 3, 4}));
  image.Paint([](TBitmap& b) {
    TCanvas& c = b.Canvas();
    c.Pen().Color = c.Brush().Color = Entry(5);
    c.Rectangle(0, 0, 5, 2);
  });
  EXPECT_EQ(image.IndexesInUse(), Set({2, 4, 5}));
}

TEST(ImageIndexes, ATransparentIndexAndASmoothedDrawingAreFollowed) {
  // Index 3 is the file's transparent one, which the painting keeps for its own colour.
  TImage image = Indexed(pf8bit, {0, 0, 1, 1, 2, 2}, {3, 3, 3, 3, 4, 4});
  image.TakeReadColour(true, Entry(3));
  image.TakeTransparentIndex(3, image->Palette());
  ASSERT_EQ(image.TransparentEntry().index, 3);
  EXPECT_EQ(image.IndexesInUse(), Set({0, 1, 2, 3, 4}));
  image.Paint([](TBitmap& b) {
    b.Canvas().SetPixel(0, 0, Entry(5));
    b.Canvas().SetPixel(1, 0, Entry(5));
  });
  EXPECT_EQ(image.IndexesInUse(), Set({1, 2, 3, 4, 5}));
  // A drawing at 24 bits leaves the palette: no index is in use.
  image.Paint([](TBitmap& b) { b.SetPixelFormat(pf24bit); }, true);
  EXPECT_EQ(image.IndexesInUse(), Set({}));
}

TEST(ImageIndexes, AnEditThatChangesNoIndexFollowsTheCountWithoutCountingAgain) {
  // A pixel changed behind the image's back (no edit) is seen only by a count made afterwards:
  // each change below that keeps every index must leave the old count standing, an edit of the
  // pixels must not.
  const struct {
    const char* name;
    std::function<void(TImage&)> change;
    bool counted;
  } cases[] = {
      {"Transparent on and off",
       [](TImage& i) {
         i.SetTransparent(true);
         i.SetTransparent(false);
       },
       false},
      {"a new transparent colour", [](TImage& i) { i.SetTransparentColour(RGBColor(9, 9, 9)); }, false},
      {"palette transparency and an entry of its array",
       [](TImage& i) {
         i.SetPaletteTransparency(true);
         i.SetPaletteArrayEntry(2, 40);
         i.SetPaletteTransparency(false);
       },
       false},
      {"a colour edit of the palette alone",
       [](TImage& i) {
         i.EditColours(
             [](TBitmap& b) {
               std::vector<TRGBQuad> palette = b.Palette();
               palette[0] = RGBQuad(1, 2, 3);
               b.SetColorTable(palette);
             },
             true);
       },
       false},
      {"an edit of the pixels", [](TImage& i) { i.Edit(); }, true},
      {"a colour edit that may move pixels", [](TImage& i) { i.EditColours([](TBitmap&) {}); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TImage image = Indexed(pf8bit, {0, 0, 1, 1, 2, 2}, {3, 3, 3, 3, 4, 4});
    ASSERT_EQ(image.IndexesInUse(), Set({0, 1, 2, 3, 4}));
    SetPixelIndex(const_cast<TBitmap&>(image.Pixels()).ScanLine(0), 0, pf8bit, 5);
    c.change(image);
    EXPECT_EQ(image.IndexesInUse(), c.counted ? Set({0, 1, 2, 3, 4, 5}) : Set({0, 1, 2, 3, 4}));
  }
}

}  // namespace
}  // namespace vl
