// Metrics, extents and single lines of text. Metrics are worked out by hand from the fields of
// the DejaVu fonts: 2048 units to the em, Windows ascent 1901 and descent 483, DejaVu Sans Mono
// advancing 1233 units a character, the post table's underline at -40 and 90 thick.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/text/font_faces.h"
#include "platform/text/text_out.h"
#include "tests/platform/text/text_testing.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/reference_pictures.h"

using namespace vl;

namespace {

constexpr TColor kNavy = RGBColor(0, 0, 128);
constexpr TColor kPaleYellow = RGBColor(255, 255, 160);

TLogFont Font(int height, const char16_t* face = u"", int quality = 0) {
  TLogFont f;
  f.Height = height;
  f.SetFaceName(face);
  f.Quality = uint8_t(quality);
  return f;
}

}  // namespace

// Every test draws with the faces of fonts-dejavu-core, and says so when one is missing.
using TextMetrics = vltest::DejaVuTest;
using TextOutput = vltest::DejaVuTest;

TEST_F(TextMetrics, CellIsTheWindowsAscentAndDescentAtTheEmAskedFor) {
  const struct {
    int height;
    TTextMetric expected;
  } cases[] = {
      // em 48: ascent 1901 x 48 / 2048 = 44.55 -> 45, descent 11.32 -> 11.
      {-48, {56, 45, 11, 8}},
      // em 16: 14.85 -> 15 and 3.77 -> 4.
      {-16, {19, 15, 4, 3}},
      // A cell of 56: em 56 x 2048 / 2384 = 48.1 -> 48; a cell of 19 keeps 19 exactly.
      {56, {56, 45, 11, 8}},
      {19, {19, 15, 4, 3}},
      // The default height is an em of 12: 11.14 -> 11 and 2.83 -> 3.
      {0, {14, 11, 3, 2}},
  };
  for (const auto& c : cases) {
    const TTextMetric m = GetTextMetrics(Font(c.height));
    EXPECT_EQ(m.Height, c.expected.Height) << c.height;
    EXPECT_EQ(m.Ascent, c.expected.Ascent) << c.height;
    EXPECT_EQ(m.Descent, c.expected.Descent) << c.height;
    EXPECT_EQ(m.InternalLeading, c.expected.InternalLeading) << c.height;
  }
}

TEST_F(TextMetrics, ExtentAddsWholePixelAdvances) {
  // DejaVu Sans Mono: 1233 units a character, rounded to whole pixels per character.
  const struct {
    int em;
    int perCharacter;
  } cases[] = {{11, 7}, {16, 10}, {48, 29}, {100, 60}};
  for (const auto& c : cases)
    for (int quality : {0, 4}) {
      const TTextExtent e = TextExtent(Font(-c.em, u"DejaVu Sans Mono", quality), u"MMMMiiii");
      EXPECT_EQ(e.Width, 8 * c.perCharacter) << c.em << " quality " << quality;
      EXPECT_EQ(e.Height, GetTextMetrics(Font(-c.em)).Height);
    }
  EXPECT_EQ(TextExtent(Font(-16), u"").Width, 0);
  EXPECT_EQ(TextExtent(Font(-16), u"").Height, 19);
  // A character outside the basic plane is one glyph, its surrogates not two.
  const TLogFont mono = Font(-16, u"DejaVu Sans Mono");
  EXPECT_EQ(TextExtent(mono, u"\U0001D400").Width, TextExtent(mono, u"\U0001D401").Width);
}

TEST_F(TextMetrics, FacesAreFoundByFamilyInAnyCaseAndUnknownOnesTakeTheDefault) {
  const std::u16string text = u"Velmora watermark";
  const int mono = TextExtent(Font(-16, u"DejaVu Sans Mono"), text).Width;
  EXPECT_EQ(TextExtent(Font(-16, u"dejavu sans MONO"), text).Width, mono);
  const int sans = TextExtent(Font(-16, u"DejaVu Sans"), text).Width;
  EXPECT_NE(sans, mono);
  EXPECT_EQ(TextExtent(Font(-16), text).Width, sans);
  EXPECT_EQ(TextExtent(Font(-16, u"No Such Family Anywhere"), text).Width, sans);
  TLogFont bold = Font(-16);
  bold.Weight = 700;
  EXPECT_GT(TextExtent(bold, text).Width, sans);
}

TEST_F(TextMetrics, FaceNamesAreCutAtThirtyOneCharacters) {
  TLogFont f;
  f.SetFaceName(u"DejaVu Sans Mono and then a great deal more");
  EXPECT_EQ(f.FaceName, u"DejaVu Sans Mono and then a gre");
  EXPECT_EQ(f.FaceName.size(), 31u);
}

TEST_F(TextOutput, SolidBrushPaintsTheCellAndClearBrushOnlyTheGlyphs) {
  for (bool opaque : {true, false}) {
    TBitmap b(80, 40);
    TCanvas& c = b.Canvas();
    c.Font().Record = Font(-16);
    c.Brush().Color = kPaleYellow;
    c.Brush().Style = opaque ? bsSolid : bsClear;
    TextOut(c, 5, 7, u"Hig");
    const TTextExtent e = TextExtent(c.Font().Record, u"Hig");
    const TRect cell = Rect(5, 7, 5 + e.Width, 7 + e.Height);
    const TRect ink = vltest::ColourBox(b, clBlack);
    EXPECT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Left, cell.Left);
    EXPECT_GE(ink.Top, cell.Top);
    EXPECT_LE(ink.Right, cell.Right);
    EXPECT_LE(ink.Bottom, cell.Bottom);
    if (opaque) {
      EXPECT_EQ(vltest::InkBox(b), cell);
      EXPECT_EQ(vltest::CountColour(b, kPaleYellow) + vltest::CountColour(b, clBlack), e.Width * e.Height);
    } else {
      EXPECT_EQ(vltest::CountColour(b, kPaleYellow), 0);
      EXPECT_EQ(vltest::InkBox(b), ink);  // one colour: nothing but black and white
    }
  }
}

TEST_F(TextOutput, EscapementTurnsTheCellAboutItsTopLeftCorner) {
  const TTextExtent e = TextExtent(Font(-16), u"Turn");
  const struct {
    int tenths;
    TRect cell;  // where the cell lands for text at (60, 60)
  } cases[] = {
      {0, Rect(60, 60, 60 + e.Width, 60 + e.Height)},
      {900, Rect(60, 60 - e.Width, 60 + e.Height, 60)},  // reads upward
      {1800, Rect(60 - e.Width, 60 - e.Height, 60, 60)},
      {2700, Rect(60 - e.Height, 60, 60, 60 + e.Width)},
      {-900, Rect(60 - e.Height, 60, 60, 60 + e.Width)},
  };
  for (const auto& c : cases) {
    TBitmap b(120, 120);
    b.Canvas().Font().Record = Font(-16);
    b.Canvas().Font().Record.Escapement = c.tenths;
    b.Canvas().Brush().Color = kPaleYellow;
    TextOut(b.Canvas(), 60, 60, u"Turn");
    EXPECT_EQ(vltest::InkBox(b), c.cell) << c.tenths;
  }
}

TEST_F(TextOutput, UnderlineAndStrikeOutRunTheCellsWidth) {
  // em 16: FreeType centres the underline at -40 - 90 / 2 = -85 units, 0.66 px below the
  // baseline; one pixel thick (90 units = 0.70), its top at round(0.66 - 0.5) = 0 below the
  // baseline, the row of the ascent, 15.
  TBitmap b(60, 30);
  TCanvas& c = b.Canvas();
  c.Font().Record = Font(-16);
  c.Font().Record.Underline = true;
  c.Brush().Style = bsClear;
  TextOut(c, 3, 2, u"a b");
  const int width = TextExtent(c.Font().Record, u"a b").Width;
  for (int x = 3; x < 3 + width; ++x) EXPECT_EQ(b.PixelColor(x, 2 + 15), clBlack) << x;
  EXPECT_EQ(b.PixelColor(3 + width, 17), clWhite);
  // Strike-out: 530 units above the baseline (4.14 -> 4), 102 thick (0.8 -> 1): row 15 - 4.
  TBitmap s(60, 30);
  s.Canvas().Font().Record = Font(-16);
  s.Canvas().Font().Record.StrikeOut = true;
  s.Canvas().Brush().Style = bsClear;
  TextOut(s.Canvas(), 3, 2, u"a b");
  for (int x = 3; x < 3 + width; ++x) EXPECT_EQ(s.PixelColor(x, 2 + 11), clBlack) << x;
}

TEST_F(TextOutput, AntialiasedGlyphsBlendOnlyOnTrueColour) {
  for (TPixelFormat pf : {pf24bit, pf8bit}) {
    TBitmap b(80, 30, pf);
    b.Canvas().Font().Record = Font(-16, u"", 4);
    b.Canvas().Brush().Style = bsClear;
    TextOut(b.Canvas(), 2, 2, u"Smooth");
    int blended = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 80; ++x) {
        const TColor p = b.PixelColor(x, y);
        blended += p != clBlack && p != clWhite;
      }
    if (pf == pf24bit) {
      EXPECT_GT(blended, 20);
    } else {
      EXPECT_EQ(blended, 0);  // the halftone palette's black or white, by coverage
    }
  }
}

TEST_F(TextOutput, ClipAndBitmapEdgeBoundTheDrawing) {
  TBitmap b(40, 20);
  b.Canvas().Font().Record = Font(-16);
  b.Canvas().Brush().Color = kPaleYellow;
  TextOut(b.Canvas(), 0, 0, u"Clipped text", Rect(5, 3, 20, 12));
  EXPECT_EQ(vltest::InkBox(b), Rect(5, 3, 20, 12));
  // Far outside, and at the largest size, nothing is drawn and nothing fails.
  TBitmap far(10, 10);
  far.Canvas().Font().Record = Font(INT32_MIN + 1);
  TextOut(far.Canvas(), INT32_MAX, INT32_MIN, u"x");
  TextOut(far.Canvas(), -100000, 5, u"a long line of text that ends before the bitmap begins");
  EXPECT_TRUE(vltest::InkBox(far).IsEmpty());
}

TEST_F(TextOutput, TheReachHoldsEveryPixelALineDraws) {
  // Turned every way, bold, italic, underlined, struck out, smoothed or not, behind a solid brush
  // or none, and across the bitmap's edge: each pixel the line changes lies in its reach, which
  // stays near the line.
  struct Case {
    int height, escapement;
    bool bold, italic, lines, smoothed, solid;
    int x, y;
  };
  const Case cases[] = {
      {-24, 0, false, false, false, false, false, 150, 150},  {-24, 450, true, true, true, true, false, 150, 150},
      {-30, 900, false, true, false, false, true, 150, 150},  {-18, 1350, true, false, true, false, false, 150, 150},
      {-40, 1800, true, true, true, true, true, 250, 250},    {-24, 2250, false, false, true, true, false, 150, 150},
      {-24, 3000, true, true, false, false, true, 150, 150},  {40, 3450, false, true, true, false, false, 150, 150},
      {-36, 0, true, true, true, true, false, -20, -15},      {-36, 1800, false, false, true, false, true, 10, 10},
  };
  for (const Case& c : cases) {
    TBitmap b(300, 300);
    TCanvas& canvas = b.Canvas();
    canvas.Font().Record = Font(c.height, c.italic ? u"DejaVu Serif" : u"DejaVu Sans", c.smoothed ? 4 : 0);
    TLogFont& f = canvas.Font().Record;
    f.Escapement = c.escapement;
    f.Weight = c.bold ? 700 : 400;
    f.Italic = c.italic;
    f.Underline = f.StrikeOut = c.lines;
    canvas.Brush().Color = kPaleYellow;
    canvas.Brush().Style = c.solid ? bsSolid : bsClear;
    // Letters that reach out of their cells: a j hooked back before the line's start, an f slanted
    // past its end.
    const std::u16string_view text = u"jWg|MQf";
    const TRect reach = TextOutReach(canvas, c.x, c.y, text);
    TextOut(canvas, c.x, c.y, text);
    const TRect ink = vltest::InkBox(b);
    ASSERT_FALSE(ink.IsEmpty()) << c.escapement;
    EXPECT_EQ(IntersectRect(ink, reach), ink) << c.escapement << ": ink " << ink.Left << "," << ink.Top << ","
                                              << ink.Right << "," << ink.Bottom;
    EXPECT_LT(reach.Width() * reach.Height(), 300 * 300) << c.escapement;
  }
  // Nothing to draw, or a line wholly off the bitmap: no reach.
  TBitmap b(50, 50);
  b.Canvas().Font().Record = Font(-16);
  EXPECT_TRUE(TextOutReach(b.Canvas(), 5, 5, u"").IsEmpty());
  EXPECT_TRUE(TextOutReach(b.Canvas(), 5000, 5, u"far off").IsEmpty());
}

TEST_F(TextOutput, HugeGlyphsDrawStraightIntoTheBitmap) {
  // An em at the cap: the glyph covers the whole small bitmap.
  TBitmap b(30, 30);
  b.Canvas().Font().Record = Font(-kMaxEmPixels);
  b.Canvas().Brush().Style = bsClear;
  TextOut(b.Canvas(), -5000, -11000, u"\u2588");  // full block
  EXPECT_EQ(vltest::CountColour(b, clBlack), 900);
}

TEST_F(TextOutput, LooksAsReviewed) {
  REQUIRE_FONTS("DejaVuSerif-BoldItalic.ttf");
  TBitmap b(150, 110);
  TCanvas& c = b.Canvas();
  c.Brush().Style = bsClear;
  c.Font().Record = Font(-16);
  TextOut(c, 2, 2, u"Velmora Ag 16");
  c.Font().Record = Font(-16, u"", 4);
  c.Font().Color = kNavy;
  c.Brush().Style = bsSolid;
  c.Brush().Color = kPaleYellow;
  TextOut(c, 2, 22, u"Smooth, opaque");
  c.Brush().Style = bsClear;
  c.Font().Color = clBlack;
  c.Font().Record = Font(-14, u"DejaVu Serif", 4);
  c.Font().Record.Weight = 700;
  c.Font().Record.Italic = true;
  c.Font().Record.Underline = true;
  TextOut(c, 2, 42, u"Bold italic");
  c.Font().Record = Font(-13, u"", 4);
  c.Font().Record.Escapement = 300;
  TextOut(c, 4, 96, u"Turned 30");
  EXPECT_TRUE(vltest::MatchesReference(b, "text/lines.bmp"));
}

TEST_F(TextOutput, BandsOfASurfaceHoldTheTextOfTheSurfaceDrawnAtOnce) {
  // One colour (FreeType's drop-out control must not see a band's edge), antialiased, turned,
  // behind a solid brush, underlined: bands of a few rows give the pixels of the whole.
  const struct {
    int height, quality, escapement;
    bool solid, underline;
  } cases[] = {{-13, 0, 0, false, false}, {-40, 0, 300, true, true}, {-31, 4, 0, false, true}, {-22, 4, 1350, true, false}};
  for (const auto& c : cases) {
    auto draw = [&](TBitmap& b) {
      TCanvas& canvas = b.Canvas();
      canvas.Font().Record = Font(c.height, u"DejaVu Serif", c.quality);
      canvas.Font().Record.Escapement = c.escapement;
      canvas.Font().Record.Underline = c.underline;
      canvas.Font().Color = kNavy;
      canvas.Brush().Color = kPaleYellow;
      canvas.Brush().Style = c.solid ? bsSolid : bsClear;
      TextOut(canvas, 12, 70, u"Wavy fog, ij");
    };
    TBitmap once(200, 110);
    draw(once);
    for (int rows : {1, 5, 16}) {
      TBitmap whole(200, 110);
      for (int top = 0; top < 110; top += rows) {
        TBitmap band(200, std::min(rows, 110 - top));
        band.Canvas().SetRowBand(top, 110);
        draw(band);
        for (int y = 0; y < band.Height(); ++y)
          for (int x = 0; x < 200; ++x) whole.SetPixelColor(x, top + y, band.PixelColor(x, y));
      }
      ForgetKeptGlyphs();
      int differ = 0;
      for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 200; ++x) differ += whole.PixelColor(x, y) != once.PixelColor(x, y);
      EXPECT_EQ(differ, 0) << c.height << " quality " << c.quality << ", bands of " << rows;
    }
  }
}
