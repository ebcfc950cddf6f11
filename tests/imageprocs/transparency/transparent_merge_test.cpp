// Merges onto and of an image whose transparent pixels a key channel marks (a file's index kept
// at 24 bits): a merge keeps and compares only the pixels it reaches, and the image placed onto a
// background leaves out exactly its marked pixels, also when the merge reads only a part of it.
#include <gtest/gtest.h>

#include <vector>

#include "imageprocs/image.h"
#include "tests/imageprocs/colour_testing.h"

namespace vl {
namespace {

constexpr TColor kRed = RGBColor(255, 0, 0), kGreen = RGBColor(0, 255, 0), kBlue = RGBColor(0, 0, 255);

// A 24-bit image with the transparent colour black, its transparency the file's index kept as a
// key channel that marks the pixels given (0: transparent).
TImage Keyed(const std::vector<std::vector<TColor>>& rows, const std::vector<std::vector<uint8_t>>& marks) {
  TBitmap pixels = vltest::Bitmap24(rows);
  TAlpha alpha;
  alpha.SetTransparencyType(ttGIF);
  alpha.SetMarked(true);
  TBitmap channel = GreyChannel(pixels.Width(), pixels.Height(), 255);
  for (int y = 0; y < pixels.Height(); ++y)
    for (int x = 0; x < pixels.Width(); ++x) channel.ScanLine(y)[x] = marks[size_t(y)][size_t(x)];
  HoldKeyChannel(alpha, std::move(channel));
  TImage image;
  image.TakeRead(std::move(pixels), alpha);
  image.TakeReadColour(true, clBlack);
  return image;
}

std::vector<uint8_t> MarksOfRow(const TImage& image, int y) {
  const uint8_t* a = image.Alpha().AlphaChannel().ScanLine(y);
  return {a, a + image->Width()};
}

std::vector<TColor> ColoursOfRow(const TBitmap& b, int y) {
  std::vector<TColor> row;
  for (int x = 0; x < b.Width(); ++x) row.push_back(b.PixelColor(x, y));
  return row;
}

TMergeImage White(int width, int height) {
  TMergeImage back;
  back.bitmap = TBitmap(width, height, pf24bit);
  return back;
}

TEST(TransparentMerge, AMergeOntoAKeyedImageShowsTheChangedPixelsItReachesOnly) {
  // A 2 x 2 red patch at (3, 1), its right column off the image: of the pixels it covers, (3, 1)
  // was red and stays so (its mark stays 0), (3, 2) was black and shows (255); the marks of the
  // pixels it does not reach stay, transparent or not.
  TImage image =
      Keyed({{clBlack, clBlack, kGreen, clBlack}, {kGreen, clBlack, kBlue, kRed}, {kBlue, kBlue, kBlue, clBlack}},
            {{0, 255, 255, 0}, {255, 0, 255, 0}, {0, 255, 255, 0}});
  TMergeImage patch;
  patch.bitmap = vltest::Bitmap24({{kRed, kRed}, {kRed, kRed}});
  TMergePlacing placing;
  placing.x = 3;
  placing.y = 1;
  image.MergeForeground(std::move(patch), placing);
  EXPECT_EQ(MarksOfRow(image, 0), (std::vector<uint8_t>{0, 255, 255, 0}));
  EXPECT_EQ(MarksOfRow(image, 1), (std::vector<uint8_t>{255, 0, 255, 0}));
  EXPECT_EQ(MarksOfRow(image, 2), (std::vector<uint8_t>{0, 255, 255, 255}));
  EXPECT_EQ(ColoursOfRow(*image, 2), (std::vector<TColor>{kBlue, kBlue, kBlue, kRed}));
}

TEST(TransparentMerge, TheImageOntoABackgroundLeavesOutItsMarkedPixelsWhicheverPartItReads) {
  // Row 0 is black at 0, 3, 4 and 5, of which 0 and 4 are marked; row 1 blue. The image at x -3
  // onto a 3 x 2 white background shows its columns 3 to 5: the marked black pixel stays out,
  // the other black ones show although black is the transparent colour.
  const std::vector<std::vector<TColor>> rows = {{clBlack, kRed, kGreen, clBlack, clBlack, clBlack},
                                                 {kBlue, kBlue, kBlue, kBlue, kBlue, kBlue}};
  const std::vector<std::vector<uint8_t>> marks = {{0, 255, 255, 255, 0, 255}, {255, 255, 255, 255, 255, 255}};
  struct Case {
    const char* what;
    int x;
    std::vector<std::vector<uint8_t>> marks;
    std::vector<TColor> row0, row1;
  };
  const std::vector<std::vector<uint8_t>> none = {{255, 255, 255, 255, 255, 255}, {255, 255, 255, 255, 255, 255}};
  const Case cases[] = {
      {"a part with a marked pixel", -3, marks, {clBlack, clWhite, clBlack}, {kBlue, kBlue, kBlue}},
      // Column 5 alone holds no marked pixel, while the image has some: nothing stays out.
      {"a part without one", -5, marks, {clBlack, clWhite, clWhite}, {kBlue, clWhite, clWhite}},
      // A channel that marks nothing leaves the colour to tell: black stays out.
      {"a channel that marks nothing", -5, none, {clWhite, clWhite, clWhite}, {kBlue, clWhite, clWhite}},
      {"the whole image", 0, marks, {clWhite, kRed, kGreen}, {kBlue, kBlue, kBlue}},
  };
  for (const Case& c : cases) {
    TImage image = Keyed(rows, c.marks);
    TMergePlacing placing;
    placing.x = c.x;
    image.MergeOntoBackground(White(3, 2), placing);
    EXPECT_EQ(ColoursOfRow(*image, 0), c.row0) << c.what;
    EXPECT_EQ(ColoursOfRow(*image, 1), c.row1) << c.what;
  }
}

}  // namespace
}  // namespace vl
