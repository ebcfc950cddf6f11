// The canvas's aliased primitives beside ImageMagick's, pixel by pixel from its txt: dump, for
// the primitives whose rules are the same in both: rectangles (outline, fill, wide outline),
// horizontal, vertical and diagonal lines, and flood fill. ImageMagick draws a rectangle's
// corners inclusive and a line with its end point, so its coordinates are ours less one there.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "tests/support/testing.h"

using namespace vl;

namespace {

// The pixels of ImageMagick's drawing on a white 40 x 30 canvas, read from its txt: format.
std::vector<TColor> MagickDrawing(const std::string& draw) {
  const auto r = vltest::Run("convert -size 40x30 xc:white +antialias " + draw + " -depth 8 txt:- 2>&1");
  std::vector<TColor> pixels(40 * 30, 0xFFFFFFFFu);
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    int x, y;
    unsigned red, green, blue;
    if (std::sscanf(line.c_str(), "%d,%d: (%u,%u,%u", &x, &y, &red, &green, &blue) == 5 && x >= 0 && x < 40 && y >= 0 &&
        y < 30)
      pixels[size_t(y) * 40 + size_t(x)] = RGBColor(uint8_t(red), uint8_t(green), uint8_t(blue));
  }
  return pixels;
}

}  // namespace

TEST(InteropShapes, AliasedPrimitivesMatchImageMagick) {
  REQUIRE_TOOL("convert");
  const TColor red = RGBColor(255, 0, 0);
  const struct {
    const char* name;
    std::function<void(TCanvas&)> ours;
    std::string magick;
  } cases[] = {
      {"rectangle outline",
       [](TCanvas& c) {
         c.Brush().Style = bsClear;
         c.Rectangle(5, 5, 25, 20);
       },
       "-fill none -stroke black -draw 'rectangle 5,5 24,19'"},
      {"rectangle fill",
       [&](TCanvas& c) {
         c.Pen().Style = psClear;
         c.Brush().Color = red;
         c.Rectangle(5, 5, 25, 20);
       },
       "-fill red -stroke none -draw 'rectangle 5,5 24,19'"},
      {"rectangle outline and fill",
       [&](TCanvas& c) {
         c.Brush().Color = red;
         c.Rectangle(3, 4, 37, 28);
       },
       "-fill red -stroke black -draw 'rectangle 3,4 36,27'"},
      {"wide rectangle outline",
       [](TCanvas& c) {
         c.Brush().Style = bsClear;
         c.Pen().Width = 3;
         c.Rectangle(5, 5, 25, 20);
       },
       "-fill none -stroke black -strokewidth 3 -draw 'rectangle 5,5 24,19'"},
      {"straight and diagonal lines",
       [](TCanvas& c) {
         c.MoveTo(2, 3), c.LineTo(31, 3);
         c.MoveTo(4, 5), c.LineTo(4, 25);
         c.MoveTo(6, 6), c.LineTo(26, 26);
         c.MoveTo(30, 6), c.LineTo(10, 26);
       },
       "-stroke black -draw 'line 2,3 30,3' -draw 'line 4,5 4,24' -draw 'line 6,6 25,25' -draw 'line 30,6 11,25'"},
      {"flood fill",
       [&](TCanvas& c) {
         c.Brush().Style = bsClear;
         c.Rectangle(5, 5, 25, 20);
         c.MoveTo(0, 12), c.LineTo(40, 12);
         c.Brush().Style = bsSolid;
         c.Brush().Color = red;
         c.FloodFill(10, 8, clWhite, fsSurface);
       },
       "-fill none -stroke black -draw 'rectangle 5,5 24,19' -draw 'line 0,12 39,12' "
       "-fill red -stroke none -draw 'color 10,8 floodfill'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap b(40, 30);
    c.ours(b.Canvas());
    const std::vector<TColor> theirs = MagickDrawing(c.magick);
    int differ = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        if (b.PixelColor(x, y) != theirs[size_t(y) * 40 + size_t(x)] && differ++ < 3) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << std::hex << b.PixelColor(x, y) << ", theirs "
                        << theirs[size_t(y) * 40 + size_t(x)];
        }
    EXPECT_EQ(differ, 0);
  }
}
