#include "imageprocs/transparency/transparent_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "imageprocs/transparency/kept_transparency.h"
#include "tests/imageprocs/colour_testing.h"

using namespace vl;
using vltest::Indexes;
using vltest::PaletteColours;

namespace {

const TColor kBlack = 0, kBlue = RGBColor(0, 0, 255), kPureRed = RGBColor(255, 0, 0);

TTransparentArray AlphaOf(std::vector<uint8_t> first) {
  TTransparentArray alpha;
  alpha.fill(255);
  for (size_t i = 0; i < first.size(); ++i) alpha[i] = first[i];
  return alpha;
}

TEST(TransparentKeys, PaletteAlphaIsFlattenedEntryByEntryAsAChannelIs) {
  TBitmap image = vltest::Indexed(pf8bit, {RGBColor(200, 30, 40), kPureRed, kBlue}, {{0, 1, 2, 0}});
  FlattenPaletteAlpha(image, AlphaOf({128, 0, 255}), RGBColor(0x33, 0x66, 0x99));
  // 128/255 of the colour and 127/255 of the background, rounded (125.79, 65.86, 96.28); alpha 0
  // is the background, 255 the colour.
  const std::vector<TColor> palette = PaletteColours(image);
  EXPECT_EQ(palette[0], RGBColor(126, 66, 96));
  EXPECT_EQ(palette[1], RGBColor(0x33, 0x66, 0x99));
  EXPECT_EQ(palette[2], kBlue);
  EXPECT_EQ(Indexes(image), (std::vector<int>{0, 1, 2, 0}));
  TBitmap wide = vltest::Bitmap24({{kPureRed}});
  FlattenPaletteAlpha(wide, AlphaOf({0}), kBlack);  // no palette: nothing
  EXPECT_EQ(wide.PixelColor(0, 0), kPureRed);
}

TEST(TransparentKeys, TheFullyClearEntriesBecomeOneTransparentIndex) {
  // Entries 1 and 3 fully clear, 0 half: the pixels of 3 join those of 1, the first one used.
  TBitmap image = vltest::Indexed(pf4bit, {kPureRed, kBlue, kPureRed, kBlack}, {{0, 3, 1, 2, 3}});
  EXPECT_EQ(FlattenPaletteAlphaKeepingClear(image, AlphaOf({128, 0, 255, 0}), kBlack), 1);
  EXPECT_EQ(Indexes(image), (std::vector<int>{0, 1, 1, 2, 1}));
  EXPECT_EQ(PaletteColours(image)[1], kBlack);
  // Entry 1 unused: the transparent one is 3.
  TBitmap other = vltest::Indexed(pf8bit, {kPureRed, kBlue, kPureRed, kBlack}, {{0, 3, 2}});
  EXPECT_EQ(FlattenPaletteAlphaKeepingClear(other, AlphaOf({255, 0, 255, 0}), kBlack), 3);
  EXPECT_EQ(Indexes(other), (std::vector<int>{0, 3, 2}));
  // Nothing fully clear.
  EXPECT_EQ(FlattenPaletteAlphaKeepingClear(other, AlphaOf({1}), kBlack), -1);
}

TEST(TransparentKeys, AnEntryThatRepeatsAColourTakesTheNearestFreeOne) {
  // The entries after these three are black too.
  TBitmap image = vltest::Indexed(pf8bit, {kBlack, kBlue, kBlack}, {{0, 1, 2}});
  EXPECT_EQ(MakeEntryUnique(image, 1), kBlue);  // already its own
  EXPECT_EQ(MakeEntryUnique(image, 2), RGBColor(0, 0, 1));
  const std::vector<TColor> palette = PaletteColours(image);
  EXPECT_EQ(std::vector<TColor>(palette.begin(), palette.begin() + 4),
            (std::vector<TColor>{kBlack, kBlue, RGBColor(0, 0, 1), kBlack}));
  EXPECT_EQ(Indexes(image), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(MakeEntryUnique(image, 256), std::nullopt);
  // White is at the top of every channel: the nearest free colour lies below it.
  TBitmap white = vltest::Indexed(pf1bit, {clWhite, clWhite}, {{0, 1}});
  EXPECT_EQ(MakeEntryUnique(white, 1), RGBColor(254, 255, 255));
}

TEST(TransparentKeys, MarkedPixelsGetAnEntryNoOtherPixelTakes) {
  // Red everywhere; the channel marks the first and the last pixel.
  TBitmap image = vltest::Bitmap24({{kPureRed, kPureRed, kBlue, kPureRed}});
  TBitmap channel = GreyChannel(4, 1, 255);
  channel.ScanLine(0)[0] = 0;
  channel.ScanLine(0)[3] = 0;
  TBitmap reduced;
  const int index = ReduceKeepingChannel(image, channel, reduced, kPureRed);
  ASSERT_GE(index, 0);
  ASSERT_EQ(reduced.PixelFormat(), pf8bit);
  const std::vector<int> indexes = Indexes(reduced);
  EXPECT_EQ(indexes[0], index);
  EXPECT_EQ(indexes[3], index);
  EXPECT_NE(indexes[1], index);
  EXPECT_EQ(reduced.PixelColor(1, 0), kPureRed);
  EXPECT_EQ(reduced.PixelColor(2, 0), kBlue);
  EXPECT_EQ(reduced.PixelColor(0, 0), RGBColor(254, 0, 0));  // the free colour nearest to red
  // Nothing marked: a plain reduction.
  EXPECT_EQ(ReduceKeepingChannel(image, GreyChannel(4, 1, 255), reduced, kPureRed), -1);
  EXPECT_EQ(reduced.PixelColor(0, 0), kPureRed);
  // The painting alone.
  TBitmap painted(image);
  EXPECT_EQ(PaintMarkedFree(painted, channel, kBlue), RGBColor(0, 0, 254));
  EXPECT_EQ(painted.PixelColor(3, 0), RGBColor(0, 0, 254));
  EXPECT_EQ(painted.PixelColor(1, 0), kPureRed);
}

// A channel of 0 where the pixel is marked, 255 elsewhere, one row.
TBitmap MarkRow(std::vector<bool> marked) {
  TBitmap channel = GreyChannel(int(marked.size()), 1, 255);
  for (size_t x = 0; x < marked.size(); ++x)
    if (marked[x]) channel.ScanLine(0)[x] = 0;
  return channel;
}

TEST(TransparentKeys, MarkedPixelsGoOntoAnIndexNoOtherPixelTakes) {
  const TColor kRed = kPureRed;
  const struct {
    const char* name;
    TPixelFormat pf;
    std::vector<TColor> palette;
    std::vector<int> pixels;
    std::vector<bool> marked;
    int index;
    std::vector<int> after;
  } cases[] = {
      {"theirs already", pf8bit, {kRed, kBlue, kBlack}, {2, 0, 1, 2}, {true, false, false, true}, 2, {2, 0, 1, 2}},
      // Others take 0 and 1: of the free entries 2 holds red, the colour of the first marked.
      {"shared with others", pf4bit, {kRed, kBlue, kRed, kBlack}, {0, 0, 1, 0}, {true, false, false, true}, 2,
       {2, 0, 1, 2}},
      // Two indexes marked: the free entry nearest to blue, the first marked pixel's colour.
      {"on two indexes", pf4bit, {kRed, kBlue, RGBColor(0, 0, 200), kBlack}, {1, 0, 1, 3},
       {true, false, false, true}, 2, {2, 0, 1, 2}},
      {"none marked", pf8bit, {kRed, kBlue}, {1, 1, 0}, {false, false, false}, 2, {1, 1, 0}},
      {"no index to spare", pf1bit, {kBlack, clWhite}, {0, 1, 1}, {false, true, false}, -1, {0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap image = vltest::Indexed(c.pf, c.palette, {c.pixels});
    EXPECT_EQ(PlaceMarkedOnOwnIndex(image, MarkRow(c.marked)), c.index);
    EXPECT_EQ(Indexes(image), c.after);
  }
  // A channel of another size, or no palette: nothing.
  TBitmap image = vltest::Indexed(pf8bit, {kRed}, {{0, 0}});
  EXPECT_EQ(PlaceMarkedOnOwnIndex(image, MarkRow({true})), -1);
  TBitmap wide = vltest::Bitmap24({{kRed}});
  EXPECT_EQ(PlaceMarkedOnOwnIndex(wide, MarkRow({true})), -1);
}

TEST(TransparentKeys, MarkedPixelsKeepAnEntryAtFourAndOneBits) {
  // Red, blue and green visible; the channel marks the second and the last pixel.
  TBitmap image = vltest::Bitmap24({{kPureRed, kPureRed, kBlue, RGBColor(0, 255, 0), kPureRed}});
  const TBitmap channel = MarkRow({false, true, false, false, true});
  TBitmap reduced;
  // Four bits: the three colours exact in the first entries (tree order), the marked pixels on
  // the entry after them.
  EXPECT_EQ(ReduceKeepingChannel(image, channel, reduced, kPureRed, pf4bit), 3);
  ASSERT_EQ(reduced.PixelFormat(), pf4bit);
  EXPECT_EQ(Indexes(reduced), (std::vector<int>{2, 3, 0, 1, 3}));
  EXPECT_EQ(PaletteColours(reduced)[3], RGBColor(254, 0, 0));  // the free colour nearest to red
  // One bit: the visible pixels share their average colour, ((255 + 0 + 0) / 3, 255 / 3,
  // 255 / 3) rounded: (85, 85, 85); the marked ones the other entry.
  EXPECT_EQ(ReduceKeepingChannel(image, channel, reduced, kPureRed, pf1bit), 1);
  ASSERT_EQ(reduced.PixelFormat(), pf1bit);
  EXPECT_EQ(Indexes(reduced), (std::vector<int>{0, 1, 0, 0, 1}));
  EXPECT_EQ(PaletteColours(reduced)[0], RGBColor(85, 85, 85));
}

}  // namespace

TEST(TransparentKeys, AWriteShowsOnlyThePixelsWhoseValueChanges) {
  // 24 bits: of four pixels, the second and fourth change; 8 bits: the third.
  TBitmap image(4, 1, pf24bit);
  for (int x = 0; x < 4; ++x) image.SetPixelColor(x, 0, RGBColor(10, 20, 30));
  const TKeptPixels before(image, Rect(0, 0, 4, 1));
  image.SetPixelColor(1, 0, RGBColor(10, 20, 31));
  image.SetPixelColor(3, 0, RGBColor(0, 0, 0));
  TBitmap channel = GreyChannel(4, 1, 0);
  before.ShowChanged(image, channel);
  EXPECT_EQ(std::vector<uint8_t>(channel.ScanLine(0), channel.ScanLine(0) + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
  const uint8_t old8[] = {1, 2, 3, 4}, new8[] = {1, 2, 9, 4};
  TBitmap channel8 = GreyChannel(4, 1, 0);
  ShowChangedPixels(old8, new8, pf8bit, 4, 0, channel8);
  EXPECT_EQ(std::vector<uint8_t>(channel8.ScanLine(0), channel8.ScanLine(0) + 4), (std::vector<uint8_t>{0, 0, 255, 0}));
  // 4 bits: the high nibble of the first byte is pixel 0, the low nibble pixel 1.
  const uint8_t old4[] = {0x12, 0x34}, new4[] = {0x13, 0x34};
  TBitmap channel4 = GreyChannel(4, 1, 0);
  ShowChangedPixels(old4, new4, pf4bit, 4, 0, channel4);
  EXPECT_EQ(std::vector<uint8_t>(channel4.ScanLine(0), channel4.ScanLine(0) + 4), (std::vector<uint8_t>{0, 255, 0, 0}));
}

TEST(TransparentKeys, KeptPixelsTellTheChangesInTheirRectangleOnly) {
  // A rectangle of columns 3 to 5 of rows 1 and 2, kept before the pixels of columns 3 to 6
  // change: only its own become shown, at 24 bits and below 8 bits, where the rectangle starts
  // inside a byte (the columns before it in that byte are kept too, and stayed as they were).
  for (const TPixelFormat pf : {pf24bit, pf4bit, pf1bit}) {
    TBitmap image(7, 4, pf);
    const TKeptPixels before(image, Rect(3, 1, 6, 3));
    for (int y = 0; y < 4; ++y)
      for (int x = 3; x < 7; ++x) image.SetPixelColor(x, y, clBlack);
    TBitmap channel = GreyChannel(7, 4, 0);
    before.ShowChanged(image, channel);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(channel.ScanLine(y)[x], (y >= 1 && y < 3 && x >= 3 && x < 6) ? 255 : 0) << pf << ": " << x << "," << y;
  }
  // A rectangle reaching past the image keeps the part inside; one outside keeps nothing.
  TBitmap image(3, 2, pf8bit);
  const TKeptPixels inside(image, Rect(-5, -5, 2, 9)), outside(image, Rect(4, 0, 9, 2));
  image.SetPixelColor(1, 1, clBlack);
  image.SetPixelColor(2, 0, clBlack);
  TBitmap channel = GreyChannel(3, 2, 0);
  outside.ShowChanged(image, channel);
  EXPECT_EQ(channel.ScanLine(1)[1] + channel.ScanLine(0)[2], 0);
  inside.ShowChanged(image, channel);
  EXPECT_EQ(channel.ScanLine(1)[1], 255);
  EXPECT_EQ(channel.ScanLine(0)[2], 0);
}

TEST(TransparentKeys, AKeyChannelStaysTwoLevelAfterGradedText) {
  // Old 0, 0, 255, 0; text graded them 127, 128, 200, 0: a pixel covered at least half shows.
  TBitmap before = GreyChannel(4, 1, 0), after = GreyChannel(4, 1, 0);
  const uint8_t old[] = {0, 0, 255, 0}, now[] = {127, 128, 200, 0};
  std::copy(old, old + 4, before.ScanLine(0));
  std::copy(now, now + 4, after.ScanLine(0));
  SettleKeyChannel(before, after);
  EXPECT_EQ(std::vector<uint8_t>(after.ScanLine(0), after.ScanLine(0) + 4), (std::vector<uint8_t>{0, 255, 255, 0}));
}

// A 24-bit image of four black pixels whose transparency is a file's index, held as a key channel
// (its pixels 0 and 2 transparent).
struct KeyedFour {
  TBitmap image{4, 1, pf24bit};
  TAlpha alpha;
  KeyedFour() {
    for (int x = 0; x < 4; ++x) image.SetPixelColor(x, 0, clBlack);
    alpha.SetTransparencyType(ttGIF);
    alpha.SetMarked(true);
    TBitmap channel = GreyChannel(4, 1, 255);
    channel.ScanLine(0)[0] = 0;
    channel.ScanLine(0)[2] = 0;
    HoldKeyChannel(alpha, std::move(channel));
  }
  std::vector<uint8_t> Marks() const {
    const uint8_t* a = alpha.AlphaChannel().ScanLine(0);
    return {a, a + 4};
  }
};

TEST(TransparentKeys, APaintingKeepsTheMarksOfThePixelsItLeftAsTheyWere) {
  // Pixels 0 to 2 painted: 0 in the colour it had keeps its mark (transparent), 1 changed and
  // shows, 2 changed and shows; 3 was not painted.
  KeyedFour k;
  {
    const TPaintKeeping painting(k.image, k.alpha, -1);
    TCanvas& canvas = k.image.Canvas();
    canvas.SetPixel(0, 0, clBlack);
    canvas.SetPixel(1, 0, RGBColor(255, 0, 0));
    canvas.SetPixel(2, 0, RGBColor(0, 0, 255));
  }
  EXPECT_EQ(k.Marks(), (std::vector<uint8_t>{0, 255, 255, 255}));
  // Painted twice in one drawing, first away from its colour and then back to it: as it was.
  KeyedFour again;
  {
    const TPaintKeeping painting(again.image, again.alpha, -1);
    TCanvas& canvas = again.image.Canvas();
    canvas.SetPixel(2, 0, RGBColor(255, 0, 0));
    canvas.SetPixel(2, 0, clBlack);
  }
  EXPECT_EQ(again.Marks(), (std::vector<uint8_t>{0, 255, 0, 255}));
}

TEST(TransparentKeys, APaintingInTheHoleColourMakesItsPixelsTransparent) {
  // The transparent colour red: pixel 1 painted red becomes transparent, pixel 3 painted blue
  // shows, pixel 0 painted in the colour it had stays transparent.
  KeyedFour k;
  {
    const TPaintKeeping painting(k.image, k.alpha, -1, RGBColor(255, 0, 0));
    TCanvas& canvas = k.image.Canvas();
    canvas.SetPixel(0, 0, clBlack);
    canvas.SetPixel(1, 0, RGBColor(255, 0, 0));
    canvas.SetPixel(3, 0, RGBColor(0, 0, 255));
  }
  EXPECT_EQ(k.Marks(), (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST(TransparentKeys, APaintingOnAPaletteGivesItsTransparentEntryOnlyItsOwnColour) {
  // Entry 1 white is the transparent one and the palette has no other white; (250, 250, 250) is
  // nearest to it, yet takes entry 2 (200, 200, 200), the nearest of the others. White itself
  // makes a hole.
  TBitmap image(3, 1, pf8bit);
  std::vector<TRGBQuad> palette(256, RGBQuad(0, 0, 0));
  palette[1] = RGBQuad(255, 255, 255);
  palette[2] = RGBQuad(200, 200, 200);
  image.SetColorTable(palette);
  TAlpha alpha;
  {
    const TPaintKeeping painting(image, alpha, 1);
    image.Canvas().SetPixel(0, 0, RGBColor(250, 250, 250));
    image.Canvas().SetPixel(1, 0, clWhite);
  }
  EXPECT_EQ(image.ScanLine(0)[0], 2);
  EXPECT_EQ(image.ScanLine(0)[1], 1);
  // Without the reserved entry the near colour takes it.
  image.Canvas().SetPixel(2, 0, RGBColor(250, 250, 250));
  EXPECT_EQ(image.ScanLine(0)[2], 1);
}
