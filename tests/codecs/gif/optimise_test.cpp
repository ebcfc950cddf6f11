// Frame optimisation: full pictures from optimised frames and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "codecs/gif/gif_image.h"
#include "codecs/messages.h"
#include "imageprocs/colour_depth.h"
#include "platform/core/limits.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/platform/graphics/graphics_testing.h"

namespace vl {
namespace {

// A frame of width x height whose pixel (x, y) is f(x, y), with a table of `colours`.
template <class F>
TGIFFrame& AddFrameOf(TvlGIFImage& gif, int width, int height, TPixelFormat pf, const std::vector<uint32_t>& colours, F f) {
  std::vector<uint8_t> indices;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) indices.push_back(uint8_t(f(x, y)));
  const TBitmap b = vltest::IndexedBitmap(width, height, pf, indices, colours);
  return gif.GIFImageList().GetImage(gif.AddFrame(&b));
}

TColor C(uint32_t rgb) { return RGBColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

const std::vector<uint32_t> kTable = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

TEST(GifUnOptimise, OneFrameIsLeftAlone) {
  TvlGIFImage gif;
  TGIFFrame& f = AddFrameOf(gif, 4, 3, pf8bit, kTable, [](int x, int y) { return (x + y) % 3; });
  f.ImageLeft = 2;
  const std::vector<uint8_t> before = vltest::Indices(f.Bitmap());
  gif.UnOptimise();
  gif.OptimiseFrames();
  EXPECT_EQ(vltest::Indices(f.Bitmap()), before);
  EXPECT_EQ(f.ImageLeft, 2);
}

TEST(GifUnOptimise, APartialFrameShowsThePictureBehindIt) {
  TvlGIFImage gif;
  AddFrameOf(gif, 10, 10, pf8bit, kTable, [](int x, int) { return x < 5 ? 2 : 3; });
  TGIFFrame& small = AddFrameOf(gif, 4, 4, pf8bit, kTable, [](int, int) { return 4; });
  small.ImageLeft = 2;
  small.ImageTop = 3;
  gif.UnOptimise();
  for (int i = 0; i < 2; ++i) {
    TGIFFrame& f = gif.GIFImageList().GetImage(i);
    EXPECT_EQ(f.Bitmap().Width(), 10);
    EXPECT_EQ(f.Bitmap().Height(), 10);
    EXPECT_EQ(f.ImageLeft, 0);
    EXPECT_EQ(f.ImageTop, 0);
  }
  const TBitmap& second = gif.GIFImageList().GetImage(1).Bitmap();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
      EXPECT_EQ(second.PixelColor(x, y), inside ? C(0x0000FF) : x < 5 ? C(0xFF0000) : C(0x00FF00)) << x << "," << y;
    }
}

TEST(GifUnOptimise, FramesWithTablesOfTheirOwnKeepTheirColours) {
  // Frame 0 in red and green, frame 1 (a 2 x 2 patch) in a table without either.
  TvlGIFImage gif;
  AddFrameOf(gif, 6, 4, pf4bit, {0xFF0000, 0x00FF00}, [](int x, int) { return x % 2; });
  TGIFFrame& patch = AddFrameOf(gif, 2, 2, pf4bit, {0x123456, 0x654321}, [](int x, int) { return x; });
  patch.ImageLeft = 1;
  patch.ImageTop = 1;
  gif.UnOptimise();
  const TBitmap& b = gif.GIFImageList().GetImage(1).Bitmap();
  EXPECT_EQ(b.PixelColor(0, 0), C(0xFF0000));
  EXPECT_EQ(b.PixelColor(1, 0), C(0x00FF00));
  EXPECT_EQ(b.PixelColor(1, 1), C(0x123456));
  EXPECT_EQ(b.PixelColor(2, 2), C(0x654321));
  EXPECT_EQ(b.PixelColor(3, 2), C(0x00FF00));
  EXPECT_EQ(b.PixelFormat(), pf4bit);
}

TEST(GifUnOptimise, APictureOfMoreThan256ColoursIsReducedTo256) {
  // Two 20 x 10 frames side by side, each of 200 colours of its own table: the picture of frame 2
  // has 400, or 398 and the empty screen where the frames are transparent (frame 1's first pixel
  // and frame 2's last). It keeps 256 colours, or 255 and the transparent place, each pixel near
  // the colour drawn there.
  std::vector<uint32_t> left, right;
  for (uint32_t k = 0; k < 200; ++k) {
    left.push_back(k << 16 | 40u << 8 | 200u);
    right.push_back(40u << 16 | k << 8 | 90u);
  }
  for (const bool transparent : {true, false}) {
    SCOPED_TRACE(transparent);
    TvlGIFImage gif;
    TGIFFrame& first = AddFrameOf(gif, 20, 10, pf8bit, left, [](int x, int y) { return y * 20 + x; });
    first.IsTransparent = transparent;
    first.TransColour = 0;
    TGIFFrame& second = AddFrameOf(gif, 20, 10, pf8bit, right, [](int x, int y) { return y * 20 + x; });
    second.ImageLeft = 20;
    second.IsTransparent = transparent;
    second.TransColour = 199;
    gif.UnOptimise();
    TGIFFrame& picture = gif.GIFImageList().GetImage(1);
    ASSERT_EQ(picture.Bitmap().Width(), 40);
    ASSERT_EQ(picture.Bitmap().PixelFormat(), pf8bit);
    EXPECT_EQ(picture.IsTransparent, transparent);
    const std::vector<TColor> colours = vltest::Colours(picture.Bitmap());
    const std::vector<uint8_t> indices = vltest::Indices(picture.Bitmap());
    std::set<TColor> distinct;
    int worst = 0;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 40; ++x) {
        const size_t at = size_t(y) * 40 + size_t(x);
        const bool clear = transparent && ((x == 0 && y == 0) || (x == 39 && y == 9));
        EXPECT_EQ(transparent && indices[at] == picture.TransColour, clear) << x << "," << y;
        if (clear) continue;
        distinct.insert(colours[at]);
        const uint32_t drawn = x < 20 ? left[size_t(y * 20 + x)] : right[size_t(y * 20 + x - 20)];
        const TColor shown = colours[at];
        worst = std::max({worst, std::abs(int(GetRValue(shown)) - int(drawn >> 16)),
                          std::abs(int(GetGValue(shown)) - int(drawn >> 8 & 0xFF)), std::abs(int(GetBValue(shown)) - int(drawn & 0xFF))});
      }
    EXPECT_LE(distinct.size(), transparent ? 255u : 256u);
    EXPECT_GT(distinct.size(), 128u);
    EXPECT_LE(worst, 8);
  }
}

TEST(GifUnOptimise, ALargePictureOfMoreThan256ColoursIsTheOctreeReductionOfItsColours) {
  // Two frames of 150 x 250 side by side, each of 200 colours of its own table: the picture of
  // frame 2 (75,000 pixels, more than the quantiser is given at once) is what the 8-bit octree
  // reduction makes of the same picture in 24 bits.
  std::vector<uint32_t> left, right;
  for (uint32_t k = 0; k < 200; ++k) {
    left.push_back(k << 16 | (k * 3 % 256) << 8 | 200u);
    right.push_back(40u << 16 | k << 8 | (255 - k));
  }
  auto leftIndex = [](int x, int y) { return (x + 7 * y) % 200; };
  auto rightIndex = [](int x, int y) { return (3 * x + y) % 200; };
  TvlGIFImage gif;
  AddFrameOf(gif, 150, 250, pf8bit, left, leftIndex);
  TGIFFrame& second = AddFrameOf(gif, 150, 250, pf8bit, right, rightIndex);
  second.ImageLeft = 150;
  gif.UnOptimise();
  TBitmap drawn(300, 250, pf24bit);
  for (int y = 0; y < 250; ++y)
    for (int x = 0; x < 300; ++x)
      drawn.SetPixelColor(x, y, C(x < 150 ? left[size_t(leftIndex(x, y))] : right[size_t(rightIndex(x - 150, y))]));
  TBitmap expected;
  ReduceColours(drawn, expected, pf8bit);
  const TBitmap& picture = gif.GIFImageList().GetImage(1).Bitmap();
  EXPECT_FALSE(gif.GIFImageList().GetImage(1).IsTransparent);
  EXPECT_EQ(picture.Palette(), expected.Palette());
  EXPECT_TRUE(vltest::Indices(picture) == vltest::Indices(expected));
}

TEST(GifUnOptimise, RestoreToBackgroundClearsToTheFramesBackground) {
  // Frame 1 (transparent at 5, restore to background) covers (1, 1)-(2, 2); in the picture of
  // frame 2 that area shows frame 1's transparent colour. Without transparency and without a
  // global table it shows black.
  for (bool transparent : {true, false}) {
    TvlGIFImage gif;
    AddFrameOf(gif, 4, 4, pf8bit, kTable, [](int, int) { return 1; });
    TGIFFrame& middle = AddFrameOf(gif, 2, 2, pf8bit, kTable, [](int, int) { return 2; });
    middle.ImageLeft = 1;
    middle.ImageTop = 1;
    middle.DisposeMethod = dmRestoreBackground;
    middle.IsTransparent = transparent;
    middle.TransColour = 5;
    TGIFFrame& last = AddFrameOf(gif, 1, 1, pf8bit, kTable, [](int, int) { return 3; });
    last.ImageLeft = 3;
    gif.UnOptimise();
    const TBitmap& b = gif.GIFImageList().GetImage(2).Bitmap();
    const TColor cleared = transparent ? C(0xFFFF00) : clBlack;
    EXPECT_EQ(b.PixelColor(1, 1), cleared) << transparent;
    EXPECT_EQ(b.PixelColor(2, 2), cleared) << transparent;
    EXPECT_EQ(b.PixelColor(0, 0), clWhite);
    EXPECT_EQ(b.PixelColor(3, 0), C(0x00FF00));
    // Frame 1's own picture shows it drawn.
    EXPECT_EQ(gif.GIFImageList().GetImage(1).Bitmap().PixelColor(1, 1), C(0xFF0000));
  }
}

TEST(GifUnOptimise, RestorePreviousGoesBackToThePictureBefore) {
  TvlGIFImage gif;
  AddFrameOf(gif, 3, 1, pf8bit, kTable, [](int, int) { return 1; });
  TGIFFrame& a = AddFrameOf(gif, 1, 1, pf8bit, kTable, [](int, int) { return 2; });
  a.DisposeMethod = dmRestorePrevious;
  TGIFFrame& b = AddFrameOf(gif, 1, 1, pf8bit, kTable, [](int, int) { return 3; });
  b.ImageLeft = 2;
  gif.UnOptimise();
  EXPECT_EQ(vltest::Colours(gif.GIFImageList().GetImage(1).Bitmap()), (std::vector<TColor>{C(0xFF0000), clWhite, clWhite}));
  EXPECT_EQ(vltest::Colours(gif.GIFImageList().GetImage(2).Bitmap()), (std::vector<TColor>{clWhite, clWhite, C(0x00FF00)}));
}

TEST(GifPictureReader, PicturesAsUnOptimiseMakesThemLeavingTheImage) {
  TvlGIFImage gif;
  AddFrameOf(gif, 4, 4, pf8bit, kTable, [](int x, int) { return 1 + x % 2; });
  TGIFFrame& second = AddFrameOf(gif, 2, 2, pf4bit, {0x00FF00, 0x123456}, [](int x, int) { return x; });
  second.ImageLeft = 1;
  second.ImageTop = 2;
  second.IsTransparent = true;
  second.TransColour = 1;
  second.Delay = 33;
  TGIFFrame& third = AddFrameOf(gif, 1, 1, pf8bit, kTable, [](int, int) { return 3; });
  third.ImageLeft = 3;
  TGIFPictureReader reader(gif);
  // In any order, and again: each picture equals the frame UnOptimise makes.
  std::vector<std::unique_ptr<TGIFFrame>> pictures;
  for (int i : {1, 2, 0, 2, 1}) pictures.push_back(reader.Picture(i));
  EXPECT_EQ(third.Bitmap().Width(), 1);  // the image is as it was
  EXPECT_EQ(second.ImageLeft, 1);
  TvlGIFImage full;
  full.Assign(gif);
  full.UnOptimise();
  const int order[] = {1, 2, 0, 2, 1};
  for (size_t k = 0; k < pictures.size(); ++k) {
    TGIFFrame& expected = full.GIFImageList().GetImage(order[k]);
    TGIFFrame& p = *pictures[k];
    EXPECT_TRUE(vltest::SameBitmap(p.Bitmap(), expected.Bitmap())) << k;
    EXPECT_EQ(p.IsTransparent, expected.IsTransparent);
    EXPECT_EQ(p.TransColour, expected.TransColour);
    EXPECT_EQ(p.HasLCT, expected.HasLCT);
    EXPECT_EQ(p.Delay, expected.Delay);
    EXPECT_EQ(p.ImageLeft, 0);
  }
  EXPECT_EQ(pictures[0]->Delay, 33);
}

TEST(GifUnOptimise, ThePictureSizeIsChecked) {
  TvlGIFImage gif;
  AddFrameOf(gif, 1, 1, pf8bit, kTable, [](int, int) { return 1; });
  TGIFFrame& far = AddFrameOf(gif, 1, 1, pf8bit, kTable, [](int, int) { return 1; });
  far.ImageLeft = 65000;
  far.ImageTop = 65000;
  EXPECT_EQ(vltest::ErrorOf([&] { gif.UnOptimise(); }), msg::kImageTooLarge);
  EXPECT_EQ(far.ImageLeft, 65000);
}

TEST(GifUnOptimise, TheFirstFramesDisposalStartsFromTheEmptyScreen) {
  // Frame 0 restoring the previous picture gives frame 1 the screen as it was before frame 0:
  // empty, its transparent background, as restoring the background does; only "no dispose"
  // leaves frame 0's pixels (index 2, red) for frame 1 to draw on.
  const struct {
    TDisposeMethod disposal;
    std::vector<TColor> second;
    std::vector<bool> clear;
  } cases[] = {
      {dmRestorePrevious, {C(0xFFFF00), C(0x0000FF), C(0xFFFF00)}, {true, false, true}},
      {dmRestoreBackground, {C(0xFFFF00), C(0x0000FF), C(0xFFFF00)}, {true, false, true}},
      {dmNoDispose, {C(0xFF0000), C(0x0000FF), C(0xFF0000)}, {false, false, false}},
  };
  for (const auto& c : cases) {
    TvlGIFImage gif;
    TGIFFrame& first = AddFrameOf(gif, 3, 1, pf8bit, kTable, [](int, int) { return 2; });
    first.DisposeMethod = c.disposal;
    first.IsTransparent = true;
    first.TransColour = 5;
    TGIFFrame& dot = AddFrameOf(gif, 1, 1, pf8bit, kTable, [](int, int) { return 4; });
    dot.ImageLeft = 1;
    gif.UnOptimise();
    TGIFFrame& second = gif.GIFImageList().GetImage(1);
    EXPECT_EQ(vltest::Colours(second.Bitmap()), c.second) << int(c.disposal);
    const std::vector<uint8_t> indices = vltest::Indices(second.Bitmap());
    for (size_t x = 0; x < 3; ++x)
      EXPECT_EQ(second.IsTransparent && indices[x] == second.TransColour, c.clear[x]) << int(c.disposal) << " at " << x;
  }
}

TEST(GifUnOptimise, ManyFramesRestoringThePreviousPictureEachPutBackTheirOwnArea) {
  // A 6 x 4 picture, then frames of 1 x 1 to 2 x 2 across it that each restore the picture before
  // them, and a last frame that stays: every picture is the first one with only its own frame on
  // it, and the last one the first with the last frame.
  TvlGIFImage gif;
  AddFrameOf(gif, 6, 4, pf8bit, kTable, [](int x, int y) { return (x + y) % 2; });
  for (int i = 0; i < 12; ++i) {
    TGIFFrame& f = AddFrameOf(gif, 1 + i % 2, 1 + i / 6, pf8bit, kTable, [](int, int) { return 2; });
    f.ImageLeft = uint16_t(i % 5);
    f.ImageTop = uint16_t(i % 3);
    f.DisposeMethod = dmRestorePrevious;
  }
  TGIFFrame& last = AddFrameOf(gif, 1, 1, pf8bit, kTable, [](int, int) { return 3; });
  last.ImageLeft = 5;
  last.ImageTop = 3;
  TvlGIFImage original;
  original.Assign(gif);
  gif.UnOptimise();
  for (int i = 1; i < gif.Count(); ++i) {
    TGIFFrame& f = original.GIFImageList().GetImage(i);
    const TBitmap& picture = gif.GIFImageList().GetImage(i).Bitmap();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const bool inside = x >= f.ImageLeft && x < f.ImageLeft + f.FrameWidth() && y >= f.ImageTop &&
                            y < f.ImageTop + f.FrameHeight();
        const uint32_t expected = inside ? kTable[i == gif.Count() - 1 ? 3 : 2] : kTable[size_t((x + y) % 2)];
        ASSERT_EQ(picture.PixelColor(x, y), C(expected)) << "frame " << i << " at " << x << "," << y;
      }
  }
}

TEST(GifPictureReader, TheScreenIsHeldToWhatTheFramesHold) {
  // The screen is the box around the frames. Up to 2^20 pixels it may be anything; past that the
  // frames must hold at least half its pixels, or composing is refused before a canvas is made.
  const struct {
    const char* name;
    int far;         // the second 1 x 1 frame's left and top
    int firstSide;   // the first frame's width and height
    const char16_t* error;
  } cases[] = {
      {"two pixels on a screen of 1001 x 1001", 1000, 1, u""},
      {"two pixels on a screen of 1101 x 1101", 1100, 1, msg::kGifInvalidFile},
      {"a first frame of half the screen", 1100, 779, u""},
      {"a first frame of less than half", 1100, 777, msg::kGifInvalidFile},
  };
  for (const auto& c : cases) {
    TvlGIFImage gif;
    AddFrameOf(gif, c.firstSide, c.firstSide, pf8bit, kTable, [](int, int) { return 1; });
    TGIFFrame& far = AddFrameOf(gif, 1, 1, pf8bit, kTable, [](int, int) { return 2; });
    far.ImageLeft = uint16_t(c.far);
    far.ImageTop = uint16_t(c.far);
    TGIFPictureReader reader(gif);
    std::unique_ptr<TGIFFrame> picture;
    EXPECT_EQ(vltest::ErrorOf([&] { picture = reader.Picture(1); }), c.error) << c.name;
    if (c.error[0] == 0) {
      EXPECT_EQ(picture->Bitmap().Width(), c.far + 1) << c.name;
      EXPECT_EQ(picture->Bitmap().PixelColor(c.far, c.far), C(kTable[2])) << c.name;
    }
  }
}

TEST(GifPictureReader, AReaderMadeBeforeTheFileIsReadTakesTheFramesAsTheyAre) {
  // As the object keeps one beside the GIF it reads: the pictures draw from the file's global
  // table at its depth, as frame 1 does.
  for (const int sizeField : {0, 3, 7}) {
    const std::vector<uint32_t> colours = {0xFFFFFF, 0xFF0000};
    vltest::GifBytes g;
    g.Screen(3, 1, sizeField, colours, sizeField);
    g.Image(0, 0, 3, 1, 2, vltest::LiteralData({0, 0, 0}, 2)).Image(1, 0, 1, 1, 2, vltest::LiteralData({1}, 2)).Trailer();
    TvlGIFImage gif;
    TGIFPictureReader reader(gif);
    vltest::LoadGif(gif, g.bytes());
    const std::unique_ptr<TGIFFrame> second = reader.Picture(1);
    const TBitmap& first = gif.GIFImageList().GetImage(0).Bitmap();
    EXPECT_EQ(second->Bitmap().PixelFormat(), first.PixelFormat()) << sizeField;
    EXPECT_EQ(second->Bitmap().Palette(), first.Palette()) << sizeField;
    EXPECT_FALSE(second->HasLCT);
    EXPECT_EQ(vltest::Colours(second->Bitmap()), (std::vector<TColor>{clWhite, C(0xFF0000), clWhite}));
  }
}

TEST(GifPictureReader, PixelsThatShowTheClearedBackgroundStayTransparent) {
  // Black twice in the table (index 2 transparent); frame 3 is not transparent itself, but over
  // frame 1's picture it shows three pixels cleared, as a viewer shows them: transparent, never
  // the black of index 2.
  TvlGIFImage gif;
  vltest::LoadGif(gif, vltest::BlackTwiceGif());
  TGIFPictureReader reader(gif);
  const TColor blue = C(0x0000FF);
  const std::vector<TColor> shown[] = {
      {0, 0, 0, blue, 0, 0, 0, blue},
      {0, blue, 0, blue, 0, 0, 0, blue},
      {0, 0, 0, blue, 0, 0, 0, 0},
  };
  for (int i = 0; i < 3; ++i) {
    const std::unique_ptr<TGIFFrame> picture = reader.Picture(i);
    ASSERT_TRUE(picture->IsTransparent) << i;
    const std::vector<uint8_t> indices = vltest::Indices(picture->Bitmap());
    const std::vector<TColor> colours = vltest::Colours(picture->Bitmap());
    for (size_t p = 0; p < indices.size(); ++p) {
      const bool transparent = vltest::kBlackTwiceTransparent[i][p];
      EXPECT_EQ(indices[p] == picture->TransColour, transparent) << i << ": " << p;
      if (!transparent) {
        EXPECT_EQ(colours[p], shown[i][p]) << i << ": " << p;
      }
    }
  }
}

TEST(GifOptimise, IdenticalFramesBecomeTransparent) {
  TvlGIFImage gif;
  for (int i = 0; i < 2; ++i) {
    TGIFFrame& f = AddFrameOf(gif, 6, 5, pf8bit, kTable, [](int x, int y) { return (x * y) % 3 + 1; });
    f.HasLCT = false;  // both draw from the global table
    f.DisposeMethod = i == 0 ? dmUnspecified : dmRestorePrevious;
  }
  gif.SetHasGCT(true);
  for (size_t i = 0; i < kTable.size(); ++i) gif.GlobalColourTable()[i] = C(kTable[i]);
  gif.OptimiseFrames();
  TGIFFrame& second = gif.GIFImageList().GetImage(1);
  EXPECT_TRUE(second.IsTransparent);
  EXPECT_EQ(second.TransColour, 0);  // index 0 is the lowest no pixel uses
  EXPECT_EQ(vltest::Indices(second.Bitmap()), std::vector<uint8_t>(30, 0));
  EXPECT_EQ(second.Bitmap().Width(), 6);
  EXPECT_EQ(gif.GIFImageList().GetImage(0).DisposeMethod, dmNoDispose);
  EXPECT_EQ(second.DisposeMethod, dmNoDispose);
}

TEST(GifOptimise, AFrameShrinksToWhatChanged) {
  TvlGIFImage gif;
  auto base = [](int x, int y) { return (x + 2 * y) % 4 + 1; };
  AddFrameOf(gif, 12, 10, pf8bit, kTable, base);
  AddFrameOf(gif, 12, 10, pf8bit, kTable, [&](int x, int y) { return x >= 2 && x <= 9 && y >= 5 && y <= 7 ? 5 : base(x, y); });
  gif.OptimiseFrames();
  TGIFFrame& f = gif.GIFImageList().GetImage(1);
  EXPECT_EQ(f.Bitmap().Width(), 8);
  EXPECT_EQ(f.Bitmap().Height(), 3);
  EXPECT_EQ(f.ImageLeft, 2);
  EXPECT_EQ(f.ImageTop, 5);
  EXPECT_EQ(gif.ScreenWidth(), 12);
  EXPECT_EQ(gif.ScreenHeight(), 10);
  for (TColor c : vltest::Colours(f.Bitmap())) EXPECT_EQ(c, C(0xFFFF00));
}

TEST(GifOptimise, WithoutAnUnusedIndexNothingBecomesTransparent) {
  TvlGIFImage gif;
  std::vector<uint32_t> all;
  for (uint32_t i = 0; i < 256; ++i) all.push_back(i * 0x010101);
  auto every = [](int x, int y) { return (y * 16 + x) & 0xFF; };
  AddFrameOf(gif, 16, 16, pf8bit, all, every).HasLCT = false;
  // Three pixels trade places, so every index is still in use.
  AddFrameOf(gif, 16, 16, pf8bit, all, [&](int x, int y) { return y == 4 && x >= 3 && x <= 5 ? 67 + (x - 2) % 3 : every(x, y); })
      .HasLCT = false;
  gif.SetHasGCT(true);
  for (uint32_t i = 0; i < 256; ++i) gif.GlobalColourTable()[i] = C(all[i]);
  gif.OptimiseFrames();
  TGIFFrame& f = gif.GIFImageList().GetImage(1);
  EXPECT_FALSE(f.IsTransparent);
  EXPECT_EQ(f.ImageLeft, 3);
  EXPECT_EQ(f.ImageTop, 4);
  EXPECT_EQ(f.Bitmap().Width(), 3);
  EXPECT_EQ(f.Bitmap().Height(), 1);
  EXPECT_EQ(vltest::Colours(f.Bitmap()), (std::vector<TColor>{C(all[68]), C(all[69]), C(all[67])}));
}

TEST(GifOptimise, FourBitPixelsChangeAloneNotTheirNeighbours) {
  // A transparent 4-bit animation; frame 1 equals frame 0 at even columns only.
  TvlGIFImage gif;
  gif.SetGIFColourDepth(gcd4bit);
  std::vector<uint32_t> sixteen(kTable);
  sixteen.resize(16, 0x808080);
  for (int i = 0; i < 2; ++i) {
    TGIFFrame& f = AddFrameOf(gif, 8, 2, pf4bit, sixteen, [i](int x, int) { return x % 2 == 0 ? 2 : 3 + i; });
    f.HasLCT = false;
    f.IsTransparent = true;
    f.TransColour = 15;
  }
  gif.SetHasGCT(true);
  for (size_t i = 0; i < 16; ++i) gif.GlobalColourTable()[i] = C(sixteen[i]);
  gif.OptimiseFrames();
  TGIFFrame& f = gif.GIFImageList().GetImage(1);
  ASSERT_EQ(f.Bitmap().Width(), 8);
  const std::vector<uint8_t> indices = vltest::Indices(f.Bitmap());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(indices[size_t(y * 8 + x)], x % 2 == 0 ? 15 : 4) << x << "," << y;
}

TEST(GifOptimise, AFrameAfterARestoreToBackgroundDrawsTheClearedArea) {
  // Frame 1 is restored to the background after it shows: a viewer clears its area, so frame 2
  // must draw that area even where it equals frame 1.
  TvlGIFImage gif;
  AddFrameOf(gif, 8, 8, pf8bit, kTable, [](int, int) { return 1; });
  auto withSquare = [](int x, int y) { return x >= 2 && x < 5 && y >= 2 && y < 5 ? 2 : 1; };
  AddFrameOf(gif, 8, 8, pf8bit, kTable, withSquare).DisposeMethod = dmRestoreBackground;
  AddFrameOf(gif, 8, 8, pf8bit, kTable, [&](int x, int y) { return x == 7 && y == 7 ? 3 : withSquare(x, y); });
  std::vector<std::vector<TColor>> pictures;
  for (int i = 0; i < 3; ++i) pictures.push_back(vltest::Colours(gif.GIFImageList().GetImage(i).Bitmap()));
  gif.OptimiseFrames();
  TGIFFrame& f1 = gif.GIFImageList().GetImage(1);
  TGIFFrame& f2 = gif.GIFImageList().GetImage(2);
  EXPECT_EQ(f1.DisposeMethod, dmRestoreBackground);
  // Frame 1 holds the square; frame 2 redraws it (its area is unknown after frame 1) and (7, 7).
  EXPECT_EQ(f1.ImageLeft, 2);
  EXPECT_EQ(f1.Bitmap().Width(), 3);
  EXPECT_EQ(f2.ImageLeft, 2);
  EXPECT_EQ(f2.ImageTop, 2);
  EXPECT_EQ(f2.Bitmap().Width(), 6);
  EXPECT_EQ(f2.Bitmap().Height(), 6);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(f2.Bitmap().PixelColor(x, y), C(0xFF0000));
  // Played back as our reader composes it, with the cleared area black.
  gif.UnOptimise();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(vltest::Colours(gif.GIFImageList().GetImage(i).Bitmap()), pictures[size_t(i)]) << i;
}

TEST(GifOptimise, OptimisingTwiceStartsFromTheFullPictures) {
  TvlGIFImage gif;
  auto base = [](int x, int y) { return (x + y) % 3 + 1; };
  AddFrameOf(gif, 9, 7, pf8bit, kTable, base);
  AddFrameOf(gif, 9, 7, pf8bit, kTable, [&](int x, int y) { return x == 4 && y == 3 ? 5 : base(x, y); });
  std::vector<std::vector<TColor>> pictures;
  for (int i = 0; i < 2; ++i) pictures.push_back(vltest::Colours(gif.GIFImageList().GetImage(i).Bitmap()));
  gif.OptimiseFrames();
  EXPECT_EQ(gif.GIFImageList().GetImage(1).Bitmap().Width(), 1);
  // Frame 1 is transparent now, so the second pass keeps its visible pixels and makes those
  // that do not change transparent.
  gif.OptimiseFrames();
  TGIFFrame& f = gif.GIFImageList().GetImage(1);
  ASSERT_EQ(f.Bitmap().Width(), 9);
  const std::vector<uint8_t> indices = vltest::Indices(f.Bitmap());
  for (int p = 0; p < 63; ++p) EXPECT_EQ(indices[size_t(p)] == f.TransColour, p != 3 * 9 + 4) << p;
  gif.UnOptimise();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(vltest::Colours(gif.GIFImageList().GetImage(i).Bitmap()), pictures[size_t(i)]);
}

}  // namespace
}  // namespace vl
