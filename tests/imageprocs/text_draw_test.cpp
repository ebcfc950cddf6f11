// Multi-line, faded, wrapped and smoothed text. Widths come from DejaVu Sans Mono at an em of 16:
// every character 10 pixels (1233 units of 2048, rounded), lines 19 high.
#include "imageprocs/text_draw.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/graphics/canvas.h"
#include "platform/text/text_out.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/platform/text/text_testing.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/reference_pictures.h"

using namespace vl;

namespace {

constexpr TColor kCellColour = RGBColor(255, 255, 160);

// A white bitmap whose canvas draws DejaVu Sans Mono at an em of 16 in black.
TBitmap MonoTextBitmap(int width, int height, TPixelFormat pf = pf24bit) {
  TBitmap b(width, height, pf);
  b.Canvas().Font().Record.Height = -16;
  b.Canvas().Font().Record.SetFaceName(u"DejaVu Sans Mono");
  b.Canvas().Brush().Style = bsClear;
  return b;
}

std::vector<std::u16string> Lines(std::u16string_view text) {
  std::vector<std::u16string> out;
  for (auto line : SplitTextLines(text)) out.emplace_back(line);
  return out;
}

// Left edges of the cell-coloured runs on a row.
std::vector<int> CellStarts(const TBitmap& b, int y) {
  std::vector<int> starts;
  for (int x = 0; x < b.Width(); ++x)
    if (b.PixelColor(x, y) != clWhite && (x == 0 || b.PixelColor(x - 1, y) == clWhite)) starts.push_back(x);
  return starts;
}

}  // namespace

// Every test draws with the faces of fonts-dejavu-core, and says so when one is missing.
using TextLines = vltest::DejaVuTest;
using SmoothText = vltest::DejaVuTest;

TEST_F(TextLines, SplitAtCarriageReturnsAndLineFeeds) {
  using L = std::vector<std::u16string>;
  const struct {
    std::u16string text;
    L lines;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"ab", {u"ab"}},
      {u"ab\n", {u"ab"}},                     // a trailing LF adds no line
      {u"ab\r", {u"ab"}},
      {u"ab\r\n", {u"ab", u""}},              // a trailing CR LF does
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\n\rb", {u"a", u"b"}},              // LF CR is one break too
      {u"a\nb", {u"a", u"b"}},
      {u"a\rb", {u"a", u"b"}},
      {u"a\r\n\r\nb", {u"a", u"", u"b"}},
      {u"a\r\rb", {u"a", u"", u"b"}},         // two CRs are two breaks
      {u"\n", {}},
      {u"\r\n", {u"", u""}},
      {u"\nab", {u"", u"ab"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << "text of " << c.text.size() << " characters";
}

TEST_F(TextLines, ExtentIsTheWidestLineByAllLineHeights) {
  TBitmap b = MonoTextBitmap(10, 10);
  const struct {
    std::u16string text;
    int width, height;
  } cases[] = {
      {u"ab", 20, 19},
      {u"ab\n", 20, 19},
      {u"ab\r\n", 20, 38},
      {u"abc\r\nabcdefg\r\nab", 70, 57},
      {u"\n", 0, 0},
  };
  for (const auto& c : cases) {
    int w = -1, h = -1;
    MultiLineTextExtent(b, c.text, w, h);
    EXPECT_EQ(w, c.width) << c.text.size();
    EXPECT_EQ(h, c.height) << c.text.size();
  }
  int w = 123, h = 456;
  MultiLineTextExtent(b, u"", w, h);  // an empty text leaves them as they were
  EXPECT_EQ(w, 123);
  EXPECT_EQ(h, 456);
}

TEST_F(TextLines, JustificationMovesEachLineAlongItsBaseline) {
  // Lines of 100 and 30 pixels: centred, the second starts (100 - 30) div 2 = 35 further in.
  const struct {
    TTextJustification justification;
    int secondStart;
  } cases[] = {{tjLeft, 10}, {tjCentre, 45}, {tjRight, 80}};
  for (const auto& c : cases) {
    TBitmap b = MonoTextBitmap(140, 60);
    b.Canvas().Brush().Style = bsSolid;
    b.Canvas().Brush().Color = kCellColour;
    MultiLineTextOut(b, u"0123456789\r\nabc", 10, 5, c.justification);
    EXPECT_EQ(CellStarts(b, 6), std::vector<int>{10});
    EXPECT_EQ(CellStarts(b, 5 + 19 + 1), std::vector<int>{c.secondStart}) << int(c.justification);
  }
}

TEST_F(TextLines, AtNinetyDegreesTheSecondLineStandsOneLineHeightToTheRight) {
  TBitmap b = MonoTextBitmap(100, 100);
  b.Canvas().Font().Record.Escapement = 900;
  b.Canvas().Brush().Style = bsSolid;
  b.Canvas().Brush().Color = kCellColour;
  MultiLineTextOut(b, u"abcd\r\nabcd", 20, 80, tjLeft);
  // Each line's cell reads upward from y 80: 40 long, 19 across; the second at x + 19.
  EXPECT_EQ(vltest::InkBox(b), Rect(20, 40, 58, 80));
  EXPECT_EQ(CellStarts(b, 60), std::vector<int>{20});  // one run: the cells touch
}

TEST_F(TextLines, FadedTextMixesOnlyThePixelsItChanged) {
  // Black text at 50 % over a bitmap black on its left half: glyph pixels on white become
  // trunc(0.5 x 255 + 0.5 x 0 + 0.5) = 128; on black nothing changes.
  TBitmap b = MonoTextBitmap(80, 24);
  b.Canvas().FillRect(Rect(0, 0, 40, 24), clBlack);
  MultiLineTextOutTrans(b, u"MMMMMMMM", 0, 2, tjLeft, 50);
  int grey = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x) {
      const TColor p = b.PixelColor(x, y);
      if (x < 40) {
        ASSERT_EQ(p, clBlack);
      } else {
        ASSERT_TRUE(p == clWhite || p == RGBColor(128, 128, 128)) << x << "," << y;
      }
      grey += p == RGBColor(128, 128, 128);
    }
  EXPECT_GT(grey, 50);
}

TEST_F(TextLines, TransparencyOnAnIndexedImageDrawsUnfaded) {
  TBitmap faded = MonoTextBitmap(80, 24, pf8bit), plain = MonoTextBitmap(80, 24, pf8bit);
  MultiLineTextOutTrans(faded, u"Indexed", 2, 2, tjLeft, 40);
  MultiLineTextOutTrans(plain, u"Indexed", 2, 2, tjLeft, 0);
  EXPECT_EQ(faded.PixelFormat(), pf8bit);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(faded.PixelColor(x, y), plain.PixelColor(x, y));
  EXPECT_GT(vltest::CountColour(faded, clBlack), 20);
}

TEST_F(TextLines, WrappedTextFadesToo) {
  TBitmap b = MonoTextBitmap(60, 60);
  DrawWrappedText(b, u"MM MM MM", false, Rect(0, 0, 30, 60), kDtWordBreak, 50);
  EXPECT_EQ(vltest::CountColour(b, clBlack), 0);
  EXPECT_GT(vltest::CountColour(b, RGBColor(128, 128, 128)), 30);
  EXPECT_EQ(vltest::InkBox(b).Bottom <= 57, true);  // three lines of two letters
  EXPECT_GT(vltest::InkBox(b).Bottom, 38);
}

TEST_F(TextLines, FadedTextFadesEveryPixelTheTextChangesWhereverItReaches) {
  // The faded roads keep and compare only what the text can reach; whatever the turn, slant,
  // weight, lines, edges or wrapping, each pixel the same text drawn unfaded changes becomes
  // trunc(p / 100 x before + (1 - p / 100) x drawn + 0.5) and every other pixel stays.
  struct Case {
    const char* name;
    int height, escapement;
    bool bold, italic, underline, smoothed, solid;
    int x, y;
    std::u16string text;
    TTextJustification justification;
    uint32_t wrapFlags;  // 0: not wrapped
  };
  const Case cases[] = {
      {"level", -16, 0, false, false, false, false, false, 10, 10, u"Level text", tjLeft, 0},
      {"centred lines", -20, 0, false, false, false, true, false, 12, 30, u"one\r\ntwo lines\r\nthree", tjCentre, 0},
      {"turned, bold, italic, underlined", -30, 450, true, true, true, true, false, 40, 150, u"Turned WM", tjLeft, 0},
      {"turned across the top-left corner", -40, 3000, true, false, false, false, false, -12, -6, u"Wj", tjLeft, 0},
      {"upside down behind a solid brush", -24, 1800, false, true, true, false, true, 190, 120, u"Mgy", tjRight, 0},
      {"past the right edge", -28, 0, false, false, false, true, true, 150, 60, u"WWWW", tjLeft, 0},
      {"wrapped without a clip", -18, 0, true, false, false, false, false, 20, 100, u"MM ww MM ww MM",
       tjLeft, kDtWordBreak | kDtNoClip},
      {"wrapped and clipped", -18, 0, false, true, false, true, true, 20, 20, u"MM ww MM ww MM", tjLeft,
       kDtWordBreak},
  };
  constexpr uint8_t kPercent = 40;
  for (const Case& c : cases) {
    TBitmap ground(200, 160);
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 200; ++x) ground.SetPixelColor(x, y, RGBColor(uint8_t(x), uint8_t(60 + y), uint8_t(255 - x)));
    TBitmap faded = ground, plain = ground;
    for (TBitmap* b : {&faded, &plain}) {
      TCanvas& canvas = b->Canvas();
      TLogFont& font = canvas.Font().Record;
      font.Height = c.height;
      font.Escapement = c.escapement;
      font.Weight = c.bold ? 700 : 400;
      font.Italic = c.italic;
      font.Underline = c.underline;
      font.Quality = c.smoothed ? 4 : 0;
      canvas.Font().Color = RGBColor(20, 0, 160);
      canvas.Brush().Color = RGBColor(250, 240, 0);
      canvas.Brush().Style = c.solid ? bsSolid : bsClear;
      const uint8_t percent = b == &faded ? kPercent : 0;
      if (c.wrapFlags)
        DrawWrappedText(*b, c.text, false, Rect(c.x, c.y, c.x + 70, c.y + 30), c.wrapFlags, percent);
      else
        MultiLineTextOutTrans(*b, c.text, c.x, c.y, c.justification, percent);
    }
    int changed = 0;
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 200; ++x) {
        const TColor before = ground.PixelColor(x, y), drawn = plain.PixelColor(x, y);
        TColor expected = before;
        if (drawn != before) {
          ++changed;
          const double p = kPercent / 100.0;
          const auto fade = [p](uint8_t b, uint8_t d) { return uint8_t(p * b + (1 - p) * d + 0.5); };
          expected = RGBColor(fade(GetRValue(before), GetRValue(drawn)), fade(GetGValue(before), GetGValue(drawn)),
                              fade(GetBValue(before), GetBValue(drawn)));
        }
        ASSERT_EQ(faded.PixelColor(x, y), expected) << c.name << " at " << x << "," << y;
      }
    EXPECT_GT(changed, 40) << c.name;
  }
}

TEST_F(SmoothText, FactorFollowsTheHeightField) {
  TLogFont f;
  for (const auto& [height, factor] : std::vector<std::pair<int, int>>{{-20, 4}, {20, 2}, {14, 4}, {15, 2}, {0, 4}}) {
    f.Height = height;
    EXPECT_EQ(SmoothTextFactor(f), factor) << height;
  }
}

TEST_F(SmoothText, TurnsTheImageTo24BitsAndBlendsOnlyNearTheGlyphs) {
  TBitmap b = MonoTextBitmap(120, 40, pf8bit);
  TBitmap before(b);
  before.SetPixelFormat(pf24bit);
  AntialiasText(b, 5, 10, u"Smooth", 1, tjLeft, 0);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  int blended = 0;
  const TTextExtent e = TextExtent(b.Canvas().Font().Record, u"Smooth");
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const TColor p = b.PixelColor(x, y);
      const bool nearText = x >= 3 && x < 7 + e.Width && y >= 8 && y < 12 + e.Height;
      if (!nearText) {
        ASSERT_EQ(p, before.PixelColor(x, y)) << x << "," << y;
      }
      blended += p != clBlack && p != clWhite;
    }
  EXPECT_GT(blended, 20);
}

TEST_F(SmoothText, EveryFilterLeavesThePixelsAwayFromTheGlyphsUntouched) {
  // Above the text's cell (the smoothing box reaches half a font height beyond it) the shrunk
  // mask stays pure white with every kernel; "Lanczos3" used to shrink white to 253 and change
  // every pixel of the box. 7 lies past the table and shrinks as 0 does.
  for (uint8_t filter = 0; filter <= 7; ++filter) {
    TBitmap b = MonoTextBitmap(160, 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 160; ++x) b.SetPixelColor(x, y, RGBColor(uint8_t(x), uint8_t(100 + y), 150));
    const TBitmap before(b);
    AntialiasText(b, 6, 14, u"Smooth", filter, tjLeft, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 160; ++x)
        ASSERT_EQ(b.PixelColor(x, y), before.PixelColor(x, y)) << x << "," << y << " filter " << int(filter);
    EXPECT_NE(vltest::InkBox(b, RGBColor(0, 0, 0)).Width(), 0);
  }
}

TEST_F(SmoothText, ASolidBrushGivesAHardEdgedCell) {
  TBitmap b = MonoTextBitmap(120, 40);
  b.Canvas().Brush().Style = bsSolid;
  b.Canvas().Brush().Color = kCellColour;
  AntialiasText(b, 5, 10, u"Boxed", 1, tjLeft, 0);
  const TTextExtent e = TextExtent(b.Canvas().Font().Record, u"Boxed");
  // The cell starts sharp at the text's corner in the brush colour, and nothing outside the
  // cell changes (the enlarged font's cell may fall a little short of four times this one).
  const TRect ink = vltest::InkBox(b);
  EXPECT_EQ(ink.Left, 5);
  EXPECT_EQ(ink.Top, 10);
  EXPECT_LE(ink.Right, 5 + e.Width);
  EXPECT_LE(ink.Bottom, 10 + e.Height);
  const TColor corner = b.PixelColor(5, 10);
  EXPECT_NEAR(GetRValue(corner), 255, 3);
  EXPECT_NEAR(GetGValue(corner), 255, 3);
  EXPECT_NEAR(GetBValue(corner), 160, 3);
}

TEST_F(SmoothText, APartOffTheImageDrawsItsVisiblePart) {
  TBitmap b = MonoTextBitmap(40, 30);
  AntialiasText(b, -25, -5, u"Offside", 3, tjLeft, 0);
  EXPECT_FALSE(vltest::InkBox(b).IsEmpty());
  TBitmap none = MonoTextBitmap(40, 30);
  AntialiasText(none, 5000, 5000, u"Far away", 3, tjLeft, 0);
  EXPECT_TRUE(vltest::InkBox(none).IsEmpty());
  EXPECT_EQ(none.PixelFormat(), pf24bit);
}

TEST_F(SmoothText, TextOfAnySizeTheImageHoldsIsDrawn) {
  // A glyph of 2000 pixels over a 2100-pixel image: 16 x 2100 x 2100 enlarged pixels, drawn a
  // band of rows at a time.
  TBitmap b(2100, 2100, pf8bit);
  b.Canvas().Font().Record.Height = -2000;
  b.Canvas().Brush().Style = bsClear;
  AntialiasText(b, 0, 0, u"W", 1, tjLeft, 0);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  const TRect ink = vltest::InkBox(b);
  EXPECT_GT(ink.Width(), 1500);
  EXPECT_GT(ink.Height(), 1200);
  EXPECT_GT(vltest::CountColour(b, clBlack), 200000);  // strokes a few hundred pixels wide
}

TEST_F(SmoothText, AlphaTextOpensTheChannelWhereGlyphsFallOnTransparentPixels) {
  // Left half transparent, right half opaque; black text across both.
  TBitmap b = MonoTextBitmap(100, 30);
  b.Canvas().FillRect(Rect(0, 0, 100, 30), RGBColor(0, 0, 255));
  TAlpha alpha;
  alpha.SetTransparencyType(ttAlpha);
  alpha.AlphaChannel() = GreyChannel(100, 30, 255);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x) alpha.SetAlphaPixel(x, y, 0);
  const TBitmap dest = vltest::AlphaTextOnto(b, alpha, 2, 5, u"MMMMMMMMM", 1, tjLeft, 0, clWhite);
  int opened = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint8_t a = alpha.GetAlphaPixel(x, y);
      if (x >= 50) {
        ASSERT_EQ(a, 255);  // opaque stays opaque
        continue;
      }
      // Over transparent pixels a glyph shows in the pure font colour, its coverage in the alpha.
      if (a > 0) {
        ++opened;
        ASSERT_EQ(dest.PixelColor(x, y), clBlack) << x << "," << y;
      } else {
        ASSERT_EQ(dest.PixelColor(x, y), RGBColor(0, 0, 255));
      }
    }
  EXPECT_GT(opened, 30);
  // A channel of another size, an empty text or a text off the image: nothing to put in place.
  TAlpha small;
  small.AlphaChannel() = GreyChannel(5, 5, 0);
  EXPECT_TRUE(AlphaTextOut(b, small, 0, 0, u"x", 1, tjLeft, 0, clWhite).Empty());
  EXPECT_TRUE(AlphaTextOut(b, alpha, 0, 0, u"", 1, tjLeft, 0, clWhite).Empty());
  EXPECT_TRUE(AlphaTextOut(b, alpha, 500, 5, u"x", 1, tjLeft, 0, clWhite).Empty());
}

TEST_F(SmoothText, LooksAsReviewed) {
  TBitmap b(160, 70);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 160; ++x) b.SetPixelColor(x, y, RGBColor(uint8_t(120 + x / 2), 200, uint8_t(255 - y * 2)));
  TCanvas& c = b.Canvas();
  c.Font().Record.Height = -18;
  c.Font().Color = RGBColor(40, 0, 80);
  c.Brush().Style = bsClear;
  AntialiasText(b, 4, 2, u"Smoothed\r\ncentred", 1, tjCentre, 0);
  c.Font().Record.Height = 16;
  c.Font().Record.Escapement = 150;
  c.Brush().Style = bsSolid;
  c.Brush().Color = clWhite;
  AntialiasText(b, 70, 60, u"turned", 5, tjLeft, 30);
  EXPECT_TRUE(vltest::MatchesReference(b, "text/smoothed.bmp"));
}
