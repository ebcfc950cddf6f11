/*
 * Tests the watermark merges, which lay a source bitmap onto a destination by a placement style, a
 * transparency percentage, an optional transparent colour and an alpha channel or palette
 * transparency, and some pixel and transparency helpers beside them. The helpers build sources
 * whose colours name their coordinates and 8-bit channels marked as alpha. GetWatermarkPixel
 * serves as a per-pixel model that the row-walking merges are checked against. Each refusal test
 * expects kMergeBadSource or kMergeBadDest and also a destination left exactly as it was.
 */
#include "imageprocs/merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "imageprocs/messages.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/palette.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/platform/graphics/graphics_testing.h"

using namespace vl;
using vltest::Solid24;

namespace {

// A 24-bit source whose pixel (x, y) has red x and green y (blue 7), so a merged colour names
// the source pixel it came from.
TBitmap Numbered(int w, int h) {
  // Coordinates are cast to uint8_t, so only sources up to 256 pixels each way keep every colour
  // distinct. Blue 7 keeps every pixel off white, which the placement test reads as "not covered".
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixelColor(x, y, RGBColor(uint8_t(x), uint8_t(y), 7));
  return b;
}

// An alpha channel of the size with every value the given one, or by a function of x and y.
TBitmap Channel(int w, int h, const std::function<uint8_t(int, int)>& value) {
  // Bytes are written straight into each row, one per pixel, and the function is called once per
  // pixel.
  TBitmap c(w, h, pf8bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.ScanLine(y)[x] = value(x, y);
  return c;
}

// The channel alone is not enough: the merges also check the kind, and a ttPalette record is
// refused as "not an alpha channel".
void SetChannel(TAlpha& alpha, TBitmap channel) {
  alpha.AlphaChannel() = std::move(channel);
  alpha.SetTransparencyType(ttAlpha);
}

// The transparency the refusal tests hand a merge of a 3 x 3 source: an opaque channel of its
// size, a channel of another size (2 x 3), palette transparency, and none.
struct RefusalCompanions {
  // The 3 x 3 channel is fully opaque, so a merge that takes it changes pixels only if it does not
  // refuse; `none` stays a default record.
  TAlpha channel, small, palette, none;
  // `small` is one column narrower than the 3 x 3 source, so only its width disagrees.
  RefusalCompanions() {
    SetChannel(channel, Channel(3, 3, [](int, int) { return uint8_t(255); }));
    SetChannel(small, Channel(2, 3, [](int, int) { return uint8_t(255); }));
    palette.SetTransparencyType(ttPalette);
  }
};

TLogPalette LogPaletteOf(const TBitmap& b) {
  TLogPalette p;
  GetLogPalette(b, p);
  return p;
}

// What a merge onto a destination pixel should show by the independent per-pixel mapping:
// -1 when no source pixel covers it, else the source pixel's colour.
int64_t CoveringColour(TWMStyle style, const TBitmap& source, const TBitmap& dest, int x, int y, int ox, int oy) {
  // `covered` says whether any source pixel maps to (x, y); the colour comes back through r, g and
  // b, and `index` is not read here.
  uint8_t r = 0, g = 0, b = 0, index = 0;
  bool covered = false;
  GetWatermarkPixel(r, g, b, covered, index, style, source, dest, x, y, ox, oy, LogPaletteOf(source));
  // Widening to int64_t lets -1 stand apart from the colour values compared against it.
  return covered ? int64_t(RGBColor(r, g, b)) : -1;
}

}  // namespace

// Worked example, "single at -3": a 5 x 2 source at (-3, 1) on a 4 x 3 destination puts source
// column 3 at destination column 0 and column 4 at column 1, so row 1 reads "3040" and the cover
// is Rect(0, 1, 2, 3). Centre ignores the offsets given (99, 99): a 6 x 5 source on 2 x 3 starts
// at source (2, 1), half of each difference. Wrap runs the source on as one stream, so row 1 of "3
// into 4" starts at source column 4 mod 3 = 1. The extreme offsets check that placement far off
// the destination covers nothing and reaches nothing.
TEST(Placement, StylesPutTheSourceWhereTheyShould) {
  // Transparency 0 without an alpha channel copies the source, so each destination pixel shows
  // which source pixel covers it.
  struct Case { const char* what; TWMStyle style; int sw, sh, dw, dh, x, y; std::vector<std::string> rows; TRect cover, read; };
  // Each row lists the destination pixels as "xy" of the covering source pixel, or ".." for none;
  // the cover is the rectangle of destination pixels the merge can change, read the source pixels
  // it reads there (MergeReach).
  const Case cases[] = {
      {"single at -3", wmSingle, 5, 2, 4, 3, -3, 1, {"........", "3040....", "3141...."}, Rect(0, 1, 2, 3),
       Rect(3, 0, 5, 2)},
      {"centre, larger source", wmCentre, 6, 5, 2, 3, 99, 99, {"2131", "2232", "2333"}, Rect(0, 0, 2, 3),
       Rect(2, 1, 4, 4)},
      {"centre, smaller source", wmCentre, 1, 1, 3, 3, 0, 0, {"......", "..00..", "......"}, Rect(1, 1, 2, 2),
       Rect(0, 0, 1, 1)},
      {"tile, odd width", wmTile, 3, 2, 5, 3, 9, 9, {"0010200010", "0111210111", "0010200010"}, Rect(0, 0, 5, 3),
       Rect(0, 0, 3, 2)},
      {"wrap, 3 into 4", wmWrap, 3, 1, 4, 3, 0, 0, {"00102000", "10200010", "20001020"}, Rect(0, 0, 4, 3),
       Rect(0, 0, 3, 1)},
      {"single below the image", wmSingle, 2, 2, 3, 2, 0, 2, {"......", "......"}, TRect{}, TRect{}},
      {"single far off", wmSingle, 2, 2, 3, 2, -2147483647 - 1, 2147483647, {"......", "......"}, TRect{}, TRect{}},
  };
  // Every case is run through both merges and the per-pixel model, so a disagreement points at one
  // of them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBitmap source = Numbered(c.sw, c.sh);
    TBitmap dest = Solid24(c.dw, c.dh, clWhite);
    // No transparent colour and transparency 0: each covered pixel becomes the source colour
    // unchanged.
    EXPECT_EQ(WatermarkBitmap(dest, source, false, 0, 0, c.style, c.x, c.y), kMergeDone);
    TBitmap viaPalette = Solid24(c.dw, c.dh, clWhite);
    EXPECT_EQ(WatermarkPalette(viaPalette, source, false, 0, 0, c.style, c.x, c.y), kMergeDone);
    for (int y = 0; y < c.dh; ++y) {
      std::string row;
      for (int x = 0; x < c.dw; ++x) {
        const TColor got = dest.PixelColor(x, y);
        // Red then green as decimal digits; every case keeps both below 10, so the two-character
        // cells cannot run together.
        row += got == clWhite ? ".." : std::to_string(GetRValue(got)) + std::to_string(GetGValue(got));
        // The per-pixel mapping and the palette merge agree with the row walk.
        const int64_t want = CoveringColour(c.style, source, dest, x, y, c.x, c.y);
        // Where the model finds no covering pixel the destination's white must remain.
        EXPECT_EQ(int64_t(got), want < 0 ? int64_t(clWhite) : want) << x << "," << y;
        EXPECT_EQ(viaPalette.PixelColor(x, y), got) << x << "," << y;
      }
      EXPECT_EQ(row, c.rows[y]) << "row " << y;
    }
    // MergeReach works from the sizes and placement alone, with no bitmaps.
    const TMergeReach reach = MergeReach(c.dw, c.dh, c.sw, c.sh, c.style, c.x, c.y);
    EXPECT_EQ(reach.cover, c.cover);
    EXPECT_EQ(reach.source, c.read);
  }
}

TEST(Placement, TilesOfAFourBitSourceStartAtItsFirstPixel) {
  TBitmap source(3, 1, pf4bit);  // standard colours 9, 10, 12 (red, lime, blue)
  const int indices[] = {9, 10, 12};
  for (int x = 0; x < 3; ++x) vl::SetPixelIndex(source.ScanLine(0), x, pf4bit, indices[x]);
  TBitmap dest = Solid24(8, 2, clWhite);
  EXPECT_EQ(WatermarkBitmap(dest, source, false, 0, 0, wmTile, 0, 0), kMergeDone);
  // The same three colours as TColor values, in index order 9, 10, 12; since the source is one row
  // tall, both destination rows repeat them from column 0.
  const TColor want[] = {0x0000FF, 0x00FF00, 0xFF0000};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dest.PixelColor(x, y), want[x % 3]) << x;
}

// A width or height of 0 leaves the destination as it was in every style and gives an empty cover
// and an empty source rectangle.
TEST(Placement, EmptySourcesCoverNothing) {
  for (TWMStyle style : {wmCentre, wmSingle, wmTile, wmWrap}) {
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
      const TBitmap source(w, h, pf24bit);
      TBitmap dest = vltest::PatternBitmap(5, 4, pf24bit);
      const TBitmap before = dest;
      // Only the unchanged destination is checked here, not the codes returned.
      WatermarkBitmap(dest, source, false, 0, 0, style, 0, 0);
      WatermarkPalette(dest, source, false, 0, 0, style, 0, 0);
      EXPECT_TRUE(vltest::SameBitmap(dest, before)) << int(style);
      EXPECT_EQ(CoveringColour(style, source, dest, 1, 1, 0, 0), -1);
      const TMergeReach reach = MergeReach(5, 4, w, h, style, 0, 0);
      EXPECT_TRUE(reach.cover.IsEmpty() && reach.source.IsEmpty()) << int(style);
    }
    // Tiles of an empty source over a destination of the wrong depth: nothing is visited.
    TBitmap indexed(4, 4, pf8bit);
    // The empty source is seen before the destination's depth, so even an 8-bit destination gets
    // kMergeDone.
    if (style == wmTile || style == wmWrap) {
      EXPECT_EQ(WatermarkBitmap(indexed, TBitmap(0, 2, pf24bit), false, 0, 0, style, 0, 0), kMergeDone);
    }
  }
}

TEST(Blend, TransparencyAndRounding) {
  struct Case { const char* what; double t; uint8_t source, dest, alpha; uint8_t plain, withAlpha; };
  const Case cases[] = {
      {"100 keeps the destination", 100, 200, 10, 255, 10, 10},
      {"150 as 100", 150, 200, 10, 255, 10, 10},
      {"no number as 100", std::nan(""), 200, 10, 255, 10, 10},
      {"0 copies the source", 0, 200, 10, 255, 200, 200},
      {"-20 as 0", -20, 200, 10, 255, 200, 200},
      {"half of 1 over 0", 50, 1, 0, 255, 1, 0},   // 0.5: plain adds 0.5 and truncates, alpha goes to even
      {"half of 3 over 0", 50, 3, 0, 255, 2, 2},   // 1.5
      {"alpha 0 keeps the destination", 0, 200, 10, 0, 200, 10},
      {"alpha 128", 0, 255, 0, 128, 255, 128},
      {"alpha 51 at 50 percent", 50, 200, 100, 51, 150, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBitmap source = Solid24(1, 1, RGBColor(c.source, c.source, c.source));
    TBitmap plain = Solid24(1, 1, RGBColor(c.dest, c.dest, c.dest));
    TBitmap alphaDest = plain;
    // The plain merge rounds by adding 0.5 and truncating; the alpha merge rounds halves to even,
    // which the 0.5 case tells apart (1 against 0).
    EXPECT_EQ(WatermarkBitmap(plain, source, false, 0, c.t, wmSingle, 0, 0), kMergeDone);
    EXPECT_EQ(GetRValue(plain.PixelColor(0, 0)), c.plain);
    TAlpha alpha;
    SetChannel(alpha, Channel(1, 1, [&](int, int) { return c.alpha; }));
    // alphaDest was copied from plain before plain was merged, so both merges start from the same
    // pixel.
    EXPECT_EQ(WatermarkAlpha(alphaDest, source, false, 0, c.t, wmSingle, 0, 0, alpha), kMergeDone);
    EXPECT_EQ(alphaDest.PixelColor(0, 0), RGBColor(c.withAlpha, c.withAlpha, c.withAlpha));
  }
}

// The transparent colour is matched on the palette colour a pixel shows, not on its index, so two
// indices holding one colour are skipped alike.
TEST(Blend, TransparentColourIsComparedOnTheColour) {
  // Indices 3 and 7 hold the same colour: both are left out.
  TBitmap source(4, 1, pf8bit);
  std::vector<TRGBQuad> palette = source.Palette();
  palette[3] = palette[7] = RGBQuad(10, 20, 30);
  source.SetColorTable(palette);
  // In the default palette 0 shows black and 215 white, as the expectations for columns 2 and 3
  // show.
  const uint8_t indices[] = {3, 7, 0, 215};
  for (int x = 0; x < 4; ++x) source.ScanLine(0)[x] = indices[x];
  TBitmap dest = Solid24(4, 1, RGBColor(1, 2, 3));
  EXPECT_EQ(WatermarkBitmap(dest, source, true, RGBColor(10, 20, 30), 0, wmSingle, 0, 0), kMergeDone);
  EXPECT_EQ(dest.PixelColor(0, 0), RGBColor(1, 2, 3));
  EXPECT_EQ(dest.PixelColor(1, 0), RGBColor(1, 2, 3));
  EXPECT_EQ(dest.PixelColor(2, 0), 0u);
  EXPECT_EQ(dest.PixelColor(3, 0), clWhite);
}

// The last case places the 3 x 3 source at y 4 on a 4-row destination: nothing is covered, so it
// returns kMergeDone before the 8-bit destination would be refused.
TEST(WatermarkAlpha, RefusedSourcesAndDestinations) {
  const TBitmap source = Numbered(3, 3);
  const RefusalCompanions a;
  struct Case { const char* what; const TBitmap& source; const TAlpha& alpha; TPixelFormat dest; int y; int want; };
  const TBitmap four(3, 3, pf4bit);
  const Case cases[] = {
      {"not an alpha channel", source, a.palette, pf24bit, 0, kMergeBadSource},
      {"4-bit source", four, a.channel, pf24bit, 0, kMergeBadSource},
      {"channel of another size", source, a.small, pf24bit, 0, kMergeBadSource},
      {"8-bit destination", source, a.channel, pf8bit, 0, kMergeBadDest},
      {"8-bit destination, source below it", source, a.channel, pf8bit, 4, kMergeDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A patterned destination makes any stray write visible to SameBitmap.
    TBitmap dest = vltest::PatternBitmap(4, 4, c.dest);
    const TBitmap before = dest;
    EXPECT_EQ(WatermarkAlpha(dest, c.source, false, 0, 0, wmSingle, 0, c.y, c.alpha), c.want);
    EXPECT_TRUE(vltest::SameBitmap(dest, before));
  }
}

// The source goes in at y 1, so destination row 0 is never reached and source row 1 lands on
// destination row 2.
TEST(WatermarkAlpha, AlphaFollowsTheSourcePixelAndEightBitSourcesUseTheirPalette) {
  TBitmap source(3, 2, pf8bit);  // halftone: 0 black, 215 white, 180 = (255, 0, 0)
  const uint8_t indices[] = {0, 215, 180, 180, 0, 215};
  for (int i = 0; i < 6; ++i) source.ScanLine(i / 3)[i % 3] = indices[i];
  TAlpha alpha;
  SetChannel(alpha, Channel(3, 2, [](int x, int y) { return uint8_t(x == 0 && y == 0 ? 0 : 255); }));
  TBitmap dest = Solid24(3, 3, RGBColor(9, 9, 9));
  // An 8-bit source is read through its palette: index 180 gives (255, 0, 0) and 215 white.
  EXPECT_EQ(WatermarkAlpha(dest, source, false, 0, 0, wmSingle, 0, 1, alpha), kMergeDone);
  EXPECT_EQ(dest.PixelColor(0, 0), RGBColor(9, 9, 9));  // row above the source
  EXPECT_EQ(dest.PixelColor(0, 1), RGBColor(9, 9, 9));  // alpha 0
  EXPECT_EQ(dest.PixelColor(1, 1), clWhite);
  EXPECT_EQ(dest.PixelColor(2, 1), RGBColor(255, 0, 0));
  EXPECT_EQ(dest.PixelColor(0, 2), RGBColor(255, 0, 0));
}

// Palette transparency is read from the array only for entries the array size admits; entries
// beyond it are merged as opaque.
TEST(WatermarkPaletteAlpha, ArraySizeEntryIsRead) {
  TBitmap source(4, 1, pf8bit);
  for (int x = 0; x < 4; ++x) source.ScanLine(0)[x] = uint8_t(x);  // halftone 0..3: black to (0, 0, 153)
  TAlpha alpha;
  alpha.SetTransparencyType(ttPalette);
  for (int i = 0; i < 4; ++i) alpha.SetTransparentArrayEntry(i, 0);
  alpha.SetArraySize(1);  // entries 0 and 1 count; 2 and 3 are opaque
  TBitmap dest = Solid24(4, 1, clWhite);
  EXPECT_EQ(WatermarkPaletteAlpha(dest, source, false, 0, 0, wmSingle, 0, 0, alpha), kMergeDone);
  EXPECT_EQ(dest.PixelColor(0, 0), clWhite);
  EXPECT_EQ(dest.PixelColor(1, 0), clWhite);
  EXPECT_EQ(dest.PixelColor(2, 0), QuadToColor(source.Palette()[2]));
  EXPECT_EQ(dest.PixelColor(3, 0), QuadToColor(source.Palette()[3]));

  // Now only entry 0 is read, at 128: black over white gives 255 x (1 - 128 / 255) = 127 in each
  // channel.
  alpha.SetArraySize(0);
  alpha.SetTransparentArrayEntry(0, 128);  // half over white at 0 percent: (0 + 255) / 2 rounded
  dest = Solid24(4, 1, clWhite);
  WatermarkPaletteAlpha(dest, source, false, 0, 0, wmSingle, 0, 0, alpha);
  EXPECT_EQ(dest.PixelColor(0, 0), RGBColor(127, 127, 127));

  TBitmap dest24 = Solid24(2, 2, clWhite);
  const TBitmap before = dest24;
  // A 24-bit source cannot carry palette transparency, and a record with no transparency gives no
  // alpha to merge by; both are refused without touching dest24.
  EXPECT_EQ(WatermarkPaletteAlpha(dest24, Numbered(2, 2), false, 0, 0, wmSingle, 0, 0, alpha), kMergeBadSource);
  TAlpha none;
  EXPECT_EQ(WatermarkPaletteAlpha(dest24, source, false, 0, 0, wmSingle, 0, 0, none), kMergeBadSource);
  EXPECT_TRUE(vltest::SameBitmap(dest24, before));
}

// Worked numbers at t 50: column 2 blends with weight (255 / 255)(1 - 0.5) = 0.5, so 100 + 0.5 x
// 100 = 150; column 4 with weight (128 / 255) x 0.5 = 0.251, so 100 + 25.1 = 125. Where the
// destination alpha is 0 (columns 1 and 3) the source colour and source alpha are copied whole.
TEST(WatermarkAlphaOnAlpha, KeptChannelsCombine) {
  // Source alpha per column: 0, 255, 255, 128, 128; destination alpha per column: 77, 0, 200, 0, 255.
  const uint8_t as[] = {0, 255, 255, 128, 128}, ad[] = {77, 0, 200, 0, 255};
  const TBitmap source = Solid24(5, 1, RGBColor(200, 200, 200));
  TAlpha sourceAlpha, destAlpha;
  SetChannel(sourceAlpha, Channel(5, 1, [&](int x, int) { return as[x]; }));
  SetChannel(destAlpha, Channel(5, 1, [&](int x, int) { return ad[x]; }));
  TBitmap dest = Solid24(5, 1, RGBColor(100, 100, 100));
  EXPECT_EQ(WatermarkAlphaOnAlpha(dest, source, false, 0, 50, wmSingle, 0, 0, sourceAlpha, destAlpha, true),
            kMergeDone);
  // Copies ignore the percentage; blends use (As / 255)(1 - t).
  const uint8_t colour[] = {100, 200, 150, 200, 125}, alpha[] = {77, 255, 255, 128, 255};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(GetRValue(dest.PixelColor(x, 0)), colour[x]) << x;
    EXPECT_EQ(destAlpha.AlphaChannel().ScanLine(0)[x], alpha[x]) << x;
  }

  // Without KeepAlpha, or a destination channel that is not kept: as WatermarkAlpha.
  for (bool keep : {false, true}) {
    TAlpha otherDest;
    if (keep) otherDest.SetTransparencyType(ttPalette);
    TBitmap d1 = Solid24(5, 1, RGBColor(100, 100, 100)), d2 = d1;
    // Reset each pass, so column 1 reads 0 again before the check below it.
    SetChannel(destAlpha, Channel(5, 1, [&](int x, int) { return ad[x]; }));
    TAlpha& target = keep ? otherDest : destAlpha;
    EXPECT_EQ(WatermarkAlphaOnAlpha(d1, source, false, 0, 50, wmSingle, 0, 0, sourceAlpha, target, keep), kMergeDone);
    WatermarkAlpha(d2, source, false, 0, 50, wmSingle, 0, 0, sourceAlpha);
    EXPECT_TRUE(vltest::SameBitmap(d1, d2));
    // Column 1 started at 0 and would become 255 had the channel been combined.
    EXPECT_EQ(destAlpha.AlphaChannel().ScanLine(0)[1], 0);
  }

  // A destination channel of another size than the destination is refused.
  SetChannel(destAlpha, Channel(4, 1, [](int, int) { return uint8_t(0); }));
  TBitmap d = Solid24(5, 1, RGBColor(100, 100, 100));
  EXPECT_EQ(WatermarkAlphaOnAlpha(d, source, false, 0, 50, wmSingle, 0, 0, sourceAlpha, destAlpha, true),
            kMergeBadSource);
  EXPECT_EQ(d.PixelColor(1, 0), RGBColor(100, 100, 100));
}

TEST(WatermarkPalette, IndexedDestinationsTakeTheNearestEntry) {
  // Black and white: each blended pixel becomes the nearer of the two, entry 0 on a tie.
  TBitmap mono(3, 1, pf1bit);
  TBitmap source(3, 1, pf24bit);
  source.SetPixelColor(0, 0, RGBColor(100, 100, 100));
  source.SetPixelColor(1, 0, RGBColor(128, 128, 127));
  source.SetPixelColor(2, 0, RGBColor(127, 128, 128));
  // Over white at 50 percent: (255 + 100) / 2 = 178 -> white; 191 -> white.
  EXPECT_EQ(WatermarkPalette(mono, source, false, 0, 50, wmSingle, 0, 0), kMergeDone);
  EXPECT_EQ(mono.PixelColor(0, 0), clWhite);
  // At 0 percent the source colours themselves: 100 grey is black; (128, 128, 127) and
  // (127, 128, 128) are nearer to white.
  mono = TBitmap(3, 1, pf1bit);
  EXPECT_EQ(WatermarkPalette(mono, source, false, 0, 0, wmSingle, 0, 0), kMergeDone);
  EXPECT_EQ(mono.PixelColor(0, 0), clBlack);
  EXPECT_EQ(mono.PixelColor(1, 0), clWhite);
  // A palette of two entries at the same distance from the colour: entry 0 wins.
  TBitmap tie(1, 1, pf1bit);
  // Both entries lie 10 from blue 20, so only the tie rule chooses.
  tie.SetColorTable(std::vector<TRGBQuad>{RGBQuad(0, 0, 10), RGBQuad(0, 0, 30)});
  EXPECT_EQ(WatermarkPalette(tie, Solid24(1, 1, RGBColor(0, 0, 20)), false, 0, 0, wmSingle, 0, 0), kMergeDone);
  EXPECT_EQ(GetPixelIndex(tie.ScanLine(0), 0, pf1bit), 0);

  // Every style onto an 8-bit destination agrees with the per-pixel model.
  const TBitmap watermark = vltest::PatternBitmap(5, 3, pf4bit);
  // Offsets (2, -1) and t 30 across every style; the model blends each covered pixel, rounds by
  // adding 0.5 and truncating, then takes the nearest entry of the destination's own palette.
  // Pixels showing the watermark's entry 3 colour are skipped as transparent.
  for (TWMStyle style : {wmCentre, wmSingle, wmTile, wmWrap}) {
    TBitmap dest = vltest::PatternBitmap(9, 7, pf8bit);
    const TBitmap before = dest;
    EXPECT_EQ(WatermarkPalette(dest, watermark, true, QuadToColor(watermark.Palette()[3]), 30, style, 2, -1),
              kMergeDone);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        int64_t want = CoveringColour(style, watermark, before, x, y, 2, -1);
        TColor expected = before.PixelColor(x, y);
        if (want >= 0 && TColor(want) != QuadToColor(watermark.Palette()[3])) {
          const TColor w = TColor(want), d = expected;
          const double t = 30 / 100.0;
          const auto blend = [t](uint8_t s, uint8_t d) { return uint8_t(std::trunc(t * d + (1 - t) * s + 0.5)); };
          const int i = NearestColourIndex(before.Palette(), blend(GetRValue(w), GetRValue(d)),
                                           blend(GetGValue(w), GetGValue(d)), blend(GetBValue(w), GetBValue(d)));
          expected = QuadToColor(before.Palette()[i]);
        }
        ASSERT_EQ(dest.PixelColor(x, y), expected) << int(style) << " at " << x << "," << y;
      }
  }

  // A 32-bit destination has no palette to map into.
  TBitmap wide = vltest::PatternBitmap(3, 3, pf32bit);
  EXPECT_EQ(WatermarkPalette(wide, source, false, 0, 0, wmSingle, 0, 0), kMergeBadDest);
}

TEST(WatermarkAlphaOnPalette, BlendsByAlphaAndKeepsClearPixels) {
  // A 4-bit destination of entry 2 (white, as entry 1 is) under a red source whose alpha per
  // column is 0, 255, 128, 255, placed at x 1: column 0 is not covered.
  const std::vector<TRGBQuad> palette = {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255), RGBQuad(255, 255, 255),
                                         RGBQuad(255, 0, 0), RGBQuad(255, 128, 128)};
  // Entries 1 and 2 are both white, so which index survives tells whether a pixel was rewritten or
  // left.
  const auto destination = [&] {
    TBitmap d(5, 1, pf4bit);
    std::vector<TRGBQuad> table = palette;
    table.resize(16, RGBQuad(0, 0, 0));
    d.SetColorTable(table);
    for (int x = 0; x < 5; ++x) SetPixelIndex(d.ScanLine(0), x, pf4bit, 2);
    return d;
  };
  const uint8_t alphas[] = {0, 255, 128, 255};
  // By hand: alpha 0 keeps entry 2 (not the first white); 255 gives red, entry 3; 128 gives
  // w = 128 / 255 and (255, round(0.498 x 255) = 127, 127), nearest (255, 128, 128), entry 4.
  const int expected[] = {2, 2, 3, 4, 3};

  TAlpha channel;
  SetChannel(channel, Channel(4, 1, [&](int x, int) { return alphas[x]; }));
  // Source x 0 lands on destination x 1, so destination column 4 takes alpha 255 and red, entry 3.
  TBitmap dest = destination();
  EXPECT_EQ(WatermarkAlphaOnPalette(dest, Solid24(4, 1, RGBColor(255, 0, 0)), false, 0, 0, wmSingle, 1, 0, channel),
            kMergeDone);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixelIndex(dest.ScanLine(0), x, pf4bit), expected[x]) << "channel " << x;

  // The same by palette transparency: source indices 0..3, entries up to ArraySize 2 read.
  TBitmap indexed(4, 1, pf8bit);
  indexed.SetColorTable(std::vector<TRGBQuad>(256, RGBQuad(255, 0, 0)));
  for (int x = 0; x < 4; ++x) indexed.ScanLine(0)[x] = uint8_t(x);
  TAlpha byIndex;
  byIndex.SetTransparencyType(ttPalette);
  const uint8_t entries[] = {0, 255, 128, 0};
  for (int i = 0; i < 4; ++i) byIndex.SetTransparentArrayEntry(uint8_t(i), entries[i]);
  byIndex.SetArraySize(2);  // index 3 counts as opaque whatever its entry
  dest = destination();
  EXPECT_EQ(WatermarkAlphaOnPalette(dest, indexed, false, 0, 0, wmSingle, 1, 0, byIndex), kMergeDone);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixelIndex(dest.ScanLine(0), x, pf4bit), expected[x]) << "palette " << x;

  // Transparency 100 (weight 0 everywhere) and the transparent colour leave every index.
  for (const bool useTransparent : {false, true}) {
    // At transparency 100 every weight is 0; with the transparent colour on, red matches every
    // source pixel. Both must leave every index, including the duplicate white at entry 2.
    dest = destination();
    EXPECT_EQ(WatermarkAlphaOnPalette(dest, Solid24(4, 1, RGBColor(255, 0, 0)), useTransparent, RGBColor(255, 0, 0),
                                      useTransparent ? 0 : 100, wmSingle, 1, 0, channel),
              kMergeDone);
    EXPECT_TRUE(vltest::SameBitmap(dest, destination())) << useTransparent;
  }
}

// A palette destination is needed here, so 24 bits is refused as the destination, and each source
// refusal comes first.
TEST(WatermarkAlphaOnPalette, RefusedSourcesAndDestinations) {
  const RefusalCompanions a;
  const TBitmap colour = Numbered(3, 3), four(3, 3, pf4bit);
  struct Case { const char* what; const TBitmap& source; const TAlpha& alpha; TPixelFormat dest; int want; };
  const Case cases[] = {
      {"no transparency", colour, a.none, pf8bit, kMergeBadSource},
      {"4-bit source with a channel", four, a.channel, pf8bit, kMergeBadSource},
      {"channel of another size", colour, a.small, pf8bit, kMergeBadSource},
      {"palette transparency of a 24-bit source", colour, a.palette, pf8bit, kMergeBadSource},
      {"24-bit destination", colour, a.channel, pf24bit, kMergeBadDest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap dest = vltest::PatternBitmap(4, 4, c.dest);
    const TBitmap before = dest;
    EXPECT_EQ(WatermarkAlphaOnPalette(dest, c.source, false, 0, 0, wmSingle, 0, 0, c.alpha), c.want);
    EXPECT_TRUE(vltest::SameBitmap(dest, before));
  }
}

TEST(WatermarkGIF, IndexedOntoIndexed) {
  TBitmap dest(4, 1, pf4bit);  // standard colours, all white (15)
  TBitmap source(3, 1, pf8bit);
  const uint8_t indices[] = {180, 5, 0};  // (255, 0, 0), transparent index, black
  for (int x = 0; x < 3; ++x) source.ScanLine(0)[x] = indices[x];
  // Placed at x 1: destination column 0 keeps white 15, source red lands as the standard red 9,
  // source index 5 leaves column 2 white, and black at index 0 is copied as entry 0 even though
  // clBlack is also passed.
  WatermarkGIF(dest, source, true, clBlack, 5, 1, 0);
  const int want[] = {15, 9, 15, 0};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixelIndex(dest.ScanLine(0), x, pf4bit), want[x]) << x;

  TBitmap truecolour(2, 2, pf24bit);
  const TBitmap before = dest;
  // A 24-bit bitmap on either side throws rather than returning a code, and dest must stay
  // unchanged.
  for (auto [d, s] : {std::pair<TBitmap*, const TBitmap*>{&dest, &truecolour}, {&truecolour, &source}}) {
    try {
      WatermarkGIF(*d, *s, false, 0, 0, 0, 0);
      FAIL() << "no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), msg::kInvalidColourDepthWatermarkGIF);
    }
  }
  EXPECT_TRUE(vltest::SameBitmap(dest, before));
}

TEST(PixelHelpers, GetPixelColourAndSetPixelIndex) {
  TBitmap b = vltest::PatternBitmap(10, 3, pf4bit);
  const TLogPalette palette = LogPaletteOf(b);
  uint8_t r = 1, g = 1, bl = 1, index = 9;
  // Outside the bitmap (x 10 on a width of 10, or y -1) GetPixelColour answers 2 and sets the
  // index to 0; inside a 4-bit bitmap it answers 0.
  EXPECT_EQ(GetPixelColour(r, g, bl, index, 10, 0, b, palette), 2);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(GetPixelColour(r, g, bl, index, 0, -1, b, palette), 2);
  EXPECT_EQ(GetPixelColour(r, g, bl, index, 9, 2, b, palette), 0);
  EXPECT_EQ(index, GetPixelIndex(b.ScanLine(2), 9, pf4bit));
  EXPECT_EQ(RGBColor(r, g, bl), b.PixelColor(9, 2));

  SetPixelIndex(7, 9, 2, b);  // the odd column's low nibble; the even neighbour stays
  const int neighbour = GetPixelIndex(b.ScanLine(2), 8, pf4bit);
  SetPixelIndex(7, 10, 2, b);  // outside: nothing
  EXPECT_EQ(GetPixelIndex(b.ScanLine(2), 9, pf4bit), 7);
  EXPECT_EQ(GetPixelIndex(b.ScanLine(2), 8, pf4bit), neighbour);

  // Nine pixels need two bytes, so pixel 8 is the first bit of the second byte.
  TBitmap mono(9, 1, pf1bit);
  SetPixelIndex(0, 8, 0, mono);
  EXPECT_EQ(GetPixelIndex(mono.ScanLine(0), 8, pf1bit), 0);
  SetPixelIndex(2, 8, 0, mono);  // any index but 0 sets the bit
  EXPECT_EQ(GetPixelIndex(mono.ScanLine(0), 8, pf1bit), 1);

  const TBitmap rgb = Numbered(3, 2);
  EXPECT_EQ(GetPixelColour(r, g, bl, index, 2, 1, rgb, palette), 0);
  EXPECT_EQ(RGBColor(r, g, bl), RGBColor(2, 1, 7));
  EXPECT_EQ(index, 0);
}

// With a = 128 / 255: red 255a + 10(1 - a) = 133, green 255(1 - a) = 127, blue 100a + 40(1 - a) =
// 70.1, giving 70. Alpha 255 in column 1 leaves that pixel as it was.
TEST(CombineAlphaWithBackground, Cases) {
  // Alpha 128 over a background: a = 128 / 255 in single precision.
  TAlpha alpha;
  SetChannel(alpha, Channel(2, 1, [](int x, int) { return uint8_t(x == 0 ? 128 : 255); }));
  TBitmap rgb = Solid24(2, 1, RGBColor(255, 0, 100));
  CombineAlphaWithBackground(rgb, alpha, RGBColor(10, 255, 40));
  EXPECT_EQ(rgb.PixelColor(0, 0), RGBColor(133, 127, 70));
  EXPECT_EQ(rgb.PixelColor(1, 0), RGBColor(255, 0, 100));

  // A grey palette whose index equals its level: 200a + 100(1 - a) = 150.2, so index 150.
  TBitmap grey(2, 1, pf8bit);
  std::vector<TRGBQuad> greys(256);
  for (int i = 0; i < 256; ++i) greys[i] = RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i));
  grey.SetColorTable(greys);
  grey.ScanLine(0)[0] = 200;
  grey.ScanLine(0)[1] = 200;
  TBitmap notGreyBackground = grey;
  CombineAlphaWithBackground(grey, alpha, RGBColor(100, 100, 100));
  EXPECT_EQ(grey.ScanLine(0)[0], 150);
  EXPECT_EQ(grey.ScanLine(0)[1], 200);
  const TBitmap before = notGreyBackground;
  // A background that is not grey (blue 101) is not applied to the grey palette, so nothing
  // changes.
  CombineAlphaWithBackground(notGreyBackground, alpha, RGBColor(100, 100, 101));
  EXPECT_TRUE(vltest::SameBitmap(notGreyBackground, before));

  // A channel of another size, another kind, or a colour palette: nothing changes.
  TBitmap other = Solid24(3, 1, RGBColor(255, 0, 100));
  // Width 3 against the 2-wide channel.
  const TBitmap otherBefore = other;
  CombineAlphaWithBackground(other, alpha, clBlack);
  EXPECT_TRUE(vltest::SameBitmap(other, otherBefore));
  // The default 8-bit palette is not all grey, so this image is also left as it was.
  TBitmap halftone(2, 1, pf8bit);
  const TBitmap halftoneBefore = halftone;
  CombineAlphaWithBackground(halftone, alpha, clBlack);
  EXPECT_TRUE(vltest::SameBitmap(halftone, halftoneBefore));
  // The channel is still there, but a ttPalette kind is not blended.
  alpha.SetTransparencyType(ttPalette);
  TBitmap rgb2 = Solid24(2, 1, RGBColor(255, 0, 100));
  CombineAlphaWithBackground(rgb2, alpha, clBlack);
  EXPECT_EQ(rgb2.PixelColor(0, 0), RGBColor(255, 0, 100));
}

// Palette transparency is turned into 24 bits plus an 8-bit channel: the colours stay, the array
// is reset, and the kind becomes ttAlpha.
TEST(TransparencyToAlpha, PaletteTransparencyBecomesAChannel) {
  TBitmap b(4, 1, pf8bit);
  for (int x = 0; x < 4; ++x) b.ScanLine(0)[x] = uint8_t(x);
  const TBitmap before = b;
  TAlpha alpha;
  alpha.SetTransparencyType(ttPalette);
  alpha.SetTransparentArrayEntry(0, 0);
  alpha.SetTransparentArrayEntry(1, 90);
  alpha.SetTransparentArrayEntry(2, 0);  // beyond ArraySize: opaque
  alpha.SetArraySize(2);
  PaletteTransparencyToAlpha(alpha, b);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(b.PixelColor(x, 0), before.PixelColor(x, 0));
  EXPECT_EQ(alpha.TransparencyType(), ttAlpha);
  EXPECT_EQ(alpha.ArraySize(), 0);
  EXPECT_EQ(alpha.GetTransparentArrayEntry(0), 255);
  const TBitmap& channel = alpha.AlphaChannel();
  ASSERT_EQ(channel.Width(), 4);
  const uint8_t want[] = {0, 90, 255, 255};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(channel.ScanLine(0)[x], want[x]);
  // The channel gets a grey palette whose index equals its level.
  EXPECT_EQ(channel.Palette()[77], RGBQuad(77, 77, 77));

  // A 24-bit image with a single transparent colour, and one without.
  for (bool single : {true, false}) {
    // Red 1 and blue 7 match pixel 1 of Numbered, (1, 0, 7); it turns clear only when a single
    // transparent colour is flagged, and the colours stay either way.
    TBitmap rgb = Numbered(3, 1);
    TAlpha a;
    a.SetTransparencyType(ttSingleRGB);
    a.SetHasSingleTransparency(single);
    a.SetRed(1);
    a.SetBlue(7);
    PaletteTransparencyToAlpha(a, rgb);
    EXPECT_EQ(a.TransparencyType(), ttAlpha);
    EXPECT_EQ(a.AlphaChannel().ScanLine(0)[1], single ? 0 : 255);
    EXPECT_EQ(a.AlphaChannel().ScanLine(0)[0], 255);
    EXPECT_EQ(rgb.PixelColor(1, 0), RGBColor(1, 0, 7));
  }

  // Kinds without palette transparency change nothing.
  TBitmap untouched(2, 2, pf8bit);
  // A ttNone record: neither the bitmap's depth nor the kind changes.
  TAlpha none;
  PaletteTransparencyToAlpha(none, untouched);
  EXPECT_EQ(untouched.PixelFormat(), pf8bit);
  EXPECT_EQ(none.TransparencyType(), ttNone);
}

// Only pixels showing exactly the colour turn clear: the black pixel at (0, 0) and the white ones
// stay at 255.
TEST(TransparencyToAlpha, OnePaletteColourBecomesTransparent) {
  TBitmap b(5, 2, pf4bit);  // white everywhere but two pixels
  vl::SetPixelIndex(b.ScanLine(1), 3, pf4bit, 9);
  vl::SetPixelIndex(b.ScanLine(0), 0, pf4bit, 0);
  TAlpha alpha;
  PaletteColourToAlpha(alpha, b, RGBColor(255, 0, 0));
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(alpha.TransparencyType(), ttAlpha);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(alpha.AlphaChannel().ScanLine(y)[x], x == 3 && y == 1 ? 0 : 255);
  EXPECT_EQ(b.PixelColor(3, 1), RGBColor(255, 0, 0));

  // Pixel (0, 0) of Numbered is (0, 0, 7), the colour named, yet a 24-bit bitmap gets no channel,
  // so the function acts only on palette images.
  TBitmap rgb = Numbered(2, 2);
  TAlpha untouched;
  PaletteColourToAlpha(untouched, rgb, RGBColor(0, 0, 7));
  EXPECT_EQ(untouched.TransparencyType(), ttNone);
}
