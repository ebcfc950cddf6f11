// GIF editing: drawing and text on a frame's canvas.
#include <gtest/gtest.h>

#include <algorithm>

#include "codecs/gif/gif_image.h"
#include "codecs/messages.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/support/font_fixtures.h"

namespace vl {
namespace {

using vltest::Colours;
using vltest::IndexedBitmap;

// One 8 x 4 frame of white (index 0); black stands at index 1, which no pixel uses.
void AddWhiteFrame(TvlGIFImage& gif) {
  // 32 pixels of index 0 make an all-white 8 x 4 frame. Black at index 1 is in the table but
  // unused, so drawing in black can take that entry.
  const TBitmap white = IndexedBitmap(8, 4, pf8bit, std::vector<uint8_t>(32, 0), {0xFFFFFF, 0x000000});
  gif.AddFrame(&white);
}

// Reads frame 0 through the GIF's own GetPixel, so checks see colours after the table look-up.
TColor At(TvlGIFImage& gif, int x, int y) { return gif.GetPixel(x, y, 0); }

TEST(GifDrawing, FloodFillsOverAColourOrUpToABorder) {
  TvlGIFImage gif;
  AddWhiteFrame(gif);
  // A full-height black column splits the frame into a region 3 columns wide on the left and 4
  // wide on the right.
  for (int y = 0; y < 4; ++y) gif.SetPixel(3, y, 0, 0x000000);  // a black wall at column 3
  gif.BrushColour = 0xFF0000;
  gif.BrushStyle = bsSolid;
  // FloodFill from (0, 0) spreads over the colour found there (white) and stops at the wall.
  // Column 2 turns red, column 3 stays black and column 4 stays white.
  gif.FloodFill(0, 0, 0);
  EXPECT_EQ(At(gif, 2, 3), TColor(0xFF0000));
  EXPECT_EQ(At(gif, 3, 3), TColor(0x000000));
  EXPECT_EQ(At(gif, 4, 3), TColor(0xFFFFFF));
  gif.BrushColour = 0x00FFFF;
  // FillToBorder stops at the named border colour black instead. Starting at (7, 0) it fills the
  // right region up to column 4 and never reaches the red left side.
  gif.FillToBorder(7, 0, 0x000000, 0);
  EXPECT_EQ(At(gif, 4, 0), TColor(0x00FFFF));
  EXPECT_EQ(At(gif, 2, 0), TColor(0xFF0000));
}

TEST(GifDrawing, APolygonUsesItsPointsOnce) {
  TvlGIFImage gif;
  AddWhiteFrame(gif);
  const std::vector<TColor> before = Colours(gif.GIFImageList().GetImage(0).Bitmap());
  // With no points added, DrawPolygon leaves every pixel as it was.
  gif.DrawPolygon(0);  // no points: nothing
  EXPECT_EQ(Colours(gif.GIFImageList().GetImage(0).Bitmap()), before);
  gif.PenColour = 0x000000;
  gif.BrushColour = 0x000000;
  gif.BrushStyle = bsSolid;
  // A rectangle over the whole frame; the corners at 8 and 4 lie one past the last column and row.
  for (auto [x, y] : {std::pair{0, 0}, {8, 0}, {8, 4}, {0, 4}}) gif.PointAdd(x, y);
  gif.DrawPolygon(0);
  // Drawing empties the point list. A later DrawPolygon in blue therefore draws nothing, and (2,
  // 2) stays black.
  EXPECT_TRUE(gif.Points().empty());
  EXPECT_EQ(At(gif, 2, 2), TColor(0));
  gif.BrushColour = 0x0000FF;
  gif.DrawPolygon(0);  // the points are gone: nothing more
  EXPECT_EQ(At(gif, 2, 2), TColor(0));
}

TEST(GifDrawing, TextIsDrawnInThePenColourAndMeasured) {
  REQUIRE_FONTS();
  TvlGIFImage gif;
  // 1800 = 60 x 30 pixels, all index 0, white.
  const TBitmap white = IndexedBitmap(60, 30, pf8bit, std::vector<uint8_t>(1800, 0), {0xFFFFFF});
  gif.AddFrame(&white);
  gif.Font.Record.SetFaceName(u"DejaVu Sans");
  gif.Font.Record.Height = -16;
  gif.PenColour = 0x0000FF;
  const std::vector<TColor> before = Colours(gif.GIFImageList().GetImage(0).Bitmap());
  // Empty text leaves every pixel unchanged.
  gif.DrawText(2, 2, 0, u"");
  EXPECT_EQ(Colours(gif.GIFImageList().GetImage(0).Bitmap()), before);
  gif.DrawText(2, 2, 0, u"Hi");
  const std::vector<TColor> after = Colours(gif.GIFImageList().GetImage(0).Bitmap());
  // More than 10 blue pixels show the glyphs were drawn in the pen colour.
  EXPECT_GT(std::count(after.begin(), after.end(), TColor(0x0000FF)), 10);
  EXPECT_GT(gif.TextWidth(u"Hi"), gif.TextWidth(u"H"));
  EXPECT_GT(gif.TextWidth(u"H"), 0);
  EXPECT_GT(gif.TextHeight(u"H\nH"), gif.TextHeight(u"H"));
  // Each call names frame 1, -1 or 3, none of which exist in this one-frame image. Each must raise
  // EInvalidGraphic with kGifIndexOutOfRange. The unary + turns each captureless lambda into a
  // plain function pointer, so the braced list has one element type.
  for (auto call : {+[](TvlGIFImage& g) { g.DrawText(0, 0, 1, u"x"); }, +[](TvlGIFImage& g) { g.FloodFill(0, 0, -1); },
                    +[](TvlGIFImage& g) { g.DrawPolygon(3); }}) {
    try {
      call(gif);
      // Reached only when the call returned without raising.
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), msg::kGifIndexOutOfRange);
    }
  }
}

}  // namespace
}  // namespace vl
