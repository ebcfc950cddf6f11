/*
 * Tests the alpha companion TAlpha: its default and reset state, deep copy, palette transparency
 * detection, range-checked pixel access, geometry that keeps an 8-bit grey channel, opaque
 * filling, and how a marked transparent index turns into a key channel. The helpers Fill and Rows
 * convert between nested int grids and the channel, so each test can compare whole channels at
 * once. ExpectDefaults states the state both a new and a reset TAlpha must show. Every test builds
 * its own TAlpha, and no state is shared between tests.
 */
#include "imageprocs/transparency/alpha.h"

#include <gtest/gtest.h>

#include "imageprocs/messages.h"
#include "imageprocs/resize.h"
#include "platform/core/exceptions.h"
#include "tests/imageprocs/colour_testing.h"

using namespace vl;
using vltest::Indexes;
using vltest::PaletteColours;

namespace {

// A channel from rows of alpha values.
void Fill(TAlpha& a, const std::vector<std::vector<int>>& rows) {
  // The width comes from the first row, so rows must be non-empty and all of one length. The size
  // is set before any pixel is written because SetAlphaPixel throws outside the channel.
  a.SetWidth(int(rows[0].size()));
  a.SetHeight(int(rows.size()));
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) a.SetAlphaPixel(x, y, uint8_t(rows[y][x]));
}

// Reads the channel row by row; a channel with no rows gives an empty grid, which the "no rows"
// crop case relies on.
std::vector<std::vector<int>> Rows(const TAlpha& a) {
  std::vector<std::vector<int>> rows(a.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) rows[y].push_back(a.GetAlphaPixel(x, y));
  return rows;
}

// Every shape-changing operation must leave the channel 8-bit with the grey palette; the tests
// call this after each one.
void ExpectGreyChannel(const TAlpha& a) {
  EXPECT_EQ(a.AlphaChannel().PixelFormat(), pf8bit);
  EXPECT_EQ(a.AlphaChannel().Palette(), std::vector<TRGBQuad>(GreyPalette().begin(), GreyPalette().end()));
}

// All 256 table entries are checked: a reset transparent array reads 255 (opaque) and a reset
// palette reads 0.
void ExpectDefaults(const TAlpha& a) {
  EXPECT_EQ(a.TransparencyType(), ttNone);
  EXPECT_EQ(a.Width(), 0);
  EXPECT_EQ(a.Height(), 0);
  ExpectGreyChannel(a);
  EXPECT_FALSE(a.HasSingleTransparency());
  EXPECT_EQ(a.SingleTransColour(), 0u);
  EXPECT_EQ(a.ArraySize(), 0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(a.GetTransparentArrayEntry(uint8_t(i)), 255);
    ASSERT_EQ(a.GetPaletteEntry(uint8_t(i)), 0u);
  }
  EXPECT_EQ(a.Grey() + a.Red() + a.Green() + a.Blue() + a.TransparentIndex(), 0);
}

}  // namespace

TEST(Alpha, NewResetAndAssign) {
  TAlpha a;
  ExpectDefaults(a);

  TAlpha source;
  Fill(source, {{1, 2}, {3, 4}});
  source.SetTransparencyType(ttSingleRGB);
  source.SetRed(1);
  source.SetGreen(2);
  source.SetBlue(3);
  source.SetGrey(4);
  source.SetHasSingleTransparency(true);
  source.SetSingleTransColour(0x0A0B0C);
  source.SetArraySize(9);
  source.SetTransparentIndex(5);
  source.SetPaletteEntry(255, 0x123456);
  source.SetTransparentArrayEntry(200, 7);
  a.Assign(source);
  source.SetAlphaPixel(0, 0, 99);  // the copy has a channel of its own
  EXPECT_EQ(Rows(a), (std::vector<std::vector<int>>{{1, 2}, {3, 4}}));
  EXPECT_EQ(a.TransparencyType(), ttSingleRGB);
  EXPECT_EQ(a.Red(), 1);
  EXPECT_EQ(a.Green(), 2);
  EXPECT_EQ(a.Blue(), 3);
  EXPECT_EQ(a.Grey(), 4);
  EXPECT_TRUE(a.HasSingleTransparency());
  EXPECT_EQ(a.SingleTransColour(), 0x0A0B0Cu);
  EXPECT_EQ(a.ArraySize(), 9);
  EXPECT_EQ(a.TransparentIndex(), 5);
  EXPECT_EQ(a.GetPaletteEntry(255), 0x123456u);
  EXPECT_EQ(a.GetTransparentArrayEntry(200), 7);

  // The channel object lives as long as the companion; Reset empties it in place.
  TBitmap* channel = &a.AlphaChannel();
  a.Reset();
  ExpectDefaults(a);
  EXPECT_EQ(&a.AlphaChannel(), channel);
}

TEST(Alpha, TransparentArraySetsItsSize) {
  TAlpha a;
  TTransparentArray t;
  t.fill(255);
  // The size is set first so the next call shows that an all-opaque array leaves it alone.
  a.SetArraySize(3);
  a.SetTransparentArray(t);
  EXPECT_EQ(a.ArraySize(), 3);  // all 255: the size stays
  t[3] = 0;
  t[7] = 128;
  a.SetTransparentArray(t);
  // The size becomes one past the last non-255 entry: the last is t[7] = 128, so 7 + 1 = 8, even
  // though t[3] = 0 comes earlier.
  EXPECT_EQ(a.ArraySize(), 8);
  EXPECT_EQ(a.TransparentArray(), t);
}

TEST(Alpha, FindPaletteTransparency) {
  struct Case {
    const char* name;
    std::vector<int> entries;  // the first ArraySize entries
    TTransparencyType kind;
    int index;
    bool single;
  } cases[] = {
      {"one transparent index", {255, 0, 255, 255}, ttGIF, 1, true},
      {"two zeros", {0, 0}, ttPalette, 0, false},
      {"a partial alpha", {255, 200}, ttPalette, 0, false},
      {"a zero, then a partial alpha", {255, 0, 30}, ttPalette, 1, false},
      {"all opaque: unchanged", {255, 255}, ttSingleGrey, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAlpha a;
    // Each palette entry gets a distinct colour, so SingleTransColour reveals which index was
    // picked.
    for (int i = 0; i < 256; ++i) a.SetPaletteEntry(uint8_t(i), RGBColor(uint8_t(i), 0, 1));
    // This prior state shows what FindPaletteTransparency overwrites. With a non-zero ArraySize,
    // the index ends as the first zero entry, or 0 when there is none, even in the all-opaque case
    // that keeps the kind.
    a.SetTransparencyType(ttSingleGrey);
    a.SetHasSingleTransparency(true);
    a.SetTransparentIndex(9);
    for (size_t i = 0; i < c.entries.size(); ++i) a.SetTransparentArrayEntry(uint8_t(i), uint8_t(c.entries[i]));
    // Set after the entries; only the first ArraySize entries are examined.
    a.SetArraySize(uint16_t(c.entries.size()));
    a.FindPaletteTransparency();
    EXPECT_EQ(a.TransparencyType(), c.kind);
    EXPECT_EQ(a.TransparentIndex(), c.index);
    EXPECT_EQ(a.HasSingleTransparency(), c.single);
    if (c.kind == ttGIF) {
      EXPECT_EQ(a.SingleTransColour(), RGBColor(uint8_t(c.index), 0, 1));
    }
  }
  // ArraySize 0: nothing at all, not even the index.
  TAlpha a;
  a.SetTransparentIndex(9);
  a.SetTransparentArrayEntry(0, 0);
  a.FindPaletteTransparency();
  EXPECT_EQ(a.TransparencyType(), ttNone);
  EXPECT_EQ(a.TransparentIndex(), 9);
}

TEST(Alpha, PixelAccessIsRangeChecked) {
  TAlpha a;
  Fill(a, {{10, 20, 30}, {40, 50, 60}});
  EXPECT_EQ(a.GetAlphaPixel(2, 1), 60);
  // One point just past each edge; the trace label x * 10 + y reads 30, 2, -10 and -1.
  for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
    SCOPED_TRACE(x * 10 + y);
    try {
      a.GetAlphaPixel(x, y);
      FAIL() << "no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), msg::kPixelCoordinateOutOfRange);
    }
    EXPECT_THROW(a.SetAlphaPixel(x, y, 0), EInvalidGraphic);
  }
  // The failed writes changed nothing.
  EXPECT_EQ(Rows(a), (std::vector<std::vector<int>>{{10, 20, 30}, {40, 50, 60}}));
  // New pixels of a larger channel are opaque.
  a.SetWidth(4);
  EXPECT_EQ(Rows(a), (std::vector<std::vector<int>>{{10, 20, 30, 255}, {40, 50, 60, 255}}));
}

TEST(Alpha, CropCutsOrExtends) {
  using Grid = std::vector<std::vector<int>>;
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    Grid rows;
  } cases[] = {
      {"inside", 1, 0, 3, 1, {{2, 3}}},
      {"corners in any order", 3, 1, 1, 0, {{2, 3}}},
      {"beyond every edge", -1, -1, 4, 3, {{0, 0, 0, 0, 0}, {0, 1, 2, 3, 0}, {0, 4, 5, 6, 0}, {0, 0, 0, 0, 0}}},
      {"entirely outside", 10, 10, 12, 11, {{0, 0}}},
      {"no rows", 1, 2, 3, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAlpha a;
    Fill(a, {{1, 2, 3}, {4, 5, 6}});
    a.SetTransparencyType(ttAlpha);
    // The last argument fills pixels outside the old channel, and the corners are exclusive on the
    // right and bottom. For example, (1, 0, 3, 1) keeps columns 1 and 2 of row 0, giving {2, 3}.
    a.Crop(c.x1, c.y1, c.x2, c.y2, 0);
    EXPECT_EQ(Rows(a), c.rows);
    EXPECT_EQ(a.TransparencyType(), ttAlpha);
    ExpectGreyChannel(a);
  }
  // A 5 x 5 channel cropped to (10, 10, 0, 0).
  TAlpha a;
  a.SetWidth(5);
  a.SetHeight(5);
  // The corners are normalised to (0, 0, 10, 10). The old 5 x 5 pixels stay 255, because a grown
  // channel starts opaque, and the new area takes the extra value 0.
  a.Crop(10, 10, 0, 0, 0);
  ASSERT_EQ(a.Width(), 10);
  ASSERT_EQ(a.Height(), 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(a.GetAlphaPixel(x, y), x < 5 && y < 5 ? 255 : 0);
  // A size past the caps is refused and the channel kept.
  EXPECT_THROW(a.Crop(-2000000000, 0, 2000000000, 1, 0), EInvalidGraphic);
  EXPECT_EQ(a.Width(), 10);
}

TEST(Alpha, GeometryKeepsAGreyChannel) {
  TAlpha a;
  Fill(a, {{1, 2, 3}, {4, 5, 6}});
  // FlipX here reverses the order of the rows; FlipY below reverses each row.
  a.FlipX();
  EXPECT_EQ(Rows(a), (std::vector<std::vector<int>>{{4, 5, 6}, {1, 2, 3}}));
  a.FlipY();
  EXPECT_EQ(Rows(a), (std::vector<std::vector<int>>{{6, 5, 4}, {3, 2, 1}}));
  // 90 turns the 2 x 3 grid into 3 rows of 2. Row y is old column 2 - y read top to bottom: column
  // 2 holds 4 and 1, giving {4, 1}.
  a.Rotate(90, 0);
  EXPECT_EQ(Rows(a), (std::vector<std::vector<int>>{{4, 1}, {5, 2}, {6, 3}}));
  ExpectGreyChannel(a);

  // Other angles enlarge the channel and fill the corners with the extra value.
  TAlpha square;
  square.SetWidth(10);
  square.SetHeight(10);
  // At 45 degrees a 10-pixel side spans 10 x (cos 45 + sin 45) = 14.1, so 14. The corner (0, 0)
  // lies outside the turned square and takes the extra value 0, while the centre keeps the opaque
  // 255.
  square.Rotate(45, 0);
  EXPECT_EQ(square.Width(), 14);
  EXPECT_EQ(square.Height(), 14);
  EXPECT_EQ(square.GetAlphaPixel(0, 0), 0);
  EXPECT_EQ(square.GetAlphaPixel(7, 7), 255);
  ExpectGreyChannel(square);

  // Resizing: drop or repeat at 8 bits, or the 24-bit resize brought back to greys, which keeps
  // every value the 24-bit image has (its three components are equal).
  TAlpha b;
  Fill(b, {{0, 255}, {255, 0}});
  // Without resampling, each of the 2 columns is repeated twice to make 4.
  b.Resize(4, 2);
  EXPECT_EQ(Rows(b), (std::vector<std::vector<int>>{{0, 0, 255, 255}, {255, 255, 0, 0}}));
  ExpectGreyChannel(b);
  for (bool resample : {false, true}) {
    SCOPED_TRACE(resample);
    TAlpha u;
    Fill(u, {{0, 40, 80, 120, 160, 200}, {255, 0, 255, 0, 255, 0}, {9, 9, 9, 9, 9, 9}});
    // A 24-bit copy resized with the same arguments is the reference. Its blue component is
    // compared because a grey's three components are equal.
    TBitmap wide = u.AlphaChannel();
    wide.SetPixelFormat(pf24bit);
    TBitmap expected;
    ResizeBitmap(4, 5, expected, wide, resample, 3);
    u.Resize(4, 5, resample, 3);
    ExpectGreyChannel(u);
    ASSERT_EQ(u.Width(), 4);
    ASSERT_EQ(u.Height(), 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(u.GetAlphaPixel(x, y), GetBValue(expected.PixelColor(x, y))) << x << y;
  }
}

TEST(Alpha, OpaqueOnlyForAnAlphaChannelAndInsideIt) {
  const std::vector<std::vector<int>> zeros(3, std::vector<int>(4, 0));
  TAlpha a;
  Fill(a, zeros);
  // With kind ttNone, neither call changes anything.
  a.OpaqueTop(2);
  a.OpaqueRect(0, 0, 4, 3);
  EXPECT_EQ(Rows(a), zeros);  // kind ttNone

  a.SetTransparencyType(ttAlpha);
  // OpaqueTop(1) fills row 0. The rectangles are clipped to the channel: (3, 2, 9, 9) reaches only
  // pixel (3, 2), and (-5, 1, 1, 2) reaches only (0, 1).
  a.OpaqueTop(1);
  a.OpaqueRect(3, 2, 9, 9);
  a.OpaqueRect(-5, 1, 1, 2);
  EXPECT_EQ(Rows(a), (std::vector<std::vector<int>>{{255, 255, 255, 255}, {255, 0, 0, 0}, {0, 0, 0, 255}}));
  // A count past the height fills all 3 rows.
  a.OpaqueTop(99);
  EXPECT_EQ(Rows(a), std::vector<std::vector<int>>(3, std::vector<int>(4, 255)));
}

TEST(Alpha, TransparentIndexOfFollowsTheIndexAFileNamed) {
  // Black twice: index 0 for pixels that show it, index 2 the transparent one.
  const TColor black = 0, blue = RGBColor(0, 0, 255);
  const TBitmap image = vltest::Indexed(pf4bit, {black, blue, black}, {{0, 2, 1}});
  struct Case {
    const char* name;
    TTransparencyType kind;
    int named;
    bool decides;
    TColor colour;
    int index;
  } cases[] = {
      {"the marked index", ttGIF, 2, true, black, 2},
      {"an index that marks nothing (the script gave the colour): the first of the colour", ttGIF, 2, false,
       black, 0},
      // Marks hold whatever colour an edit gave their entry.
      {"a marked index of another colour", ttGIF, 1, true, black, 1},
      {"a marked index past the palette: the first of the colour", ttGIF, 200, true, black, 0},
      {"no index named", ttNone, 2, true, black, 0},
      {"a colour the palette lacks, with no marks", ttGIF, 2, false, RGBColor(1, 2, 3), -1},
      {"a colour the palette lacks, with marks", ttGIF, 2, true, RGBColor(1, 2, 3), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAlpha a;
    a.SetTransparencyType(c.kind);
    a.SetTransparentIndex(uint8_t(c.named));
    // Marked decides whether the named index counts. Without it, or when the index lies past the
    // palette, the first entry of the colour wins, here black at 0. A colour the palette lacks
    // gives -1 unless the marked index decides.
    a.SetMarked(c.decides);
    EXPECT_EQ(TransparentIndexOf(a, image, c.colour), c.index);
  }
  TAlpha named;
  named.SetTransparencyType(ttGIF);
  named.SetMarked(true);
  // A 24-bit image has no palette, so even a marked index gives -1.
  EXPECT_EQ(TransparentIndexOf(named, vltest::Bitmap24({{black}}), black), -1);  // no palette
}

TEST(Alpha, AMarkedIndexBecomesAKeyChannelWhenTheImageLeavesItsPalette) {
  const TColor black = 0, blue = RGBColor(0, 0, 255);
  TBitmap image = vltest::Indexed(pf8bit, {black, blue, black}, {{0, 2, 1}, {2, 2, 0}});
  TAlpha a;
  a.SetTransparencyType(ttGIF);
  a.SetTransparentIndex(2);
  KeepIndexAsChannel(a, image);  // the index marks nothing: nothing
  EXPECT_FALSE(a.KeyChannel());
  a.SetMarked(true);
  // Pixels of index 2 become 0 and all others 255: rows {0, 2, 1} and {2, 2, 0} give {255, 0, 255}
  // and {0, 0, 255}.
  KeepIndexAsChannel(a, image);
  ASSERT_TRUE(a.KeyChannel());
  EXPECT_EQ(Rows(a), (std::vector<std::vector<int>>{{255, 0, 255}, {0, 0, 255}}));
  EXPECT_TRUE(HoldsMarksChannel(a, image));
  // Once held, the channel decides, beside a palette too (an image may come back to one with no
  // index to spare), and a second keep leaves it as it is: the pixels of index 2 no longer count.
  EXPECT_EQ(KeyChannelOf(a, image), &a.AlphaChannel());
  image.ScanLine(0)[0] = 2;
  KeepIndexAsChannel(a, image);
  EXPECT_EQ(Rows(a), (std::vector<std::vector<int>>{{255, 0, 255}, {0, 0, 255}}));
  // Leaving the palette does not drop the held channel, since the sizes still match.
  image.SetPixelFormat(pf24bit);
  EXPECT_EQ(KeyChannelOf(a, image), &a.AlphaChannel());
  EXPECT_EQ(KeyChannelOf(a, vltest::Bitmap24({{black}})), nullptr);  // another size
  // A colour the script gives ends it.
  EndMarks(a);
  EXPECT_FALSE(a.Marked());
  EXPECT_FALSE(a.KeyChannel());
  // The kind survives although the marks and the key are gone.
  EXPECT_EQ(a.TransparencyType(), ttGIF);
  EXPECT_EQ(KeyChannelOf(a, image), nullptr);
  // A 16-bit colour's channel is a key as kind ttAlpha.
  TAlpha wide;
  wide.SetTransparencyType(ttAlpha);
  wide.AlphaChannel() = GreyChannel(3, 2, 0);
  // A ttAlpha channel of matching size is no key until HoldKeyChannel makes it one.
  EXPECT_EQ(KeyChannelOf(wide, image), nullptr);
  HoldKeyChannel(wide, GreyChannel(3, 2, 0));
  EXPECT_EQ(KeyChannelOf(wide, image), &wide.AlphaChannel());
}
