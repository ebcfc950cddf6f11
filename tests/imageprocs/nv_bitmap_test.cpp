/*
 * Unit tests for the general-purpose bitmap: classifying colour formats when an image is assigned,
 * converting between true-colour, grey, quantised and two-colour formats, and handling the alpha
 * channel across conversions, turns and flips. They also cover rotation by quarter turns and by
 * any angle, and palette lookups, edits and remapping. Fill builds each image from rows of colours
 * and passes it through a TBMPImage so that it gets classified. Colours and Indices read the
 * result back in the same row layout the cases use.
 */
#include "imageprocs/nv_bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "imageprocs/messages.h"
#include "tests/platform/graphics/graphics_testing.h"
#include "platform/core/exceptions.h"

namespace vl {
namespace nv_bitmap_class_test {  // named: the test files of this folder are compiled together

// An image of the format whose pixel (x, y) is colours[y][x]; indexed formats take the given
// palette and the index of each colour in it.
void Fill(TnvBitmap& image, const std::vector<std::vector<TColor>>& colours, TPixelFormat pf = pf24bit,
          const std::vector<TRGBQuad>& palette = {}) {
  // The width is taken from the first row, so each row must have at least that many colours.
  TBitmap b(int(colours[0].size()), int(colours.size()), pf);
  // The palette is set before any pixel, so that the indices written below refer to it.
  if (!palette.empty()) b.SetColorTable(palette);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = colours[size_t(y)][size_t(x)];
      if (IsIndexed(pf)) {
        // When a colour appears twice in the palette, the last matching entry is used. A failed
        // ASSERT returns only from Fill, not from the calling test.
        int index = -1;
        for (size_t i = 0; i < palette.size(); ++i)
          if (QuadToColor(palette[i]) == c) index = int(i);
        ASSERT_GE(index, 0);
        SetPixelIndex(b.ScanLine(y), x, pf, index);
      } else {
        b.SetPixelColor(x, y, c);
      }
    }
  // Assigning a plain TBitmap leaves the format unclassified (see the test below), so the bitmap
  // goes through a TBMPImage.
  TBMPImage source;
  static_cast<TBitmap&>(source) = std::move(b);
  image.Assign(source);
}

// The pixels' colours by rows, as the cases are written.
std::vector<std::vector<TColor>> Colours(const TBitmap& b) {
  const std::vector<TColor> all = vltest::Colours(b);
  std::vector<std::vector<TColor>> rows;
  // Cuts the flat list into consecutive runs of Width colours, one per row.
  for (size_t at = 0; at < all.size(); at += size_t(b.Width())) rows.emplace_back(all.begin() + ptrdiff_t(at), all.begin() + ptrdiff_t(at + size_t(b.Width())));
  return rows;
}

std::vector<int> Indices(const TBitmap& b) {
  std::vector<int> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(GetPixelIndex(b.ScanLine(y), x, b.PixelFormat()));
  return out;
}

constexpr TColor kNvRed = RGBColor(255, 0, 0);
constexpr TColor kGreen = RGBColor(0, 255, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);
const TRGBQuad kBlackQ = RGBQuad(0, 0, 0);
const TRGBQuad kWhiteQ = RGBQuad(255, 255, 255);

// Entry i is the grey (i, i, i), so Greys(256) is the full grey ramp.
std::vector<TRGBQuad> Greys(int n) {
  std::vector<TRGBQuad> p;
  for (int i = 0; i < n; ++i) p.push_back(RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i)));
  return p;
}

// Which colour format Assign reports for each pixel format and palette. Black and white in either
// order counts as black-and-white. A single non-grey entry among sixteen makes the palette colour,
// and 32-bit stays unclassified.
TEST(NvBitmapTest, ClassifiesPixelFormatAndPalette) {
  std::vector<TRGBQuad> colour16 = Greys(16);
  colour16[5] = RGBQuad(1, 2, 3);
  struct Case {
    TPixelFormat pf;
    std::vector<TRGBQuad> palette;
    TColorFormat expected;
  } cases[] = {
      {pf24bit, {}, cf24bit},
      {pf8bit, Greys(256), cf256Grayscale},
      {pf8bit, {}, cf256Color},  // the halftone palette
      {pf4bit, Greys(16), cf16Grayscale},
      {pf4bit, colour16, cf16Color},
      {pf1bit, {kBlackQ, kWhiteQ}, cfMonoBW},
      {pf1bit, {kWhiteQ, kBlackQ}, cfMonoBW},
      {pf1bit, {kBlackQ, RGBQuad(255, 0, 0)}, cfMono},
      {pf32bit, {}, cfNone},
  };
  for (const Case& c : cases) {
    TBMPImage source;
    static_cast<TBitmap&>(source) = TBitmap(3, 2, c.pf);
    if (!c.palette.empty()) source.SetColorTable(c.palette);
    TnvBitmap image;
    image.Assign(source);
    EXPECT_EQ(image.ColorFormat(), c.expected) << int(c.pf);
  }
}

TEST(NvBitmapTest, WhiteThenBlackPaletteIsPutInOrderKeepingTheLook) {
  TnvBitmap image;
  Fill(image, {{clWhite, clBlack, clBlack}}, pf1bit, {kWhiteQ, kBlackQ});
  EXPECT_EQ(image.ColorFormat(), cfMonoBW);
  EXPECT_EQ(image.Palette()[0], kBlackQ);
  // The entries are swapped so that 0 is black, and every index is flipped with them.
  EXPECT_EQ(Indices(image), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(Colours(image), (std::vector<std::vector<TColor>>{{clWhite, clBlack, clBlack}}));
}

TEST(NvBitmapTest, AssignFromAPlainBitmapLeavesTheFormatUnclassified) {
  TnvBitmap image;
  image.Assign(TBitmap(2, 2, pf8bit));
  EXPECT_EQ(image.ColorFormat(), cfNone);
  TBMPImage source;
  source.SetXPelsPerMeter(2835);
  source.SetYPelsPerMeter(100);
  // A default TBMPImage classifies as 24-bit, and its resolution comes across.
  image.Assign(source);
  EXPECT_EQ(image.ColorFormat(), cf24bit);
  EXPECT_EQ(image.XPelsPerMeter(), 2835u);
  EXPECT_EQ(image.YPelsPerMeter(), 100u);
}

TEST(NvBitmapTest, AssignCopiesTheStateOfAnotherGeneralBitmap) {
  TnvBitmap source;
  Fill(source, {{kNvRed, kGreen}});
  source.SetIsTransparent(true);
  source.SetBGColor(kBlue);
  source.SetBackgroundColor(kGreen);
  source.SetCompression(cmGroup4);
  source.SetKeepXMP(false);
  source.SetExtraAlphaValue(7);
  source.SetUseLZW(true);
  TnvBitmap copy;
  copy.Assign(source);
  EXPECT_TRUE(copy.IsTransparent());
  EXPECT_EQ(copy.BGColor(), kBlue);
  EXPECT_EQ(copy.BackgroundColor(), kGreen);
  EXPECT_EQ(copy.Compression(), cmGroup4);
  EXPECT_FALSE(copy.KeepXMP());
  // Not copied.
  EXPECT_FALSE(copy.HasBackground());
  EXPECT_EQ(copy.ExtraAlphaValue(), 0);
  EXPECT_FALSE(copy.UseLZW());
  EXPECT_EQ(Colours(copy), Colours(source));
}

// With threshold 127, (127, 127, 127) falls on the dark side and (128, 127, 127) on the light
// side, so one step of red decides the class.
TEST(NvBitmapTest, TwoColourConversionUsesTheThreshold) {
  const TColor dark = RGBColor(127, 127, 127);
  const TColor light = RGBColor(128, 127, 127);
  TnvBitmap image;
  Fill(image, {{dark, light, clBlack, clWhite}});
  image.Convert(cfMonoBW, coMonoSpec, 127);
  EXPECT_EQ(image.PixelFormat(), pf1bit);
  EXPECT_EQ(image.ColorFormat(), cfMonoBW);
  EXPECT_EQ(Colours(image), (std::vector<std::vector<TColor>>{{clBlack, clWhite, clBlack, clWhite}}));
}

TEST(NvBitmapTest, MonoPaletteIsTheMeanColourOfEachClass) {
  const TColor a = RGBColor(10, 20, 30);
  const TColor b = RGBColor(21, 0, 31);
  struct Case {
    std::vector<std::vector<TColor>> pixels;
    TConvertOption option;
    uint8_t threshold;
    TRGBQuad entry0, entry1;
  } cases[] = {
      // All dark with threshold 127: the mean of the two colours (rounded up at .5), and white
      // for the class without pixels.
      {{{a, b}}, coNone, 0, RGBQuad(16, 10, 31), kWhiteQ},
      // The mean brightness (of 10+20+30, 21+0+31 and 765) splits off white.
      {{{a, b, clWhite}}, coMonoAvg, 0, RGBQuad(16, 10, 31), kWhiteQ},
      // coMonoSpec with 0: everything but black is light; black gets its own class.
      {{{clBlack, a}}, coMonoSpec, 0, kBlackQ, RGBQuad(10, 20, 30)},
      // All light: the dark class is black.
      {{{clWhite}}, coMonoSpec, 0, kBlackQ, kWhiteQ},
  };
  for (const Case& c : cases) {
    TnvBitmap image;
    Fill(image, c.pixels);
    image.Convert(cfMono, c.option, c.threshold);
    ASSERT_EQ(image.PixelFormat(), pf1bit);
    EXPECT_EQ(image.Palette()[0], c.entry0);
    EXPECT_EQ(image.Palette()[1], c.entry1);
  }
}

TEST(NvBitmapTest, MeanThresholdOfAnEmptyImage) {
  TnvBitmap image;
  image.Assign(TBMPImage());
  // Taking the mean over zero pixels must still produce an empty two-colour image.
  image.Convert(cfMonoBW, coMonoAvg, 0);
  EXPECT_EQ(image.PixelFormat(), pf1bit);
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.ColorFormat(), cfMonoBW);
}

// Converting to the current format, or to cfNone, leaves the transparency type set. A real
// conversion resets it to ttNone and also resets the compression to cmNone.
TEST(NvBitmapTest, ConversionToTheCurrentFormatOrNoneChangesNothing) {
  TnvBitmap image;
  Fill(image, {{kNvRed, kGreen}});
  image.Alpha().SetTransparencyType(ttPalette);
  image.Convert(cf24bit, coNone, 0);
  image.Convert(cfNone, coNone, 0);
  EXPECT_EQ(image.Alpha().TransparencyType(), ttPalette);
  image.SetCompression(cmPackBits);
  image.Convert(cf256Color, coNone, 0);
  EXPECT_EQ(image.Alpha().TransparencyType(), ttNone);
  EXPECT_EQ(image.Compression(), cmNone);
}

// An alpha channel of the image's size, opaque but for one transparent pixel.
void GiveAlpha(TnvBitmap& image, int x, int y) {
  image.Alpha().AlphaChannel() = GreyChannel(image.Width(), image.Height(), 255);
  image.Alpha().SetAlphaPixel(x, y, 0);
  image.Alpha().SetTransparencyType(ttAlpha);
}

TEST(NvBitmapTest, ConversionsDropTheAlphaChannel) {
  // To true colour the channel is flattened onto the background colour first.
  TnvBitmap image;
  Fill(image, {{kNvRed, kGreen}}, pf8bit, {RGBQuad(255, 0, 0), RGBQuad(0, 255, 0)});
  GiveAlpha(image, 1, 0);
  image.SetBackgroundColor(kBlue);
  image.Convert(cf24bit, coNone, 0);
  EXPECT_EQ(image.Alpha().TransparencyType(), ttNone);
  EXPECT_FALSE(image.HasAlpha());
  // The transparent pixel (1, 0) is replaced by the background colour, blue.
  EXPECT_EQ(Colours(image), (std::vector<std::vector<TColor>>{{kNvRed, kBlue}}));
  // Sixteen colours take no blend: the channel is only dropped.
  Fill(image, {{kNvRed, kGreen}});
  GiveAlpha(image, 1, 0);
  EXPECT_TRUE(image.HasAlpha());
  image.Convert(cf16Color, coNone, 0);
  EXPECT_EQ(image.Alpha().TransparencyType(), ttNone);
  EXPECT_EQ(Colours(image), (std::vector<std::vector<TColor>>{{kNvRed, kGreen}}));
}

// Turns, including 30° and negative angles, and flips in both directions. After each one the
// channel must match the image's size and keep its one transparent pixel under the one white
// pixel.
TEST(NvBitmapTest, TheAlphaChannelTurnsAndFlipsWithTheImage) {
  struct Case {
    double angle;
    int flips;  // 1 = fmHoriz, 2 = fmVert
  } cases[] = {{90, 0}, {270, 0}, {-90, 0}, {180, 0}, {30, 0}, {0, 1}, {0, 2}};
  for (const Case& c : cases) {
    TnvBitmap image;
    std::vector<std::vector<TColor>> pixels(4, std::vector<TColor>(6, clBlack));
    pixels[1][4] = clWhite;
    Fill(image, pixels);
    GiveAlpha(image, 4, 1);
    if (c.flips)
      image.Flip(c.flips == 1 ? fmHoriz : fmVert);
    else
      image.Rotate(c.angle, false, clBlack);
    const TBitmap& channel = image.Alpha().AlphaChannel();
    ASSERT_EQ(channel.Width(), image.Width()) << c.angle;
    ASSERT_EQ(channel.Height(), image.Height()) << c.angle;
    // The transparent pixel stays under the white one.
    int white = 0;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        if (image.PixelColor(x, y) != clWhite) continue;
        ++white;
        EXPECT_EQ(image.Alpha().GetAlphaPixel(x, y), 0) << c.angle;
      }
    EXPECT_EQ(white, 1) << c.angle;
  }
}

TEST(NvBitmapTest, GreyscaleConversionRoundsTheThirdUp) {
  // (1 + 1 + 0 + 1) div 3 = 1, where a plain third of the sum would give 0.
  TnvBitmap image;
  Fill(image, {{RGBColor(1, 1, 0), RGBColor(10, 20, 31), clWhite}});
  image.Convert(cf256Grayscale, coNone, 0);
  EXPECT_EQ(image.ColorFormat(), cf256Grayscale);
  // The third case is (10 + 20 + 31 + 1) div 3 = 62 div 3 = 20.
  EXPECT_EQ(Indices(image), (std::vector<int>{1, 20, 255}));
  EXPECT_EQ(image.Palette()[20], RGBQuad(20, 20, 20));
}

TEST(NvBitmapTest, SixteenGreysTakeTheNearestGrey) {
  TnvBitmap image;
  Fill(image, {{RGBColor(20, 20, 20), RGBColor(250, 250, 250), clBlack}});
  image.Convert(cf16Grayscale, coNone, 0);
  EXPECT_EQ(image.PixelFormat(), pf4bit);
  EXPECT_EQ(image.Palette()[14], RGBQuad(224, 224, 224));
  EXPECT_EQ(image.Palette()[15], kWhiteQ);
  // 250 lies 5 from white at entry 15 and 26 from 224 at entry 14, so it takes 15.
  EXPECT_EQ(Indices(image), (std::vector<int>{1, 15, 0}));
}

// Five colours fit in both 256 and 16 entries, so each pixel keeps its exact colour after
// quantising.
TEST(NvBitmapTest, QuantisedPalettesHoldTheImagesExactColours) {
  const std::vector<TColor> five = {kNvRed, kGreen, kBlue, RGBColor(1, 2, 3), RGBColor(200, 100, 50)};
  for (TColorFormat target : {cf256Color, cf16Color}) {
    TnvBitmap image;
    Fill(image, {five});
    image.Convert(target, coNone, 0);
    EXPECT_EQ(image.PixelFormat(), target == cf256Color ? pf8bit : pf4bit);
    EXPECT_EQ(Colours(image), (std::vector<std::vector<TColor>>{five}));
    // Entries past the quantiser's colours are black.
    EXPECT_EQ(image.Palette().back(), kBlackQ);
  }
}

TEST(NvBitmapTest, TwoColourImageToSixteenColoursKeepsBothColours) {
  const TRGBQuad c0 = RGBQuad(200, 10, 10);
  const TRGBQuad c1 = RGBQuad(10, 10, 200);
  const TRGBQuad d0 = RGBQuad(3, 3, 3);  // both fall on black in the standard colours
  const TRGBQuad d1 = RGBQuad(9, 9, 9);
  // Both two-colour palettes must reach sixteen colours with both colours still told apart.
  for (const auto& pal : {std::vector<TRGBQuad>{c0, c1}, std::vector<TRGBQuad>{d0, d1}}) {
    TnvBitmap image;
    const TColor a = QuadToColor(pal[0]), b = QuadToColor(pal[1]);
    Fill(image, {{a, b, a}, {b, b, a}}, pf1bit, pal);
    image.Convert(cf16Color, coNone, 0);
    EXPECT_EQ(image.PixelFormat(), pf4bit);
    EXPECT_EQ(Colours(image), (std::vector<std::vector<TColor>>{{a, b, a}, {b, b, a}}));
  }
}

TEST(NvBitmapTest, GreyPaletteRelabelledAsColourKeepsPixels) {
  TnvBitmap image;
  Fill(image, {{RGBColor(5, 5, 5), RGBColor(9, 9, 9)}}, pf8bit, Greys(256));
  image.Convert(cf256Color, coNone, 0);
  EXPECT_EQ(image.ColorFormat(), cf256Color);
  // Only the label changes: the indices and the grey palette stay.
  EXPECT_EQ(Indices(image), (std::vector<int>{5, 9}));
  EXPECT_EQ(image.Palette(), Greys(256));
}

TEST(NvBitmapTest, MonoToBlackAndWhiteReplacesThePaletteKeepingTheLook) {
  const TRGBQuad dark = RGBQuad(30, 0, 0);
  const TRGBQuad light = RGBQuad(250, 250, 200);
  TnvBitmap image;
  Fill(image, {{QuadToColor(light), QuadToColor(dark)}}, pf1bit, {light, dark});
  ASSERT_EQ(image.ColorFormat(), cfMono);
  // The light entry becomes white and the dark one black, so each pixel keeps its side.
  image.Convert(cfMonoBW, coNone, 0);
  EXPECT_EQ(Colours(image), (std::vector<std::vector<TColor>>{{clWhite, clBlack}}));
}

// Turns of a 3 × 2 image in 24-, 8- and 4-bit formats. A positive 90 brings the top-right pixel to
// the top-left, angles equal modulo 360 act alike, and 0 or any multiple of 360 leaves the image
// unchanged.
TEST(NvBitmapTest, QuarterTurnsAndHalfTurn) {
  const TColor a = RGBColor(1, 0, 0), b = RGBColor(2, 0, 0), c = RGBColor(3, 0, 0);
  const TColor d = RGBColor(4, 0, 0), e = RGBColor(5, 0, 0), f = RGBColor(6, 0, 0);
  const std::vector<std::vector<TColor>> src = {{a, b, c}, {d, e, f}};
  struct Case {
    double angle;
    std::vector<std::vector<TColor>> expected;
  } cases[] = {
      {90, {{c, f}, {b, e}, {a, d}}},
      {-270, {{c, f}, {b, e}, {a, d}}},
      {450, {{c, f}, {b, e}, {a, d}}},
      {270, {{d, a}, {e, b}, {f, c}}},
      {-90, {{d, a}, {e, b}, {f, c}}},
      {180, {{f, e, d}, {c, b, a}}},
      {0, src},
      {360, src},
      {-360, src},
      {720, src},
  };
  const std::vector<TRGBQuad> palette = {RGBQuad(1, 0, 0), RGBQuad(2, 0, 0), RGBQuad(3, 0, 0), RGBQuad(4, 0, 0),
                                         RGBQuad(5, 0, 0), RGBQuad(6, 0, 0)};
  for (TPixelFormat pf : {pf24bit, pf8bit, pf4bit}) {
    for (const Case& k : cases) {
      TnvBitmap image;
      Fill(image, src, pf, IsIndexed(pf) ? palette : std::vector<TRGBQuad>{});
      image.SetXPelsPerMeter(10);
      image.SetYPelsPerMeter(20);
      image.Rotate(k.angle, false, clWhite);
      EXPECT_EQ(Colours(image), k.expected) << k.angle << " " << int(pf);
      // This is true for 90, -90, 270, -270 and 450, where the horizontal and vertical resolutions
      // swap.
      const bool swapped = std::fmod(std::fabs(k.angle), 180) == 90;
      EXPECT_EQ(image.XPelsPerMeter(), swapped ? 20u : 10u);
    }
  }
}

// Nine pixels in one bit each cross a byte boundary, putting pixel 8 alone in the second byte. A
// 90° turn brings that top-right white pixel to (0, 0).
TEST(NvBitmapTest, QuarterTurnOfOneBitRowsNineWide) {
  std::vector<TColor> row(9, clBlack);
  row[8] = clWhite;
  TnvBitmap image;
  Fill(image, {row, std::vector<TColor>(9, clBlack)}, pf1bit, {kBlackQ, kWhiteQ});
  image.Rotate(90, false, clWhite);
  ASSERT_EQ(image.Width(), 2);
  ASSERT_EQ(image.Height(), 9);
  EXPECT_EQ(image.PixelColor(0, 0), clWhite);
  EXPECT_EQ(image.PixelColor(1, 0), clBlack);
  image.Rotate(270, false, clWhite);
  EXPECT_EQ(Colours(image)[0], row);
}

TEST(NvBitmapTest, AnyAngleEnlargesToTheBoundingBox) {
  TnvBitmap image;
  Fill(image, std::vector<std::vector<TColor>>(50, std::vector<TColor>(100, kNvRed)));
  image.Rotate(45, false, kBlue);
  // The bounding box is (100 + 50) × cos 45° = 150 × 0.7071 ≈ 106.07, which gives 106.
  EXPECT_EQ(image.Width(), 106);
  EXPECT_EQ(image.Height(), 106);
  EXPECT_EQ(image.PixelColor(0, 0), kBlue);
  EXPECT_EQ(image.PixelColor(53, 53), kNvRed);
  EXPECT_EQ(image.BGColor(), kBlue);
}

TEST(NvBitmapTest, AnyAngleOnAPaletteWithoutTheBackgroundFillsIndexZero) {
  const std::vector<TRGBQuad> palette = {RGBQuad(9, 9, 9), RGBQuad(200, 0, 0)};
  TnvBitmap image;
  Fill(image, std::vector<std::vector<TColor>>(10, std::vector<TColor>(10, RGBColor(200, 0, 0))), pf1bit,
       palette);
  image.Rotate(30, false, kBlue);
  EXPECT_GT(image.Width(), 10);
  // The background blue is not in the two-entry palette, so the exposed corners get index 0.
  EXPECT_EQ(GetPixelIndex(image.ScanLine(0), 0, pf1bit), 0);
  EXPECT_EQ(image.PixelColor(image.Width() / 2, image.Height() / 2), RGBColor(200, 0, 0));
}

TEST(NvBitmapTest, BilinearTurnTreatsAllEdgesAlike) {
  // A uniform square turned by 45 degrees about its centre is symmetric: the blend at each edge
  // mirrors the blend at the opposite one.
  TnvBitmap image;
  Fill(image, std::vector<std::vector<TColor>>(20, std::vector<TColor>(20, clWhite)));
  image.Rotate(45, true, clBlack);
  const int w = image.Width(), h = image.Height();
  ASSERT_EQ(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(image.PixelColor(x, y), image.PixelColor(w - 1 - x, y)) << x << "," << y;
      ASSERT_EQ(image.PixelColor(x, y), image.PixelColor(x, h - 1 - y)) << x << "," << y;
    }
  EXPECT_EQ(image.PixelColor(w / 2, h / 2), clWhite);
}

// NaN and infinity are refused with the rotation-angle message. A 60000 × 1 strip turned 45° would
// need a box of about 42427 × 42427, and that is refused with the image left as it was.
TEST(NvBitmapTest, RotationRefusesAnglesThatAreNoNumberAndBoxesPastTheCaps) {
  TnvBitmap image;
  Fill(image, {{kNvRed, kGreen}});
  for (double angle : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    try {
      image.Rotate(angle, false, clWhite);
      FAIL() << angle;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), msg::kInvalidRotationAngle);
    }
  }
  TnvBitmap wide;
  wide.Assign(TBitmap(60000, 1, pf1bit));
  EXPECT_THROW(wide.Rotate(45, false, clWhite), EInvalidGraphic);
  EXPECT_EQ(wide.Width(), 60000);
  EXPECT_EQ(wide.Height(), 1);
}

TEST(NvBitmapTest, FlipMirrorsPixels) {
  const TColor a = RGBColor(1, 0, 0), b = RGBColor(2, 0, 0), c = RGBColor(3, 0, 0), d = RGBColor(4, 0, 0);
  TnvBitmap image;
  Fill(image, {{a, b}, {c, d}});
  // Flip returns 0.
  EXPECT_EQ(image.Flip(fmHoriz), 0);
  EXPECT_EQ(Colours(image), (std::vector<std::vector<TColor>>{{b, a}, {d, c}}));
  image.Flip(fmVert);
  EXPECT_EQ(Colours(image), (std::vector<std::vector<TColor>>{{d, c}, {b, a}}));
}

// The four-entry palette repeats (1, 1, 1) at 0 and 3, so ColorIndex returns the first match.
// Entries out of range read as 0, and entry 0 is the first one no pixel uses, since the pixels
// hold 1 and 2. Two 4-bit pixels fit in 1 byte per row.
TEST(NvBitmapTest, PaletteOperations) {
  const std::vector<TRGBQuad> palette = {RGBQuad(1, 1, 1), RGBQuad(2, 2, 2), RGBQuad(3, 3, 3), RGBQuad(1, 1, 1)};
  std::vector<TRGBQuad> sixteen(16, RGBQuad(7, 7, 7));
  std::copy(palette.begin(), palette.end(), sixteen.begin());
  TnvBitmap image;
  Fill(image, {{RGBColor(2, 2, 2), RGBColor(3, 3, 3)}}, pf4bit, sixteen);
  EXPECT_EQ(image.ColorIndex(RGBColor(1, 1, 1)), 0);
  EXPECT_EQ(image.ColorIndex(RGBColor(9, 9, 9)), -1);
  EXPECT_EQ(image.GetPaletteEntry(2), RGBColor(3, 3, 3));
  EXPECT_EQ(image.GetPaletteEntry(16), 0u);
  EXPECT_EQ(image.GetPaletteEntry(-1), 0u);
  EXPECT_EQ(image.FindUnusedColor(), 0);
  EXPECT_EQ(image.BytesPerRow(), 1);

  // Setting an entry keeps every index and reclassifies.
  image.SetPaletteEntry(1, kNvRed);
  EXPECT_EQ(Indices(image), (std::vector<int>{1, 2}));
  EXPECT_EQ(image.PixelColor(0, 0), kNvRed);
  EXPECT_EQ(image.ColorFormat(), cf16Color);
  image.SetPaletteEntry(16, kBlue);
  image.SetPaletteEntry(-1, kBlue);
  EXPECT_EQ(image.ColorIndex(kBlue), -1);

  // Two colours go into the first entries no pixel uses, the second searched after the first;
  // a colour already present is left alone and the second search starts at 1.
  image.Add2Colors(kGreen, kBlue);
  EXPECT_EQ(image.GetPaletteEntry(0), kGreen);
  EXPECT_EQ(image.GetPaletteEntry(3), kBlue);
  image.Add2Colors(kNvRed, clWhite);
  EXPECT_EQ(image.GetPaletteEntry(0), kGreen);
  EXPECT_EQ(image.GetPaletteEntry(3), clWhite);

  // The background colour goes into an unused entry, or takes the index of a present one.
  image.SetBGColor(RGBColor(0, 0, 9));
  EXPECT_EQ(image.TransparentIndex(), 0);
  EXPECT_EQ(image.GetPaletteEntry(0), RGBColor(0, 0, 9));
  image.SetBGColor(kNvRed);
  EXPECT_EQ(image.TransparentIndex(), 1);
  EXPECT_EQ(Indices(image), (std::vector<int>{1, 2}));
}

// On true colour, palette lookups return -1 and edits change no pixel. Two pixels at 3 bytes each
// make 6 bytes per row.
TEST(NvBitmapTest, PaletteOperationsOnTrueColourAndFullPalettes) {
  TnvBitmap image;
  Fill(image, {{kNvRed, kGreen}});
  TnvBitmap other;
  Fill(other, {{kNvRed, kGreen}});
  EXPECT_FALSE(image.AssignPalette(other));
  EXPECT_EQ(image.ColorIndex(kNvRed), -1);
  EXPECT_EQ(image.FindUnusedColor(), -1);
  image.SetPaletteEntry(0, kBlue);
  image.Add2Colors(kBlue, clBlack);
  image.SetBGColor(kBlue);
  EXPECT_EQ(image.BGColor(), kBlue);
  EXPECT_EQ(Colours(image), (std::vector<std::vector<TColor>>{{kNvRed, kGreen}}));
  EXPECT_EQ(image.BytesPerRow(), 6);

  // Both entries are in use, so a new background colour is not added, and the transparent index
  // stays 0.
  TnvBitmap full;
  Fill(full, {{clBlack, clWhite}}, pf1bit, {kBlackQ, kWhiteQ});
  EXPECT_EQ(full.FindUnusedColor(), -1);
  full.SetBGColor(kNvRed);
  EXPECT_EQ(full.ColorIndex(kNvRed), -1);
  EXPECT_EQ(full.TransparentIndex(), 0);

  TnvBitmap unclassified;
  unclassified.Assign(TBitmap(2, 1, pf1bit));
  // An unclassified image does not take a palette.
  EXPECT_FALSE(unclassified.AssignPalette(full));
}

TEST(NvBitmapTest, AssignPaletteCopiesEntriesKeepingTheLook) {
  const std::vector<TRGBQuad> mine = {RGBQuad(0, 0, 0), RGBQuad(255, 0, 0)};
  const std::vector<TRGBQuad> theirs = {RGBQuad(250, 0, 0), RGBQuad(5, 0, 0)};
  TnvBitmap image, other;
  Fill(image, {{clBlack, kNvRed}}, pf1bit, mine);
  Fill(other, {{RGBColor(250, 0, 0)}}, pf1bit, theirs);
  EXPECT_TRUE(image.AssignPalette(other));
  EXPECT_EQ(image.Palette(), theirs);
  // Each pixel moves to the nearest new entry. Black goes to (5, 0, 0) at 1 and red to (250, 0, 0)
  // at 0, so the indices become 1, 0.
  EXPECT_EQ(Indices(image), (std::vector<int>{1, 0}));
}

}  // namespace nv_bitmap_class_test
}  // namespace vl
