// The PNG image class: resolution, the greyscale test, single-colour and palette transparency,
// text fields and assignment.
#include <gtest/gtest.h>

#include "codecs/messages.h"
#include "codecs/png/png_image.h"
#include "imageprocs/palettes.h"
#include "platform/core/exceptions.h"

namespace vl {
namespace {

TBitmap GreyRamp8() {
  TBitmap b(3, 2, pf8bit);
  b.SetColorTable(GreyPalette());
  return b;
}

// The test expects 2835 pixels per metre to read back as 72 dpi (2835 × 0.0254 ≈ 72.01), and 96
// dpi to be stored as 3780 (96 / 0.0254 ≈ 3779.5, rounded).
TEST(PngImage, ResolutionInDotsPerInch) {
  TvlPNGImage png;
  png.XPixelsPerMetre = 2835;
  EXPECT_EQ(png.XDPI(), 72);
  png.SetYDPI(96);
  EXPECT_EQ(png.YPixelsPerMetre, 3780u);
}

TEST(PngImage, OnlyAnEightBitGreyRampIsGreyscale) {
  TvlPNGImage png;
  // A grey colour table on an 8-bit bitmap is enough to make Greyscale true.
  png.Assign(GreyRamp8());
  EXPECT_TRUE(png.Greyscale());
  TBitmap tinted = GreyRamp8();
  std::vector<TRGBQuad> palette = tinted.Palette();
  // Tinting a single entry of the ramp, here entry 9, is enough to make Greyscale false.
  palette[9] = RGBQuad(9, 0, 0);
  tinted.SetColorTable(palette);
  png.Assign(tinted);
  EXPECT_FALSE(png.Greyscale());
  png.Assign(TBitmap(4, 4, pf1bit));  // black and white
  EXPECT_FALSE(png.Greyscale());
  png.Assign(TBitmap(4, 4, pf24bit));
  EXPECT_FALSE(png.Greyscale());
  // SetGreyscale(true) makes Greyscale report true even though the bitmap is 24-bit.
  png.SetGreyscale(true);
  EXPECT_TRUE(png.Greyscale());
}

TEST(PngImage, AssigningAFourBitBitmapKeepsPaletteAndIndices) {
  TBitmap b(5, 1, pf4bit);
  // The indices 0, 3, 6, 9 and 12 all fit within the sixteen entries of a 4-bit palette.
  for (int x = 0; x < 5; ++x) SetPixelIndex(b.ScanLine(0), x, pf4bit, 3 * x);
  TvlPNGImage png;
  png.Assign(b);
  EXPECT_EQ(png.Bitmap().Palette(), b.Palette());
  for (int x = 0; x < 5; ++x) EXPECT_EQ(GetPixelIndex(png.Bitmap().ScanLine(0), x, pf4bit), 3 * x);
  EXPECT_EQ(png.BackgroundColour, clWhite);
  TvlPNGImage copy;
  png.TextSource = u"s";
  png.HasBackground = true;
  // Assigning from another PNG image carries its text fields and background flag as well as its
  // pixels.
  copy.Assign(png);
  EXPECT_EQ(copy.TextSource, u"s");
  EXPECT_TRUE(copy.HasBackground);
  EXPECT_TRUE(copy.HasText());
}

TEST(PngImage, SetTransparencyByBitmapAndKind) {
  TvlPNGImage rgb;
  rgb.Assign(TBitmap(2, 2, pf24bit));
  // The colour 0x00FF00 splits into red 0, green 255 and blue 0 in the single-RGB transparency.
  rgb.SetTransparency(0x00FF00, true);
  EXPECT_EQ(rgb.Alpha().TransparencyType(), ttSingleRGB);
  EXPECT_EQ(rgb.Alpha().Red(), 0);
  EXPECT_EQ(rgb.Alpha().Green(), 255);
  EXPECT_EQ(rgb.Alpha().Blue(), 0);
  rgb.SetTransparency(0x00FF00, false);
  EXPECT_EQ(rgb.Alpha().TransparencyType(), ttNone);
  // An image that already holds an alpha channel keeps ttAlpha when it is given a transparent
  // colour.
  rgb.Alpha().SetTransparencyType(ttAlpha);
  rgb.SetTransparency(0x00FF00, true);
  EXPECT_EQ(rgb.Alpha().TransparencyType(), ttAlpha);

  TvlPNGImage grey;
  grey.Assign(GreyRamp8());
  // For a grey image the transparent colour is kept as one grey level, here 40.
  grey.SetTransparency(RGBColor(40, 40, 40), true);
  EXPECT_EQ(grey.Alpha().TransparencyType(), ttSingleGrey);
  EXPECT_EQ(grey.Alpha().Grey(), 40);

  TvlPNGImage palette;
  palette.Assign(TBitmap(2, 2, pf4bit));  // the 16 standard colours: red is entry 9
  palette.Alpha().SetTransparencyType(ttGIF);
  palette.SetTransparency(RGBColor(255, 0, 0), true);
  EXPECT_EQ(palette.Alpha().TransparencyType(), ttGIF);
  EXPECT_EQ(palette.Alpha().TransparentIndex(), 9);
  // A colour that no palette entry holds turns transparency off instead of picking a nearest
  // entry.
  palette.SetTransparency(RGBColor(1, 2, 3), true);  // not in the palette
  EXPECT_EQ(palette.Alpha().TransparencyType(), ttNone);
}

TEST(PngImage, TheTransparentArrayCountsItsEntries) {
  TvlPNGImage png;
  png.Assign(TBitmap(2, 2, pf8bit));
  TTransparentArray opaque;
  opaque.fill(255);
  // A table whose entries are all 255 counts no entries and sets no transparency.
  png.SetTransparentArray(opaque);
  EXPECT_EQ(png.Alpha().ArraySize(), 0);
  EXPECT_EQ(png.Alpha().TransparencyType(), ttNone);
  TTransparentArray a = opaque;
  a[3] = 10;
  a[7] = 0;
  // The size runs to the last entry below 255: entry 7 gives 8 entries, even though entries 4 to 6
  // are opaque.
  png.SetTransparentArray(a);
  EXPECT_EQ(png.Alpha().ArraySize(), 8);  // entries 0..7
  EXPECT_EQ(png.Alpha().TransparencyType(), ttPalette);
}

TEST(PngImage, TextFieldsByKeyword) {
  TvlPNGImage png;
  EXPECT_FALSE(png.HasText());
  // Keywords match whatever their case, and a keyword that no field holds is dropped.
  png.SetTextMetadata(u"title", u"T");
  png.SetTextMetadata(u"COLLECTION", u"C");
  png.SetTextMetadata(u"nonsense", u"x");
  EXPECT_EQ(png.TextTitle, u"T");
  EXPECT_EQ(png.GetTextMetadata(u"Collection"), u"C");
  EXPECT_EQ(png.GetTextMetadata(u"nonsense"), u"");
  png.SetTextMetadata(u"Creation Time", u"Mon, 05 Mar 2012 10:20:30");
  // Both date forms give day 40973 plus 37230 / 86400 of a day for 10:20:30.
  EXPECT_NEAR(png.TextCreationTime, 40973 + (10 * 3600 + 20 * 60 + 30) / 86400.0, 1e-9);
  EXPECT_EQ(png.GetTextMetadata(u"creation time"), u"Mon, 05 Mar 2012 10:20:30");
  png.SetTextMetadata(u"Creation Time", u"2012-03-05 10:20:30");
  EXPECT_NEAR(png.TextCreationTime, 40973 + (10 * 3600 + 20 * 60 + 30) / 86400.0, 1e-9);
  // A text that does not parse as a date sets the creation time to the current time.
  png.SetTextMetadata(u"Creation Time", u"whenever");
  EXPECT_GT(png.TextCreationTime, 45000);  // now
  png.ClearText();
  EXPECT_FALSE(png.HasText());
  png.TextSource = u"only the source";
  EXPECT_TRUE(png.HasText());
}

TEST(PngImage, UnsupportedSlotsAndConversions) {
  TvlPNGImage png;
  TBitmap target;
  TCanvas& canvas = target.Canvas();
  // ADD_FAILURE marks the test as failed if the call returns instead of throwing.
  try {
    png.PaintOnCanvas(canvas, TRect{});
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), u"Function not supported");
  }
  try {
    // Colour type 4 at depth 8 is refused with the conversion message.
    png.SetColourFormat(4, 8);
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), msg::kPngConversion);
  }
  png.Assign(TBitmap(2, 2, pf24bit));
  // Colour type 3 turns the 24-bit bitmap into an 8-bit palette bitmap.
  png.SetColourFormat(3, 8);
  EXPECT_EQ(png.Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(png.ColourType(), 3);
}

}  // namespace
}  // namespace vl
