// Selection, red-eye reduction, cropping and resizing of the general-purpose bitmap. Masks and
// pixels are worked out by hand.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "imageprocs/nv_bitmap.h"
#include "platform/core/exceptions.h"
#include "tests/imageprocs/nv_bitmap_testing.h"

namespace nvselect {

using namespace vl;
using nvtest::Draw;
using nvtest::MaskRows;
using nvtest::Picture;
using nvtest::PixelRgb;
using nvtest::Rgb;

using Rows = std::vector<std::string>;

void Blank(TnvBitmap& image, int width, int height) {
  TBMPImage b;
  b.SetSize(width, height);
  image.Assign(b);
}

// Clipping and refusal rules for SelectRectangle on a 100 × 50 image. A reversed pair (x1 > x2 or
// y1 > y2) makes no selection and leaves all four corners at 0. Corners outside the image are
// clipped to 0..99 and 0..49, including INT_MIN and INT_MAX. A single pixel, where x1 == x2 and y1
// == y2, counts as a rectangle.
TEST(NvBitmapSelectTest, Rectangles) {
  struct Case {
    int x1, y1, x2, y2;
    bool made;
    int cx1, cy1, cx2, cy2;  // the corners kept
  } cases[] = {
      {10, 10, 5, 20, false, 0, 0, 0, 0},
      {10, 20, 15, 10, false, 0, 0, 0, 0},
      {-5, -5, 1000, 1000, true, 0, 0, 99, 49},
      {3, 4, 3, 4, true, 3, 4, 3, 4},
      {INT_MIN, 0, INT_MAX, 0, true, 0, 0, 99, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2);
    TnvBitmap image;
    Blank(image, 100, 50);
    image.SelectRectangle(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(image.SelectionType(), c.made ? seRectangle : seNone);
    EXPECT_EQ(image.FSelectionX1, c.cx1);
    EXPECT_EQ(image.FSelectionY1, c.cy1);
    EXPECT_EQ(image.FSelectionX2, c.cx2);
    EXPECT_EQ(image.FSelectionY2, c.cy2);
    if (!c.made) continue;
    // The mask holds one entry per pixel (100 × 50 = 5000), so the sum can equal the clipped area
    // only if each selected entry is 1 and every other entry is 0.
    const auto& mask = TnvBitmapProbe::Mask(image);
    ASSERT_EQ(mask.size(), 5000u);
    size_t selected = 0;
    for (uint8_t m : mask) selected += m;
    EXPECT_EQ(selected, size_t(c.cx2 - c.cx1 + 1) * size_t(c.cy2 - c.cy1 + 1));
  }
}

TEST(NvBitmapSelectTest, SmallRectangleMask) {
  TnvBitmap image;
  Blank(image, 4, 3);
  // y2 = 5 lies below the last row, so it is clipped to 2, and columns 1–2 of rows 1 and 2 are
  // selected.
  image.SelectRectangle(1, 1, 2, 5);
  EXPECT_EQ(MaskRows(image), (Rows{"0000", "0110", "0110"}));
}

// Expected ellipse masks on a 5 × 5 image. Each row's chord is rounded by truncating after adding
// 0.5, as the first case works out, and clipping to the image happens before the centre is found.
TEST(NvBitmapSelectTest, Ellipses) {
  struct Case {
    int x1, y1, x2, y2;
    Rows mask;
  } cases[] = {
      // Row 1: half-chord 2 x sin(arccos(1/2)) = 1.73; trunc(2 - 1.73 + 0.5) = 0, trunc(4.23) = 4.
      {0, 0, 4, 4, {"00100", "11111", "11111", "11111", "00100"}},
      // One row high: the whole row.
      {1, 2, 3, 2, {"00000", "00000", "01110", "00000", "00000"}},
      // Clipped to (0, 0)-(2, 4) first: centre (1, 2).
      {-2, 0, 2, 4, {"01000", "11100", "11100", "11100", "01000"}},
      // Centre (2, 1.5): rows 0 and 3 lie 1.5 from it, rows 1 and 2 half of that: 2 x 0.94.
      {0, 0, 4, 3, {"00100", "11111", "11111", "00100", "00000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2);
    TnvBitmap image;
    Blank(image, 5, 5);
    image.SelectEllipse(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(image.SelectionType(), seEllipse);
    EXPECT_EQ(MaskRows(image), c.mask);
  }
  TnvBitmap image;
  Blank(image, 5, 5);
  // A reversed x pair makes no ellipse, just as it makes no rectangle.
  image.SelectEllipse(4, 0, 0, 4);
  EXPECT_EQ(image.SelectionType(), seNone);
}

TEST(NvBitmapSelectTest, UseSelectionOnlyWhileOneExists) {
  TnvBitmap image;
  Blank(image, 3, 3);
  // The request is ignored while no selection exists.
  image.SetUseSelection(true);
  EXPECT_FALSE(image.UseSelection());
  image.SelectRectangle(0, 0, 1, 1);
  EXPECT_FALSE(image.UseSelection());  // left to the caller
  image.SetUseSelection(true);
  EXPECT_TRUE(image.UseSelection());
  image.CancelSelection();
  EXPECT_FALSE(image.UseSelection());
  EXPECT_EQ(image.FSelectionX2, 1);  // the corners stay
}

// Crops of a 3 × 3 diagonal, each made after a rectangle selection. Corners are inclusive, so (1,
// 0)-(2, 1) keeps 2 × 2 pixels, and parts outside the image are filled with the background colour.
// Every case, even one that changes nothing, ends with the selection gone.
TEST(NvBitmapCropTest, CornersInsideAndOutside) {
  struct Case {
    int x1, y1, x2, y2;
    Rows expected;  // 'r' the background colour
  } cases[] = {
      {1, 0, 2, 1, {"..", "#."}},
      {-2, 0, 1, 1, {"rr#.", "rr.#"}},
      {2, 1, 4, 3, {".rr", "#rr", "rrr"}},
      {1, 1, 1, 2, {"#..", ".#.", "..#"}},  // x1 is not below x2: no change
      {0, 0, 2, 0, {"#..", ".#.", "..#"}},  // nor y1 below y2
      {3, 0, 5, 2, {"#..", ".#.", "..#"}},  // x1 outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2);
    TnvBitmap image;
    Draw(image, {"#..", ".#.", "..#"});
    image.SetBGColor(RGBColor(255, 0, 0));
    image.SelectRectangle(0, 0, 1, 1);
    image.Crop(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(image.SelectionType(), seNone);
    Rows got = Picture(image);
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x)
        if (image.PixelColor(x, y) == RGBColor(255, 0, 0)) got[size_t(y)][size_t(x)] = 'r';
    EXPECT_EQ(got, c.expected);
  }
}

TEST(NvBitmapCropTest, LeftHalfOfTheBackground) {
  TnvBitmap image;
  TBMPImage b;
  b.SetSize(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) b.SetPixelColor(x, y, RGBColor(0, 0, 0));
  image.Assign(b);
  image.SetBGColor(RGBColor(0, 200, 0));
  // The width is 9 - (-10) + 1 = 20, and the original black columns land at x = 10..19.
  image.Crop(-10, 0, 9, 9);
  ASSERT_EQ(image.Width(), 20);
  ASSERT_EQ(image.Height(), 10);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(image.PixelColor(x, 5), x < 10 ? RGBColor(0, 200, 0) : 0u) << x;
}

TEST(NvBitmapCropTest, AlphaChannelAndIndexedImages) {
  TnvBitmap image;
  Blank(image, 4, 4);
  nvtest::GiveAlpha(image, 200);
  image.SetExtraAlphaValue(9);
  // The new column 0 takes the extra alpha value 9, while the old column 0, now column 1, keeps
  // its alpha of 200.
  image.Crop(-1, 0, 2, 3);
  ASSERT_EQ(image.Alpha().Width(), 4);
  ASSERT_EQ(image.Alpha().Height(), 4);
  EXPECT_EQ(image.Alpha().GetAlphaPixel(0, 0), 9);
  EXPECT_EQ(image.Alpha().GetAlphaPixel(1, 3), 200);

  TnvBitmap indexed;
  nvtest::Indexed(indexed, 3, 1, pf1bit, {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)});
  SetPixelIndex(indexed.ScanLine(0), 1, pf1bit, 1);  // both entries used: the colour is not added
  indexed.SetBGColor(RGBColor(250, 250, 250));        // nearest entry: white
  // The result is 3 × 2: column 0 is the old black pixel 2, and every padded pixel uses the white
  // entry.
  indexed.Crop(2, 0, 4, 1);
  EXPECT_EQ(Picture(indexed), (Rows{"#..", "..."}));
  EXPECT_EQ(indexed.PixelFormat(), pf1bit);
}

TEST(NvBitmapCropTest, AbsurdSizesAreRefusedAndChangeNothing) {
  TnvBitmap image;
  Draw(image, {"#.", ".#"});
  image.SelectRectangle(0, 0, 1, 1);
  // A width of INT_MAX - 0 + 1 does not fit in an int, and the second call's span is wider still.
  EXPECT_THROW(image.Crop(0, 0, INT_MAX, 1), EInvalidGraphic);
  EXPECT_THROW(image.Crop(-INT_MAX, -INT_MAX, INT_MAX, INT_MAX), EInvalidGraphic);
  // Each refusal happens before anything is touched, so pixels and the selection both survive.
  EXPECT_EQ(Picture(image), (Rows{"#.", ".#"}));
  EXPECT_EQ(image.SelectionType(), seRectangle);
}

TEST(NvBitmapCropTest, ToSelection) {
  TnvBitmap image;
  Draw(image, {"#####", "#####", "#####", "#####", "#####"});
  // Cropping to an ellipse keeps its 5 × 5 bounding box, and the pixels outside the mask no longer
  // show as '#'.
  image.SelectEllipse(0, 0, 4, 4);
  image.CropToSelection();
  EXPECT_EQ(Picture(image), (Rows{"..#..", "#####", "#####", "#####", "..#.."}));
  EXPECT_EQ(image.SelectionType(), seNone);

  Draw(image, {"#..", ".#.", "..#"});
  image.SelectRectangle(1, 1, 2, 2);
  image.CancelSelection();  // the last corners are still used
  image.CropToSelection();
  EXPECT_EQ(Picture(image), (Rows{"#.", ".#"}));

  TnvBitmap never;
  Draw(never, {"#..", ".#."});
  never.CropToSelection();  // corners all 0: nothing to cut
  EXPECT_EQ(Picture(never), (Rows{"#..", ".#."}));
}

// Records the sizes handed to the EXIF hook.
class TRecordingBitmap : public TnvBitmap {
 public:
  std::vector<std::pair<int, int>> sizes;

 protected:
  void ExifSizeChanged(int width, int height) override { sizes.emplace_back(width, height); }
};

// Resizes a 200 × 100 image. A zero side is derived from the other side at the 2:1 aspect: height
// 50 gives width 100, width 30 gives height 15, and height 1 gives width 2. With both sides zero
// the size stays as it is and the hook never runs. Otherwise the hook runs once with the new size,
// and the selection is always dropped.
TEST(NvBitmapResizeTest, MissingSidesKeepTheAspect) {
  struct Case {
    int w, h;
    int expectedW, expectedH;
  } cases[] = {
      {0, 50, 100, 50}, {30, 0, 30, 15}, {0, 0, 200, 100}, {50, 50, 50, 50}, {0, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    TRecordingBitmap image;
    Blank(image, 200, 100);
    image.SelectRectangle(0, 0, 5, 5);
    image.ResizeImage(c.w, c.h, false, 0);
    EXPECT_EQ(image.Width(), c.expectedW);
    EXPECT_EQ(image.Height(), c.expectedH);
    EXPECT_EQ(image.SelectionType(), seNone);
    if (c.w == 0 && c.h == 0)
      EXPECT_TRUE(image.sizes.empty());
    else
      EXPECT_EQ(image.sizes, (std::vector<std::pair<int, int>>{{c.expectedW, c.expectedH}}));
  }
}

// An empty image ignores resizing. On the 2 × 1 image, a height of 1000000 would imply a width of
// 2000000, and INT_MAX across would imply a height of INT_MAX / 2. Both are refused, and the
// pixels stay as they were.
TEST(NvBitmapResizeTest, EmptyImagesAndAbsurdSizes) {
  TnvBitmap empty;
  empty.ResizeImage(0, 10, true, 0);
  empty.ResizeImage(10, 0, false, 0);
  EXPECT_TRUE(empty.Empty());

  TnvBitmap image;
  Draw(image, {"#."});
  EXPECT_THROW(image.ResizeImage(0, 1000000, false, 0), EInvalidGraphic);
  EXPECT_THROW(image.ResizeImage(INT_MAX, 0, true, 0), EInvalidGraphic);
  EXPECT_EQ(Picture(image), (Rows{"#."}));
}

// Resizing 2 × 1 to 4 × 2 keeps the resolution, the background colour and the compression setting.
// The alpha channel is resized to the new size along with the pixels.
TEST(NvBitmapResizeTest, PixelsAlphaAndTheImagesOwnSettings) {
  TnvBitmap image;
  Draw(image, {"#."});
  image.SetXPelsPerMeter(3780);
  image.SetBGColor(RGBColor(1, 2, 3));
  image.SetCompression(cmPackBits);
  nvtest::GiveAlpha(image, 77);
  image.ResizeImage(4, 2, false, 0);
  // Dropped or repeated pixels: each source pixel twice across, the row twice down.
  EXPECT_EQ(Picture(image), (Rows{"##..", "##.."}));
  EXPECT_EQ(image.XPelsPerMeter(), 3780u);
  EXPECT_EQ(image.BGColor(), RGBColor(1, 2, 3));
  EXPECT_EQ(image.Compression(), cmPackBits);
  ASSERT_EQ(image.Alpha().TransparencyType(), ttAlpha);
  EXPECT_EQ(image.Alpha().Width(), 4);
  EXPECT_EQ(image.Alpha().Height(), 2);
  EXPECT_EQ(image.Alpha().GetAlphaPixel(3, 1), 77);

  // Resampling works in true colour: an indexed image arrives at 24 bits.
  TnvBitmap indexed;
  nvtest::Indexed(indexed, 4, 4, pf8bit, {RGBQuad(10, 20, 30)});
  indexed.ResizeImage(2, 2, true, 0);
  EXPECT_EQ(indexed.PixelFormat(), pf24bit);
  EXPECT_EQ(indexed.ColorFormat(), cf24bit);
  EXPECT_EQ(PixelRgb(indexed, 1, 1), (Rgb{10, 20, 30}));
  TnvBitmap kept;
  nvtest::Indexed(kept, 4, 4, pf8bit, {RGBQuad(10, 20, 30)});
  // With false as the third argument, the indexed format is kept.
  kept.ResizeImage(2, 2, false, 0);
  EXPECT_EQ(kept.PixelFormat(), pf8bit);
}

// A pixel is treated only when red exceeds both green + 30 and blue + 30, strictly. Red then
// becomes the mean of green and blue, so (200, 50, 100) gets red (50 + 100) / 2 = 75. 100 against
// 70 + 30 = 100 is not above, so that pixel is left alone.
TEST(NvBitmapRedEyeTest, RedWellAboveGreenAndBlue) {
  struct Case {
    Rgb in, out;
  } cases[] = {
      {{200, 50, 100}, {75, 50, 100}},  // green and blue stay where they are
      {{100, 69, 69}, {69, 69, 69}},
      {{100, 70, 69}, {100, 70, 69}},   // not above green + 30
      {{100, 69, 70}, {100, 69, 70}},   // not above blue + 30
      {{255, 0, 0}, {0, 0, 0}},
      {{255, 255, 0}, {255, 255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.r << ", " << c.in.g << ", " << c.in.b);
    TnvBitmap image;
    Draw(image, {"r"}, {{'r', RGBColor(uint8_t(c.in.r), uint8_t(c.in.g), uint8_t(c.in.b))}});
    image.ReduceRedEye();
    EXPECT_EQ(PixelRgb(image, 0, 0), c.out);
  }
}

TEST(NvBitmapRedEyeTest, SelectionAndOtherFormats) {
  const TColor red = RGBColor(200, 0, 0);
  TnvBitmap image;
  Draw(image, {"rr"}, {{'r', red}});
  // With the selection in use, only pixel (1, 0) is treated.
  image.SelectRectangle(1, 0, 1, 0);
  image.SetUseSelection(true);
  image.ReduceRedEye();
  EXPECT_EQ(image.PixelColor(0, 0), red);
  EXPECT_EQ(image.PixelColor(1, 0), RGBColor(0, 0, 0));

  TnvBitmap indexed;
  nvtest::Indexed(indexed, 2, 1, pf8bit, {RGBQuad(200, 0, 0)});
  nvtest::GiveAlpha(indexed, 5);
  // The indexed image's red pixels are left as they are, and its alpha channel stays.
  indexed.ReduceRedEye();
  EXPECT_EQ(indexed.PixelColor(0, 0), red);
  EXPECT_EQ(indexed.Alpha().TransparencyType(), ttAlpha);
}

// GetPixelRGB returns 0 and writes the palette colour for a pixel inside an indexed image. It
// returns 2 for any coordinate outside the image on either axis, and 1 for a 32-bit image.
TEST(NvBitmapPixelTest, ColourOfOnePixel) {
  TnvBitmap indexed;
  nvtest::Indexed(indexed, 2, 2, pf4bit, {RGBQuad(1, 2, 3)});
  uint8_t r = 0, g = 0, b = 0;
  EXPECT_EQ(TnvBitmapProbe::GetPixelRGB(indexed, r, g, b, 1, 1), 0);
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{1, 2, 3}));
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{2, 0}, std::pair{0, -1}, std::pair{0, 2}})
    EXPECT_EQ(TnvBitmapProbe::GetPixelRGB(indexed, r, g, b, x, y), 2) << x << ", " << y;
  TnvBitmap wide;
  TBitmap b32(1, 1, pf32bit);
  wide.Assign(b32);
  EXPECT_EQ(TnvBitmapProbe::GetPixelRGB(wide, r, g, b, 0, 0), 1);
}

}  // namespace nvselect
