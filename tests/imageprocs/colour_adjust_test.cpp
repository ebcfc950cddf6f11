/*
 * Tests the colour adjustments: byte-level brightness and contrast steps, AdjustColours with its
 * return codes, channel flags and inclusive rectangle, the RGB and HLS conversions and the HLS
 * adjustment built on them, merging near colours into one, inversion, and exact colour
 * replacement. True-colour images change pixel by pixel. Indexed ones mostly change only their
 * palette, with per-format exceptions checked below. A last test compares inversion and brightness
 * with ImageMagick's output, pixel for pixel.
 */
#include "imageprocs/colour_adjust.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/imageprocs/imageprocs_testing.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "tests/support/testing.h"

using namespace vl;
using vltest::Solid24;

namespace {

// Runs AdjustByte on a copy and returns the result, so each case reads as one expression.
uint8_t Adjusted(TAdjustMethod m, uint8_t n, bool up, uint8_t v) {
  AdjustByte(v, n, up, m);
  return v;
}

}  // namespace

TEST(AdjustByte, Cases) {
  struct Case { TAdjustMethod m; uint8_t n; bool up; uint8_t in, want; };
  // amBright with step 64 adds or subtracts and clamps: 100 goes to 164, 191 and above to 255, and
  // 64 and below to 0. amContrastFast at 100 stretches away from the middle, taking 120 to 102,
  // while step 0 flattens everything to 127 or 128. amContrast at 0 maps 0 to 127 onto 127 and 128
  // to 255 onto 128; at 100 the ends stay put.
  const Case cases[] = {
      {amBright, 64, true, 200, 255},   {amBright, 64, true, 100, 164},  {amBright, 64, true, 190, 254},
      {amBright, 64, true, 191, 255},   {amBright, 64, false, 64, 0},    {amBright, 64, false, 65, 1},
      {amBrightAlt, 0, true, 255, 255}, {amBrightAlt, 0, true, 7, 7},
      {amContrastFast, 100, true, 64, 0}, {amContrastFast, 100, true, 200, 255},
      {amContrastFast, 100, true, 120, 102}, {amContrastFast, 0, false, 0, 127},
      {amContrastFast, 0, false, 200, 128},  {amContrastFast, 60, true, 130, 131},
      {amContrast, 0, false, 0, 127},   {amContrast, 0, false, 100, 127}, {amContrast, 0, false, 127, 127},
      {amContrast, 0, false, 128, 128}, {amContrast, 0, false, 200, 128}, {amContrast, 0, false, 255, 128},
      {amContrast, 100, true, 0, 0},    {amContrast, 100, true, 255, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Adjusted(c.m, c.n, c.up, c.in), c.want) << int(c.m) << " n " << int(c.n) << " v " << int(c.in);
}

// 50 is the neutral amount for both contrast methods, and step 0 is neutral for amBright. Every
// byte comes back unchanged.
TEST(AdjustByte, MiddleAmountChangesNothing) {
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(Adjusted(amContrast, 50, false, uint8_t(v)), v);
    EXPECT_EQ(Adjusted(amContrastFast, 50, false, uint8_t(v)), v);
    EXPECT_EQ(Adjusted(amBright, 0, false, uint8_t(v)), v);
  }
}

TEST(AdjustColours, RefusedCallsChangeNothing) {
  struct Case { TAdjustMethod m; int32_t amount; TPixelFormat pf; int want; };
  // Amounts above 100 or below 0 are refused for amBright and both contrast methods. Method 4 is
  // unknown and 32-bit images are refused. The accepted cases change nothing either: 50 is
  // neutral, and INT_MIN and 256 for amBrightAlt both have a low byte of 0.
  const Case cases[] = {
      {amBright, 101, pf24bit, kAdjustBadAmount},       {amBright, -1, pf24bit, kAdjustBadAmount},
      {amContrast, 101, pf8bit, kAdjustBadAmount},      {amContrastFast, -5, pf24bit, kAdjustBadAmount},
      {TAdjustMethod(4), 50, pf24bit, kAdjustBadMethod}, {amBright, 75, pf32bit, kAdjustBadFormat},
      {amBright, 50, pf24bit, kAdjustDone},             {amContrast, 50, pf24bit, kAdjustDone},
      {amContrastFast, 50, pf8bit, kAdjustDone},        {amBrightAlt, INT_MIN, pf24bit, kAdjustDone},
      {amBrightAlt, 256, pf4bit, kAdjustDone},
  };
  for (const Case& c : cases) {
    TBitmap b = vltest::PatternBitmap(9, 5, c.pf);
    const TBitmap before = b;
    EXPECT_EQ(AdjustColours(b, c.amount, true, true, true, c.m, 0, 0, 0, 0, false), c.want) << c.amount;
    EXPECT_TRUE(vltest::SameBitmap(b, before)) << int(c.m) << " " << c.amount;
  }
}

TEST(AdjustColours, ChannelsAndRectangleOn24Bits) {
  TBitmap b = Solid24(5, 4, RGBColor(200, 100, 10));
  // Amount 75 lightens by 64; only red and blue, only the 2 x 2 pixels at (1, 1).
  EXPECT_EQ(AdjustColours(b, 75, true, false, true, amBright, 1, 1, 2, 2, true), kAdjustDone);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(b.PixelColor(x, y), inside ? RGBColor(255, 100, 74) : RGBColor(200, 100, 10)) << x << "," << y;
    }
  // A rectangle reaching one column and row past the image (a selection ending at the width)
  // covers the image up to its edge.
  EXPECT_EQ(AdjustColours(b, 0, true, true, true, amBright, 3, 2, 5, 4, true), kAdjustDone);
  // Amount 0 darkens by 128: red 200 falls to 72, and green 100 and blue 10 clamp to 0. Pixel (2,
  // 1) lies outside this rectangle and keeps its earlier result.
  EXPECT_EQ(b.PixelColor(4, 3), RGBColor(72, 0, 0));
  EXPECT_EQ(b.PixelColor(2, 1), RGBColor(255, 100, 74));
  // The amount as the step itself: -300 darkens by its low byte, 44.
  EXPECT_EQ(AdjustColours(b, -300, true, true, true, amBrightAlt, 0, 0, 0, 0, false), kAdjustDone);
  // Pixel (0, 0) was outside both rectangles, so it goes from (200, 100, 10) to (156, 56, 0), with
  // blue clamping at 0.
  EXPECT_EQ(b.PixelColor(0, 0), RGBColor(156, 56, 0));
}

TEST(AdjustColours, IndexedImagesChangeThePaletteOnly) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit}) {
    TBitmap b = vltest::PatternBitmap(11, 3, pf);
    const TBitmap before = b;
    // The one-pixel rectangle does not limit an indexed image. Each palette entry's red follows
    // AdjustByte, and the pixel indices stay as they were.
    EXPECT_EQ(AdjustColours(b, 100, true, true, true, amContrastFast, 1, 1, 1, 1, true), kAdjustDone);
    for (int i = 0; i < b.PaletteSize(); ++i) {
      uint8_t r = before.Palette()[i].Red;
      AdjustByte(r, 100, true, amContrastFast);
      EXPECT_EQ(b.Palette()[i].Red, r) << int(pf) << " entry " << i;
    }
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x)
        EXPECT_EQ(GetPixelIndex(b.ScanLine(y), x, pf), GetPixelIndex(before.ScanLine(y), x, pf));
  }
  TBitmap mono(3, 1, pf1bit);  // black and white become two greys
  AdjustColours(mono, 0, true, true, true, amContrast, 0, 0, 0, 0, false);
  // Contrast at 0 on the default black and white palette gives 127 and 128, as it does for single
  // bytes above.
  EXPECT_EQ(mono.Palette()[0], RGBQuad(127, 127, 127));
  EXPECT_EQ(mono.Palette()[1], RGBQuad(128, 128, 128));
}

TEST(HLS, RGBToHLSCases) {
  struct Case { TColor c; double h, l, s; };
  // Hue is in degrees; lightness and saturation run from 0 to 1, and a grey has hue 0 and
  // saturation 0. For (64, 32, 32), lightness is (64 + 32) / 2 / 255 = 48 / 255 and saturation is
  // (64 - 32) / (64 + 32) = 1 / 3.
  const Case cases[] = {
      {RGBColor(255, 0, 0), 0, 0.5, 1},       {RGBColor(128, 128, 128), 0, 128 / 255.0, 0},
      {RGBColor(0, 255, 0), 120, 0.5, 1},     {RGBColor(0, 0, 255), 240, 0.5, 1},
      {RGBColor(255, 0, 255), 300, 0.5, 1},   {RGBColor(255, 255, 255), 0, 1, 0},
      {RGBColor(64, 32, 32), 0, 48 / 255.0, 1 / 3.0},
  };
  for (const Case& c : cases) {
    double h, l, s;
    RGBToHLS(GetRValue(c.c), GetGValue(c.c), GetBValue(c.c), h, l, s);
    EXPECT_DOUBLE_EQ(h, c.h) << std::hex << c.c;
    EXPECT_DOUBLE_EQ(l, c.l) << std::hex << c.c;
    EXPECT_DOUBLE_EQ(s, c.s) << std::hex << c.c;
  }
}

TEST(HLS, HueWrapsAndConversionRoundTrips) {
  // Hues above 360 or below 0 wrap by 360. With the bounds 0.2 and 0.8, hues 30 and 210 both give
  // their midpoint, 0.5.
  EXPECT_DOUBLE_EQ(HueToValue(0.2, 0.8, 480), HueToValue(0.2, 0.8, 120));
  EXPECT_DOUBLE_EQ(HueToValue(0.2, 0.8, -120), HueToValue(0.2, 0.8, 240));
  EXPECT_DOUBLE_EQ(HueToValue(0.2, 0.8, 30), 0.5);
  EXPECT_DOUBLE_EQ(HueToValue(0.2, 0.8, 210), 0.5);
  EXPECT_DOUBLE_EQ(HueToValue(0.2, 0.8, 360), 0.2);  // kept, not wrapped to 0

  // Steps of 15, 5 and 3 sample 18 x 52 x 86 triples. Each must come back exactly after going from
  // RGB to HLS and back.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 5)
      for (int b = 0; b < 256; b += 3) {
        double h, l, s;
        RGBToHLS(uint8_t(r), uint8_t(g), uint8_t(b), h, l, s);
        uint8_t r2, g2, b2;
        HLSToRGBBytes(h, l, s, r2, g2, b2);
        ASSERT_EQ(RGBColor(r2, g2, b2), RGBColor(uint8_t(r), uint8_t(g), uint8_t(b)));
      }
  uint8_t r, g, b;
  HLSToRGBBytes(0, 0.5 / 255, 0, r, g, b);  // 0.5 goes to the even 0
  EXPECT_EQ(RGBColor(r, g, b), 0u);
  // 1.5 / 255 of lightness lands halfway between bytes 1 and 2 and rounds to the even 2.
  HLSToRGBBytes(0, 1.5 / 255, 0, r, g, b);
  EXPECT_EQ(RGBColor(r, g, b), RGBColor(2, 2, 2));
  HLSToRGBBytes(0, 2, 0, r, g, b);  // out of range: kept within the byte
  EXPECT_EQ(RGBColor(r, g, b), RGBColor(255, 255, 255));
}

TEST(AdjustHLS, Cases) {
  const TBitmap pattern = vltest::PatternBitmap(17, 9, pf24bit);
  struct Case { const char* what; double h, l, s; bool useRect; };
  // A hue amount times 3.6 gives degrees, so 30 turns by 108 degrees and 100 is a full turn.
  // Lightness -300 acts as -100, and -100 in lightness or saturation sets that value to 0. A NaN
  // hue leaves the hue unchanged.
  const Case cases[] = {
      {"full turn", 100, 0, 0, false}, {"beyond the range", 250, -300, -1000, false},
      {"no number", std::nan(""), 0, 0, false}, {"black", 0, -100, 0, true},
      {"grey", 0, 0, -100, false}, {"turn", 30, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap b = pattern;
    AdjustHLS(b, c.h, c.l, c.s, 2, 3, 5, 4, c.useRect);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        const TColor was = pattern.PixelColor(x, y), now = b.PixelColor(x, y);
        // The rectangle (2, 3)-(5, 4) is inclusive: columns 2 to 5 of rows 3 and 4.
        const bool inside = !c.useRect || (x >= 2 && x <= 5 && y >= 3 && y <= 4);
        double h, l, s;
        RGBToHLS(GetRValue(was), GetGValue(was), GetBValue(was), h, l, s);
        uint8_t r, g, bl;
        if (c.h > 100) {  // clamped to a full turn; lightness -100 gives black
          HLSToRGBBytes(h + 360, 0, 0, r, g, bl);
        } else if (c.l == -100) {
          HLSToRGBBytes(h, 0, s, r, g, bl);
        } else if (c.s == -100) {
          HLSToRGBBytes(h, l, 0, r, g, bl);
        } else {
          HLSToRGBBytes(h + (std::isnan(c.h) ? 0 : c.h * 3.6), l, s, r, g, bl);
        }
        ASSERT_EQ(now, inside ? RGBColor(r, g, bl) : was) << x << "," << y;
        if (c.h == 100) {
          ASSERT_EQ(now, was);
        }  // a full turn gives every colour back
      }
  }
  TBitmap indexed = vltest::PatternBitmap(7, 2, pf8bit);
  const TBitmap before = indexed;
  // On an indexed image only the palette changes: lightness -100 turns every entry black while the
  // pixel bytes stay.
  AdjustHLSAll(indexed, 0, -100, 0);
  for (const TRGBQuad& q : indexed.Palette()) EXPECT_EQ(q, RGBQuad(0, 0, 0));
  EXPECT_EQ(indexed.ScanLine(1)[3], before.ScanLine(1)[3]);
}

TEST(CombineColours, TrueColour) {
  TBitmap b(4, 1, pf24bit);
  const TColor in[] = {RGBColor(100, 100, 100), RGBColor(110, 90, 105), RGBColor(111, 100, 100), RGBColor(0, 0, 0)};
  for (int x = 0; x < 4; ++x) b.SetPixelColor(x, 0, in[x]);
  TBitmap same = b;
  // With zero tolerance the image comes back equal.
  CombineColours(same, RGBColor(100, 100, 100), 0, 0, 0);
  EXPECT_TRUE(vltest::SameBitmap(same, b));
  // Tolerances 10, 10 and 5 accept (110, 90, 105), since each channel is within its limit, and
  // that pixel takes the target colour. They reject (111, 100, 100), whose red is 11 away.
  CombineColours(b, RGBColor(100, 100, 100), 10, 10, 5);
  EXPECT_EQ(b.PixelColor(0, 0), RGBColor(100, 100, 100));
  EXPECT_EQ(b.PixelColor(1, 0), RGBColor(100, 100, 100));
  EXPECT_EQ(b.PixelColor(2, 0), in[2]);  // red one beyond the box
  EXPECT_EQ(b.PixelColor(3, 0), in[3]);
}

TEST(CombineColours, IndexedImagesTakeTheNearestEntry) {
  // 4 bits, the standard colours: silver (7) is nearest to (200, 200, 200); grey (8) and white
  // (15) lie within 60 of it on every channel, so their pixels take index 7.
  TBitmap b(5, 1, pf4bit);
  const int in[] = {8, 15, 7, 0, 15};
  for (int x = 0; x < 5; ++x) SetPixelIndex(b.ScanLine(0), x, pf4bit, in[x]);
  TBitmap untouched = b;
  CombineColours(b, RGBColor(200, 200, 200), 72, 72, 72);
  const int want[] = {7, 7, 7, 0, 7};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixelIndex(b.ScanLine(0), x, pf4bit), want[x]) << x;
  // Only the indices change; the palette stays as it was.
  EXPECT_EQ(b.Palette(), untouched.Palette());

  // The nearest entry lies outside the box: nothing changes.
  b = untouched;
  CombineColours(b, RGBColor(200, 200, 200), 1, 1, 1);
  EXPECT_TRUE(vltest::SameBitmap(b, untouched));

  // White is found as an entry of its own: pixels of near-white colours take its index.
  TBitmap h(3, 1, pf8bit);  // halftone palette: white is 215, grey 253 is 255
  const int hin[] = {255, 0, 215};
  for (int x = 0; x < 3; ++x) h.ScanLine(0)[x] = uint8_t(hin[x]);
  // Index 255 (grey 253) lies within 2 of white on each channel and moves to white's index 215.
  // Black at index 0 stays.
  CombineColours(h, RGBColor(255, 255, 255), 2, 2, 2);
  EXPECT_EQ(h.ScanLine(0)[0], 215);
  EXPECT_EQ(h.ScanLine(0)[1], 0);
  EXPECT_EQ(h.ScanLine(0)[2], 215);

  TBitmap mono = vltest::PatternBitmap(9, 2, pf1bit);  // left alone
  const TBitmap monoBefore = mono;
  // A 1-bit image is left alone even with every colour inside the tolerance.
  CombineColours(mono, RGBColor(0, 0, 0), 255, 255, 255);
  EXPECT_TRUE(vltest::SameBitmap(mono, monoBefore));
}

TEST(InvertBitmap, EveryFormat) {
  const TBitmap pattern = vltest::PatternBitmap(7, 6, pf24bit);
  TBitmap whole = pattern;
  InvertBitmap(whole, 0, 0, 0, 0, false);
  TBitmap part = pattern;
  InvertBitmap(part, 2, 2, 4, 4, true);
  TBitmap clipped = pattern;
  // Corners are inclusive and clipped to the image: (5, 4)-(7, 6) reaches past the 7 x 6 image and
  // inverts only columns 5 and 6 of rows 4 and 5.
  InvertBitmap(clipped, 5, 4, 7, 6, true);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) {
      const TColor inverted = pattern.PixelColor(x, y) ^ 0xFFFFFF;
      EXPECT_EQ(whole.PixelColor(x, y), inverted);
      EXPECT_EQ(part.PixelColor(x, y), x >= 2 && x <= 4 && y >= 2 && y <= 4 ? inverted : pattern.PixelColor(x, y));
      EXPECT_EQ(clipped.PixelColor(x, y), x >= 5 && y >= 4 ? inverted : pattern.PixelColor(x, y));
    }

  TBitmap mono = vltest::PatternBitmap(11, 3, pf1bit);
  const TBitmap monoBefore = mono;
  InvertBitmap(mono, 0, 0, 1, 1, true);  // the rectangle plays no part
  EXPECT_EQ(mono.Palette(), monoBefore.Palette());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 11; ++x)
      EXPECT_EQ(GetPixelIndex(mono.ScanLine(y), x, pf1bit), 1 - GetPixelIndex(monoBefore.ScanLine(y), x, pf1bit));

  for (TPixelFormat pf : {pf4bit, pf8bit}) {
    TBitmap b = vltest::PatternBitmap(5, 2, pf);
    const TBitmap before = b;
    // 4- and 8-bit images invert their palette instead and keep the indices, so the colours still
    // come out inverted.
    InvertBitmap(b, 0, 0, 0, 0, true);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(b.PixelColor(x, y), before.PixelColor(x, y) ^ 0xFFFFFF);
        EXPECT_EQ(GetPixelIndex(b.ScanLine(y), x, pf), GetPixelIndex(before.ScanLine(y), x, pf));
      }
  }
  TBitmap empty(0, 3, pf1bit);
  InvertBitmap(empty, 0, 0, 0, 0, false);  // no pixel bytes to touch
}

TEST(ReplaceColour, ExactColourOn24BitsOnly) {
  TBitmap b = Solid24(3, 2, RGBColor(1, 2, 3));
  b.SetPixelColor(1, 1, RGBColor(1, 2, 4));
  // Only pixels exactly equal to the colour change; (1, 2, 4) differs by one in blue and stays.
  ReplaceColour(b, RGBColor(1, 2, 3), RGBColor(9, 8, 7));
  EXPECT_EQ(b.PixelColor(0, 0), RGBColor(9, 8, 7));
  EXPECT_EQ(b.PixelColor(2, 1), RGBColor(9, 8, 7));
  EXPECT_EQ(b.PixelColor(1, 1), RGBColor(1, 2, 4));
  TBitmap indexed = vltest::PatternBitmap(4, 4, pf8bit);
  const TBitmap before = indexed;
  // An indexed image is left alone even when the colour is one of its palette entries.
  ReplaceColour(indexed, QuadToColor(indexed.Palette()[0]), RGBColor(9, 8, 7));
  EXPECT_TRUE(vltest::SameBitmap(indexed, before));
}

// ImageMagick computes inversion and the brightness shifts exactly as we do: -negate is 255 minus
// each channel, and adding or subtracting 64 x 257 to 16-bit samples is our step of 64 (the
// amounts 75 and 25) with the same clamping.
TEST(InteropColourAdjust, MatchesImageMagick) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("compare");
  struct Case { const char* what; TPixelFormat pf; std::function<void(TBitmap&)> ours; const char* magick; };
  const Case cases[] = {
      {"invert 24", pf24bit, [](TBitmap& b) { InvertBitmap(b, 0, 0, 0, 0, false); }, "-negate"},
      {"invert 8", pf8bit, [](TBitmap& b) { InvertBitmap(b, 0, 0, 0, 0, false); }, "-negate"},
      {"invert 1", pf1bit, [](TBitmap& b) { InvertBitmap(b, 0, 0, 0, 0, false); }, "-negate"},
      {"lighter", pf24bit, [](TBitmap& b) { AdjustColours(b, 75, true, true, true, amBright, 0, 0, 0, 0, false); },
       "-evaluate Add 16448"},
      {"darker", pf24bit, [](TBitmap& b) { AdjustColours(b, 25, true, true, true, amBright, 0, 0, 0, 0, false); },
       "-evaluate Subtract 16448"},
  };
  vltest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap b = vltest::PatternBitmap(61, 37, c.pf);
    const std::string source = dir.file("source.bmp"), ours = dir.file("ours.bmp"), theirs = dir.file("theirs.bmp");
    b.SaveToFile(W(source));
    c.ours(b);
    b.SaveToFile(W(ours));
    ASSERT_EQ(vltest::Run("convert " + vltest::Quote(source) + " " + c.magick + " " + vltest::Quote(theirs)).status, 0);
    // compare's AE metric counts the differing pixels, so an output of "0" means our result and
    // ImageMagick's match everywhere.
    const auto r = vltest::Run("compare -metric AE " + vltest::Quote(ours) + " " + vltest::Quote(theirs) + " null:");
    EXPECT_EQ(r.output, "0") << r.output;
  }
}
