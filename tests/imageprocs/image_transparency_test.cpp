// The transparency an image carries from one file and one write to the next: palette alpha that a
// file brought ends with its image while the script's own setting stays, the palette array lives
// in the image alone, flattening palette alpha blends it whichever member asks, and flattening an
// alpha channel with the transparent colour on settles once which pixels are transparent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imageprocs/image.h"
#include "imageprocs/transparency/kept_transparency.h"
#include "tests/imageprocs/colour_testing.h"

using namespace vl;

namespace image_transparency_test {

const TColor kMagenta = RGBColor(255, 0, 255), kRed = RGBColor(255, 0, 0), kGreen = RGBColor(0, 255, 0);

// A record of palette alpha as a PNG reader gives it: entry 1 half clear, two entries counted.
TAlpha HalfClearSecondEntry() {
  TAlpha alpha;
  alpha.SetTransparencyType(ttPalette);
  alpha.SetTransparentArrayEntry(1, 128);
  alpha.SetArraySize(2);
  return alpha;
}

TBitmap FourEntries() {
  return vltest::Indexed(pf8bit, {kRed, kGreen, RGBColor(0, 0, 255), clWhite}, {{0, 1, 2, 3}});
}

// Reads an image as the PNG branch of the reader does.
void ReadPalettePng(TImage& image, const TAlpha& alpha) {
  image.ReplaceAll(TBitmap());
  image.TakeRead(FourEntries(), alpha);
  image.TakeReadColour(false, 0);
  if (alpha.TransparencyType() == ttPalette) image.TakeReadPaletteAlpha(alpha);
}

TEST(ImageTransparency, ThePaletteArrayLivesInTheImageAlone) {
  TImage image;
  ReadPalettePng(image, HalfClearSecondEntry());
  EXPECT_TRUE(image.PaletteTransparent());
  EXPECT_EQ(image.PaletteArray()[0], 255);
  EXPECT_EQ(image.PaletteArray()[1], 128);
  // The record keeps neither the kind nor a second array: the palette transparency is one fact.
  EXPECT_EQ(image.Alpha().TransparencyType(), ttNone);
  EXPECT_EQ(image.Alpha().ArraySize(), 0);
  EXPECT_EQ(image.Alpha().GetTransparentArrayEntry(1), 255);
  // The script changes the one array.
  image.SetPaletteArrayEntry(2, 7);
  EXPECT_EQ(image.PaletteArray()[2], 7);
}

TEST(ImageTransparency, PaletteAlphaAFileBroughtEndsWithItsImageAndTheScriptsStays) {
  const struct {
    const char* name;
    int scriptSetsIt;       // after the first read the script puts True (1), or False then True (2)
    bool nextHasColour;     // the next file names a transparent colour
    bool paletteAfter;      // TransparentPalette after the next read
    bool transparentAfter;  // Transparent after it
  } cases[] = {
      {"file's, next plain", 0, false, false, false},
      {"file's, next keyed", 0, true, false, true},
      // A put of the value it reads changes nothing: it is still the file's.
      {"file's, True put, next plain", 1, false, false, false},
      {"script's, next plain", 2, false, true, false},
      // The two exclude each other after a read too: the file's colour wins.
      {"script's, next keyed", 2, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TImage image;
    ReadPalettePng(image, HalfClearSecondEntry());
    if (c.scriptSetsIt == 2) image.SetPaletteTransparency(false);
    if (c.scriptSetsIt > 0) image.SetPaletteTransparency(true);
    image.ReplaceAll(TBitmap());
    image.TakeRead(FourEntries(), TAlpha());
    image.TakeReadColour(c.nextHasColour, kGreen);
    EXPECT_EQ(image.PaletteTransparent(), c.paletteAfter);
    EXPECT_EQ(image.Transparent(), c.transparentAfter);
    // The array's values stay, whoever turned it off.
    EXPECT_EQ(image.PaletteArray()[1], 128);
  }
  // A new image (NewImage) ends the file's too.
  TImage image;
  ReadPalettePng(image, HalfClearSecondEntry());
  image.ReplaceAll(TBitmap(2, 2, pf24bit));
  EXPECT_FALSE(image.PaletteTransparent());
}

TEST(ImageTransparency, CombiningPaletteAlphaBlendsItAsFlatteningDoes) {
  // Entry 1, (0, 255, 0) at alpha 128, onto white: 0 + (255 - 0) * 127 / 255 = 127 in red and
  // blue, 255 in green; the other entries are opaque and stay.
  const std::vector<TColor> expected = {kRed, RGBColor(127, 255, 127), RGBColor(0, 0, 255), clWhite};
  for (const bool combine : {true, false}) {
    SCOPED_TRACE(combine ? "CombineAlphaWithBackground" : "Flatten");
    TImage image;
    ReadPalettePng(image, HalfClearSecondEntry());
    if (combine)
      image.CombineAlphaWithBackground(clWhite);
    else
      image.Flatten(clWhite);
    std::vector<TColor> shown;
    for (int x = 0; x < 4; ++x) shown.push_back(image->PixelColor(x, 0));
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(image.PaletteTransparent());
    EXPECT_FALSE(image.HasAlphaChannel());
  }
}

// Marks of a key channel of one row: 'o' transparent, '.' shown.
std::string KeyRow(const TImage& image) {
  const TBitmap* key = KeyChannelOf(image.Alpha(), *image);
  if (!key) return "no key";
  std::string s;
  for (int x = 0; x < key->Width(); ++x) s += key->ScanLine(0)[x] == 0 ? 'o' : '.';
  return s;
}

TEST(ImageTransparency, FlatteningWithTheTransparentColourSettlesWhichPixelsAreTransparent) {
  // Magenta shown whole, red left clear, magenta half shown, green shown whole, green clear.
  // Flattened onto magenta: 1 and 2 are laid in magenta where the channel was not whole, 0 shows
  // magenta that the channel showed, 4 is clear but flattened onto magenta too.
  TImage image;
  image.Replace(vltest::Bitmap24({{kMagenta, kRed, kMagenta, kGreen, kGreen}}));
  // The setting first: turning the transparent colour on gives up an alpha channel.
  image.SetTransparent(true);
  image.SetTransparentColour(kMagenta);
  image.UseAsAlphaChannel(vltest::Indexed(pf8bit, {}, {{255, 0, 128, 255, 0}}));
  image.Flatten(kMagenta);
  EXPECT_FALSE(image.HasAlphaChannel());
  EXPECT_EQ(KeyRow(image), ".oo.o");
  std::vector<TColor> shown;
  for (int x = 0; x < 5; ++x) shown.push_back(image->PixelColor(x, 0));
  EXPECT_EQ(shown, (std::vector<TColor>{kMagenta, kMagenta, kMagenta, kGreen, kMagenta}));
  // A second flattening finds nothing to do, and the marks stand.
  const uint64_t edits = image.Edits();
  image.Flatten(kMagenta);
  EXPECT_EQ(image.Edits(), edits);
  EXPECT_EQ(KeyRow(image), ".oo.o");
  // Every GIF made from it marks those pixels, not the magenta that was shown whole.
  const TGifFrameTransparency frame = image.GifFrame(kMagenta);
  ASSERT_TRUE(frame.changed.has_value());
  ASSERT_GE(frame.transIndex, 0);
  std::string gif;
  for (int x = 0; x < 5; ++x) gif += GetPixelIndex(frame.changed->ScanLine(0), x, frame.changed->PixelFormat()) == frame.transIndex ? 'o' : '.';
  EXPECT_EQ(gif, ".oo.o");
}

TEST(ImageTransparency, FlatteningWithoutTheTransparentColourKeepsTheColourRule) {
  TImage image;
  image.Replace(vltest::Bitmap24({{kMagenta, kRed}}));
  image.UseAsAlphaChannel(vltest::Indexed(pf8bit, {}, {{255, 0}}));
  image.Flatten(kMagenta);
  EXPECT_EQ(KeyRow(image), "no key");
  EXPECT_EQ(image.Alpha().TransparencyType(), ttNone);
  // Turned on afterwards, the colour names its pixels, both of them.
  image.SetTransparent(true);
  image.SetTransparentColour(kMagenta);
  const TGifFrameTransparency frame = image.GifFrame(clWhite);
  ASSERT_TRUE(frame.changed.has_value());
  EXPECT_EQ(GetPixelIndex(frame.changed->ScanLine(0), 0, frame.changed->PixelFormat()), frame.transIndex);
  EXPECT_EQ(GetPixelIndex(frame.changed->ScanLine(0), 1, frame.changed->PixelFormat()), frame.transIndex);
}

TEST(ImageTransparency, AFilesOwnTransparentColourReplacesTheScriptsPaletteTransparency) {
  // The script's palette transparency is on; the next file, 24 bits, names its transparent colour
  // (a PNG's tRNS colour): that colour is the transparency, as the GIF and PNG writers both ask.
  TImage image;
  ReadPalettePng(image, HalfClearSecondEntry());
  image.SetPaletteTransparency(true);
  image.ReplaceAll(TBitmap());
  TAlpha single;
  single.SetTransparencyType(ttSingleRGB);
  single.SetHasSingleTransparency(true);
  single.SetSingleTransColour(kGreen);
  image.TakeRead(vltest::Bitmap24({{kGreen, kMagenta}}), single);
  image.TakeReadColour(true, kGreen);
  EXPECT_FALSE(image.PaletteTransparent());
  EXPECT_FALSE(image.HasAlphaChannel());
  const TTransparentPixels pixels = image.TransparentPixels();
  EXPECT_EQ(pixels.by, TTransparentPixels::TBy::Colour);
  EXPECT_EQ(pixels.colour, kGreen);
  // A file without transparency of its own keeps the script's, and says so in its record.
  image.ReplaceAll(TBitmap());
  image.SetPaletteTransparency(true);
  image.ReplaceAll(TBitmap());
  image.TakeRead(FourEntries(), TAlpha());
  image.TakeReadColour(false, 0);
  EXPECT_TRUE(image.PaletteTransparent());
  EXPECT_TRUE(image.HasAlphaChannel());
  EXPECT_EQ(image.TransparentPixels().by, TTransparentPixels::TBy::PaletteAlpha);
}

}  // namespace image_transparency_test
