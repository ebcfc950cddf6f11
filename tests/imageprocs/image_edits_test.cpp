// The edit count of an image: reading never moves it, every way of changing the pixels or their
// transparency does (an alpha channel alone included), and flattening an image that has no alpha
// is no edit.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imageprocs/image.h"

namespace vl {
namespace {

TImage Sample() {
  TImage image;
  TBitmap pixels(4, 3, pf24bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) pixels.SetPixelColor(x, y, RGBColor(uint8_t(60 * x), uint8_t(80 * y), 9));
  image.Replace(std::move(pixels));
  return image;
}

TEST(ImageEdits, ReadingNeverCounts) {
  TImage image = Sample();
  const uint64_t before = image.Edits();
  const TImage& shown = image;
  EXPECT_EQ(shown->Width(), 4);
  EXPECT_EQ((*shown).PixelColor(1, 1), RGBColor(60, 80, 9));
  EXPECT_EQ(shown->ScanLine(2)[0], 9);
  EXPECT_EQ(shown.Alpha().TransparencyType(), ttNone);
  EXPECT_FALSE(shown.Transparent());
  EXPECT_EQ(shown.MarkedIndex(), -1);
  EXPECT_FALSE(shown.HasAlphaChannel());
  EXPECT_FALSE(shown.GifFrame(clWhite).changed.has_value());
  EXPECT_EQ(image.Edits(), before);
}

TEST(ImageEdits, EveryChangeCounts) {
  const std::vector<std::pair<const char*, std::function<void(TImage&)>>> changes = {
      {"Edit", [](TImage& i) { i.Edit().SetPixelColor(0, 0, clBlack); }},
      {"EditAlpha", [](TImage& i) { i.EditAlpha().SetTransparencyType(ttGIF); }},
      {"FlipX", [](TImage& i) { i.FlipX(); }},
      {"ClearAlpha", [](TImage& i) {
         i.NewAlphaChannel(128);
         const uint64_t made = i.Edits();
         i.ClearAlpha();
         EXPECT_GT(i.Edits(), made);
       }},
      {"ToTrueColour", [](TImage& i) { i.ToTrueColour(); }},
      {"palette array entry", [](TImage& i) {
         i.SetPaletteTransparency(true);
         const uint64_t on = i.Edits();
         i.SetPaletteArrayEntry(3, 0);
         EXPECT_GT(i.Edits(), on);
       }},
      {"Paint", [](TImage& i) { i.Paint([](TBitmap& b) { b.Canvas().SetPixel(1, 1, RGBColor(255, 0, 0)); }); }},
      {"Resize", [](TImage& i) { i.Resize(2, 2, false, 1); }},
      {"Replace", [](TImage& i) { i.Replace(TBitmap(2, 2, pf24bit)); }},
      {"ReplaceAll", [](TImage& i) { i.ReplaceAll(TBitmap(2, 2, pf24bit)); }},
      {"SetTransparent", [](TImage& i) { i.SetTransparent(true); }},
      {"SetTransparentColour", [](TImage& i) { i.SetTransparentColour(RGBColor(255, 0, 0)); }},
      {"EditColours", [](TImage& i) { i.EditColours([](TBitmap& b) { b.SetPixelColor(2, 2, RGBColor(0, 0, 255)); }); }},
      {"WriteRow", [](TImage& i) { i.WriteRow(0, std::vector<uint8_t>{1, 2, 3}); }},
      // The old fingerprint of the pixels never saw this one: the colours stay, the alpha is new.
      {"NewAlphaChannel", [](TImage& i) { i.NewAlphaChannel(0); }},
      {"alpha pixel", [](TImage& i) {
         i.NewAlphaChannel(255);
         const uint64_t made = i.Edits();
         i.EditAlpha().SetAlphaPixel(0, 0, 10);
         EXPECT_GT(i.Edits(), made);
       }},
      {"ConvertToBlackAndWhite", [](TImage& i) { i.ConvertToBlackAndWhite(false); }},
      {"Flatten with alpha", [](TImage& i) {
         i.NewAlphaChannel(128);
         const uint64_t made = i.Edits();
         i.Flatten(clWhite);
         EXPECT_GT(i.Edits(), made);
       }},
  };
  for (const auto& [name, change] : changes) {
    TImage image = Sample();
    const uint64_t before = image.Edits();
    change(image);
    EXPECT_GT(image.Edits(), before) << name;
  }
}

TEST(ImageEdits, APutOfTheValueASettingHasIsNoEdit) {
  TImage image = Sample();
  image.SetTransparent(true);
  image.SetTransparentColour(RGBColor(255, 0, 255));
  const uint64_t before = image.Edits();
  image.SetTransparent(true);
  image.SetTransparentColour(RGBColor(255, 0, 255));
  image.SetPaletteTransparency(false);
  image.ClearAlpha();  // no channel to clear
  image.SetPaletteArrayEntry(3, 255);
  EXPECT_EQ(image.Edits(), before);
  // The flag's put ends an alpha channel whatever its value: that is a change.
  image.NewAlphaChannel(128);
  const uint64_t made = image.Edits();
  image.SetTransparent(true);
  EXPECT_GT(image.Edits(), made);
  EXPECT_FALSE(image.HasAlphaChannel());
}

TEST(ImageEdits, FlatteningNothingIsNoEdit) {
  TImage image = Sample();
  image.SetTransparent(true);
  const uint64_t before = image.Edits();
  image.Flatten(clWhite);
  image.FlattenUnlessKept(false, clWhite);
  EXPECT_EQ(image.Edits(), before);
  // A kept alpha channel stays, and that too is no edit.
  image.NewAlphaChannel(128);
  const uint64_t kept = image.Edits();
  image.FlattenUnlessKept(true, clWhite);
  EXPECT_EQ(image.Edits(), kept);
  EXPECT_EQ(image.Alpha().TransparencyType(), ttAlpha);
}

TEST(ImageEdits, WritesThatChangeNothingAreNoEdit) {
  // A row written with the bytes it holds, an array entry written with its value, and an entry
  // changed while the palette transparency is off (it gives nothing until turned on).
  TImage image = Sample();
  const std::vector<uint8_t> row(image->ScanLine(1), image->ScanLine(1) + image->RowPixelBytes());
  const uint64_t before = image.Edits();
  image.WriteRow(1, row);
  image.WriteRow(1, std::vector<uint8_t>(row.begin(), row.begin() + 3));
  image.SetPaletteArrayEntry(5, 255);
  image.SetPaletteArrayEntry(5, 7);
  EXPECT_EQ(image.Edits(), before);
}

}  // namespace
}  // namespace vl
