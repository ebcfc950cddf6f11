#include <gtest/gtest.h>

#include <vector>

#include "imageprocs/image.h"
#include "imageprocs/transparency/kept_transparency.h"
#include "tests/imageprocs/colour_testing.h"

using namespace vl;

namespace transparent_geometry_test {

const TColor kRed = RGBColor(255, 0, 0), kGreen = RGBColor(0, 255, 0), kBlue = RGBColor(0, 0, 255);

std::vector<int> ChannelRow(const TAlpha& alpha) {
  std::vector<int> row;
  for (int x = 0; x < alpha.Width(); ++x) row.push_back(alpha.GetAlphaPixel(x, 0));
  return row;
}

// A 24-bit row of three pixels whose first is marked transparent by a key channel beside it.
TAlpha KeyedFirstPixel() {
  TAlpha alpha;
  alpha.SetTransparencyType(ttGIF);
  alpha.SetMarked(true);
  HoldKeyChannel(alpha, GreyChannel(3, 1, 255));
  alpha.SetAlphaPixel(0, 0, 0);
  return alpha;
}

// An image of the pixels and transparency given, with the transparent colour setting.
TImage ImageOf(TBitmap pixels, const TAlpha& alpha, bool transparent, TColor colour) {
  TImage image;
  image.TakeRead(std::move(pixels), alpha);
  image.TakeReadColour(transparent, colour);
  return image;
}

TEST(TransparentGeometry, AKeyChannelMovesWithThePixels) {
  TImage image = ImageOf(vltest::Bitmap24({{kRed, kGreen, kBlue}}), KeyedFirstPixel(), true, kRed);
  ASSERT_EQ(MovingChannel(image.Alpha(), *image), TMovingChannel::Key);
  image.FlipY();  // left to right
  EXPECT_EQ(image->PixelColor(0, 0), kBlue);
  EXPECT_EQ(image->PixelColor(2, 0), kRed);
  EXPECT_EQ(ChannelRow(image.Alpha()), (std::vector<int>{255, 255, 0}));
  // Two columns more on the right: the area added is transparent, whatever extra alpha says.
  image.Crop(0, 0, 5, 1, 200);
  EXPECT_EQ(image->Width(), 5);
  EXPECT_EQ(ChannelRow(image.Alpha()), (std::vector<int>{255, 255, 0, 0, 0}));
}

TEST(TransparentGeometry, AnAlphaChannelTakesTheExtraAlphaAndNothingElseMoves) {
  TAlpha alpha;
  alpha.SetTransparencyType(ttAlpha);
  alpha.AlphaChannel() = GreyChannel(2, 1, 255);
  alpha.SetAlphaPixel(1, 0, 10);
  TImage image = ImageOf(vltest::Bitmap24({{kRed, kGreen}}), alpha, false, kRed);
  ASSERT_EQ(MovingChannel(image.Alpha(), *image), TMovingChannel::Alpha);
  image.Crop(-1, 0, 2, 1, 200);
  EXPECT_EQ(ChannelRow(image.Alpha()), (std::vector<int>{200, 255, 10}));
  // A transparent colour lies in the colours: no channel moves.
  TAlpha colourOnly;
  colourOnly.SetTransparencyType(ttSingleRGB);
  EXPECT_EQ(MovingChannel(colourOnly, *image), TMovingChannel::None);
}

}  // namespace transparent_geometry_test
