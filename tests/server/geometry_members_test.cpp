// Geometry and resolution members of Manage.
#include <gtest/gtest.h>

#include <limits>

#include "imageprocs/messages.h"
#include "platform/graphics/graphics_messages.h"
#include "server/messages.h"
#include "tests/server/image_members_fixture.h"

namespace vl::server::testing {
namespace {

using GeometryMembers = ImageMembers;

// Each case loads a picture, sets a 1 x 1 selection, calls the member, then checks the new size
// and that the selection survives only when the size is unchanged. Scale truncates: 201 x 101 at
// 50 gives 100.5 x 50.5, read back as 100 x 50. Resize with one side 0 or negative keeps the
// aspect ratio: {0, 15} on 80 x 60 gives 80 * 15 / 60 = 20 wide.
TEST_F(GeometryMembers, NewSizes) {
  // width and height are the starting size; args go to the member as Int32 variants in order;
  // newWidth and newHeight are the size expected afterwards.
  struct Case {
    int width, height;
    const char16_t* member;
    std::vector<int32_t> args;
    int newWidth, newHeight;
  } cases[] = {
      {201, 101, u"Scale", {50}, 100, 50},
      {10, 5, u"NewScale", {200}, 20, 10},
      {20, 10, u"Scale", {0}, 20, 10},
      {20, 10, u"Scale", {-10}, 20, 10},
      // A side that computes to 0 leaves the image as it is.
      {50, 40, u"Scale", {1}, 50, 40},
      {80, 60, u"Resize", {40, 0}, 40, 30},
      {80, 60, u"Resize", {0, 15}, 20, 15},
      {80, 60, u"Resize", {-3, 30}, 40, 30},
      {80, 60, u"Resize", {30, 7}, 30, 7},
      {80, 60, u"Resize", {0, 0}, 80, 60},
      {80, 60, u"Resize", {-5, -5}, 80, 60},
      {200, 1, u"Resize", {10, 0}, 200, 1},
      {5, 4, u"ResizeFit", {10, 10}, 5, 4},
      {40, 20, u"ResizeFit", {10, 10}, 10, 5},
      {20, 40, u"ResizeFit", {10, 10}, 5, 10},
      {30, 30, u"ResizeFit", {10, 10}, 10, 10},
  };
  for (const Case& c : cases) {
    Load(Picture(c.width, c.height, Card));
    // A one-pixel selection is made first, so the HasSelection check below can tell whether the
    // member dropped it.
    Do(u"SetSelection", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(1), Variant::Int32(1)});
    std::vector<Variant> args;
    for (int32_t a : c.args) args.push_back(Variant::Int32(a));
    Do(c.member, args);
    EXPECT_EQ(Int(Get(u"Width")), c.newWidth) << U8(c.member) << " " << c.args[0];
    EXPECT_EQ(Int(Get(u"Height")), c.newHeight) << U8(c.member) << " " << c.args[0];
    // The cases that keep their size include Scale {1} on 50 x 40 (0.5 and 0.4 both truncate to 0)
    // and Resize {10, 0} on 200 x 1 (1 * 10 / 200 truncates to 0).
    const bool resized = c.newWidth != c.width || c.newHeight != c.height;
    EXPECT_EQ(m().HasSelection, !resized) << U8(c.member) << " " << c.args[0];
  }
}

TEST_F(GeometryMembers, SizesOutsideTheLimitsFailAndKeepTheImage) {
  Load(Picture(100, 100, Card));
  const std::vector<TColor> before = vltest::Colours(Image());
  // Scale 100000 of a 100-pixel side asks for 100000 pixels. The first Crop spans 4000000000
  // columns, more than an int32 holds. Each must fail with kBitmapTooLarge.
  const std::pair<const char16_t*, std::vector<int32_t>> cases[] = {
      {u"Scale", {100000}},
      {u"Resize", {70000, 1}},
      {u"Crop", {-2000000000, 0, 2000000000, 1}},
      {u"Crop", {0, 0, 60000, 60000}},
  };
  for (const auto& [member, values] : cases) {
    std::vector<Variant> args;
    for (int32_t a : values) args.push_back(Variant::Int32(a));
    EXPECT_EQ(Failure(Call(member, args)), vl::msg::kBitmapTooLarge) << U8(member);
    // The pixels are compared with the copy taken before the calls, so a refused size must not
    // touch the image.
    EXPECT_EQ(vltest::Colours(Image()), before);
  }
  // A zero bound in ResizeFit is a different failure from a size that is too large.
  EXPECT_EQ(Failure(Call(u"ResizeFit", {Variant::Int32(0), Variant::Int32(10)})), msg::kMaxSizeZero);
  EXPECT_EQ(Failure(Call(u"ResizeFit", {Variant::Int32(10), Variant::Int32(0)})), msg::kMaxSizeZero);
}

TEST_F(GeometryMembers, ResamplingGivesTrueColourAndAnyFilterTypeHasAKernel) {
  TBitmap image = Picture(40, 30, Card);
  image.SetPixelFormat(pf8bit);
  Load(image);
  Do(u"Scale", {Variant::Int32(50)});
  // Scale without Resample keeps the 8-bit palette format. The loop below turns Resample on and
  // expects 24-bit output instead.
  EXPECT_EQ(Image().PixelFormat(), pf8bit);
  EXPECT_EQ(Int(Get(u"ColorDepth")), 8);

  std::vector<std::vector<TColor>> results;
  for (int32_t filter : {1, 0, 99, -3, 5}) {
    Load(image);
    Put(u"Resample", Variant::Bool(true));
    // The filter is set on the field directly, which lets values outside any named kernel, such as
    // 99 and -3, reach the resampler.
    m().FFilterType = filter;
    Do(u"Resize", {Variant::Int32(25), Variant::Int32(0)});
    EXPECT_EQ(Image().PixelFormat(), pf24bit);
    EXPECT_EQ(Int(Get(u"ColorDepth")), 24);
    results.push_back(vltest::Colours(Image()));
  }
  // 0 and values that name no kernel resample with "Triangle", as 1 does; 5 ("Lanczos3") differs.
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[2], results[0]);
  EXPECT_EQ(results[3], results[0]);
  EXPECT_NE(results[4], results[0]);
}

TEST_F(GeometryMembers, CropCutsOrExtends) {
  const TColor bg = RGBColor(1, 2, 3);
  Load(Picture(100, 100, Card));
  Put(u"BGColor", Variant::String(u"010203"));
  // The corners come as (50, 60) and (10, 20), yet the result spans x 10..49 and y 20..59, so the
  // member orders them itself.
  Do(u"Crop", {Variant::Int32(50), Variant::Int32(60), Variant::Int32(10), Variant::Int32(20)});
  ASSERT_EQ(Image().Width(), 40);
  ASSERT_EQ(Image().Height(), 40);
  EXPECT_EQ(Image().PixelColor(0, 0), Card(10, 20));
  EXPECT_EQ(Image().PixelColor(39, 39), Card(49, 59));

  // BGColor was put before this Load and still applies. A crop of -10..110 gives 120 x 120, with
  // the source at offset 10 and a one-pixel background ring checked at 9 and 110.
  Load(Picture(100, 100, Card));
  Do(u"Crop", {Variant::Int32(-10), Variant::Int32(-10), Variant::Int32(110), Variant::Int32(110)});
  ASSERT_EQ(Image().Width(), 120);
  ASSERT_EQ(Image().Height(), 120);
  for (int i = 0; i < 120; ++i) {
    EXPECT_EQ(Image().PixelColor(i, 9), bg);
    EXPECT_EQ(Image().PixelColor(9, i), bg);
    EXPECT_EQ(Image().PixelColor(i, 110), bg);
    EXPECT_EQ(Image().PixelColor(110, i), bg);
  }
  EXPECT_EQ(Image().PixelColor(10, 10), Card(0, 0));
  EXPECT_EQ(Image().PixelColor(109, 109), Card(99, 99));

  // Wholly outside: all background.
  Load(Picture(10, 10, Card));
  // Columns 20..22 and rows 0..1 lie wholly beyond a 10 x 10 image, giving 3 x 2 = 6 background
  // pixels.
  Do(u"Crop", {Variant::Int32(20), Variant::Int32(0), Variant::Int32(23), Variant::Int32(2)});
  EXPECT_EQ(vltest::Colours(Image()), std::vector<TColor>(6, bg));
}

TEST_F(GeometryMembers, CropOfAPaletteImageKeepsIndicesAndAddsTheBackground) {
  // Entries 3 and 7 have one colour; a pixel keeps the index it has.
  TBitmap image(4, 2, pf8bit);
  // Every entry except 3 and 7 is black, and no pixel uses them, so entry 0 is free for the
  // background.
  std::vector<TRGBQuad> palette(256, RGBQuad(0, 0, 0));
  palette[3] = palette[7] = RGBQuad(9, 9, 9);
  image.SetColorTable(palette);
  for (int x = 0; x < 4; ++x) SetPixelIndex(image.ScanLine(0), x, pf8bit, x % 2 ? 7 : 3);
  Load(image);
  Put(u"BGColor", Variant::String(u"FF0000"));
  // Columns 1..4 of a 4-wide image: source columns 1..3 keep indices 7, 3, 7, and column 4 lies
  // outside and takes the background.
  Do(u"Crop", {Variant::Int32(1), Variant::Int32(0), Variant::Int32(5), Variant::Int32(1)});
  ASSERT_EQ(Image().PixelFormat(), pf8bit);
  ASSERT_EQ(Image().Width(), 4);
  const uint8_t* row = Image().ScanLine(0);
  EXPECT_EQ(row[0], 7);
  EXPECT_EQ(row[1], 3);
  EXPECT_EQ(row[2], 7);
  // The background went into the first palette entry no pixel used.
  EXPECT_EQ(row[3], 0);
  EXPECT_EQ(Image().Palette()[0], RGBQuad(255, 0, 0));
}

TEST_F(GeometryMembers, RotateAndFlip) {
  const int w = 30, h = 20;
  Load(Picture(w, h, Card));
  Do(u"SetSelection", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(1), Variant::Int32(1)});
  // A quarter turn swaps the sides (30 x 20 becomes 20 x 30) and drops the selection.
  Do(u"Rotate", {Variant::Float(90)});
  ASSERT_EQ(Image().Width(), h);
  ASSERT_EQ(Image().Height(), w);
  // A quarter turn counter-clockwise: the top-right corner comes to the top left.
  EXPECT_EQ(Image().PixelColor(0, 0), Card(w - 1, 0));
  EXPECT_EQ(Image().PixelColor(h - 1, w - 1), Card(0, h - 1));
  EXPECT_FALSE(m().HasSelection);
  // Turning back by -90 restores every pixel, and 0 changes nothing.
  Do(u"Rotate", {Variant::Float(-90)});
  EXPECT_EQ(vltest::Colours(Image()), vltest::Colours(Picture(w, h, Card)));
  Do(u"Rotate", {Variant::Float(0)});
  EXPECT_EQ(vltest::Colours(Image()), vltest::Colours(Picture(w, h, Card)));

  Put(u"BGColor", Variant::String(u"0000FF"));
  Load(Picture(100, 100, [](int, int) { return clWhite; }));
  // 45 degrees on 100 x 100 needs 100 * (cos 45 + sin 45) = 141.4, truncated to 141. The corners
  // take the blue background and the centre stays white.
  Do(u"Rotate", {Variant::Float(45)});
  EXPECT_EQ(Image().Width(), 141);
  EXPECT_EQ(Image().Height(), 141);
  EXPECT_EQ(Image().PixelColor(0, 0), RGBColor(0, 0, 255));
  EXPECT_EQ(Image().PixelColor(140, 140), RGBColor(0, 0, 255));
  EXPECT_EQ(Image().PixelColor(70, 70), clWhite);
  EXPECT_EQ(Failure(Call(u"Rotate", {Variant::Float(std::numeric_limits<float>::quiet_NaN())})),
            vl::msg::kInvalidRotationAngle);

  // A palette image keeps even its unused entries when the angle is refused.
  TBitmap indexed = Picture(4, 4, [](int x, int) { return x < 2 ? clBlack : clWhite; }, pf4bit);
  Load(indexed);
  EXPECT_EQ(Failure(Call(u"Rotate", {Variant::Float(std::numeric_limits<float>::infinity())})),
            vl::msg::kInvalidRotationAngle);
  EXPECT_EQ(Image().Palette(), indexed.Palette());

  Load(Picture(w, h, Card));
  Do(u"SetSelection", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(1), Variant::Int32(1)});
  // FlipX moves Card(0, h - 1) to (0, 0), a top-to-bottom mirror; FlipY below mirrors left to
  // right. Neither drops the selection.
  Do(u"FlipX");
  EXPECT_EQ(Image().PixelColor(0, 0), Card(0, h - 1));
  EXPECT_TRUE(m().HasSelection);
  Do(u"FlipX");
  EXPECT_EQ(vltest::Colours(Image()), vltest::Colours(Picture(w, h, Card)));
  Do(u"FlipY");
  EXPECT_EQ(Image().PixelColor(0, 0), Card(w - 1, 0));
  EXPECT_TRUE(m().HasSelection);
}

TEST_F(GeometryMembers, AlphaChannelFollowsTheImage) {
  // One white pixel on black with a transparent alpha pixel under it.
  auto load = [&] {
    Load(Picture(10, 6, [](int x, int y) { return x == 7 && y == 1 ? clWhite : clBlack; }));
    // The fixture helper is given the white pixel's position, which per the comment above gives
    // that pixel a transparent alpha.
    GiveAlpha(7, 1);
  };
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
  } cases[] = {
      {u"Rotate", {Variant::Float(90)}},  {u"Rotate", {Variant::Float(-90)}}, {u"Rotate", {Variant::Float(450)}},
      {u"Rotate", {Variant::Float(180)}}, {u"Rotate", {Variant::Float(25)}},  {u"FlipX", {}},
      {u"FlipY", {}},                     {u"Scale", {Variant::Int32(300)}},
      {u"Crop", {Variant::Int32(12), Variant::Int32(-2), Variant::Int32(5), Variant::Int32(4)}},
  };
  // For every member, the alpha channel must end at the image's size and stay 0 under each white
  // pixel. That shows the channel moved, flipped, scaled or cropped along with the colours.
  for (const Case& c : cases) {
    load();
    Do(c.member, c.args);
    const TBitmap& channel = m().bmpMemory.Alpha().AlphaChannel();
    ASSERT_EQ(channel.Width(), Image().Width()) << U8(c.member);
    ASSERT_EQ(channel.Height(), Image().Height()) << U8(c.member);
    int white = 0;
    for (int y = 0; y < Image().Height(); ++y)
      for (int x = 0; x < Image().Width(); ++x) {
        if (Image().PixelColor(x, y) != clWhite) continue;
        ++white;
        EXPECT_EQ(m().bmpMemory.Alpha().GetAlphaPixel(x, y), 0) << U8(c.member) << " " << x << "," << y;
      }
    // At least one white pixel must remain, or the loop above would check nothing.
    EXPECT_GE(white, 1) << U8(c.member);
  }
  // What a crop adds to the channel takes ExtraAlphaValue.
  load();
  Put(u"ExtraAlphaValue", Variant::Int32(7));
  // Cropping -2..12 by -2..8 gives 14 x 10 with the source at offset 2. (0, 0) and (13, 9) are
  // added and take 7, (2, 2) is an untouched source pixel at 255, and (9, 3) is the transparent
  // pixel at (7, 1).
  Do(u"Crop", {Variant::Int32(-2), Variant::Int32(-2), Variant::Int32(12), Variant::Int32(8)});
  EXPECT_EQ(m().bmpMemory.Alpha().GetAlphaPixel(0, 0), 7);
  EXPECT_EQ(m().bmpMemory.Alpha().GetAlphaPixel(13, 9), 7);
  EXPECT_EQ(m().bmpMemory.Alpha().GetAlphaPixel(2, 2), 255);
  EXPECT_EQ(m().bmpMemory.Alpha().GetAlphaPixel(9, 3), 0);
}

TEST_F(GeometryMembers, ExifFollowsSizeAndResolution) {
  Load(Picture(80, 60, Card));
  ASSERT_TRUE(m().FExif->SetValue(u"PixelXDimension", u"80"));
  ASSERT_TRUE(m().FExif->SetValue(u"PixelYDimension", u"60"));
  ASSERT_TRUE(m().FExif->SetValue(u"XResolution", u"72/1"));
  ASSERT_TRUE(m().FExif->SetValue(u"ResolutionUnit", u"3"));
  // FYDPI is set on the field so the DPI put below can be shown to leave the vertical resolution
  // alone.
  m().FYDPI = 96;
  // Resize 40 gives 40 x 30, Rotate 90 makes the width 30, and Crop to 10 x 5 makes the height 5.
  // The Exif dimensions follow each step.
  Do(u"Resize", {Variant::Int32(40), Variant::Int32(0)});
  EXPECT_EQ(m().FExif->ValueOf(u"PixelXDimension"), u"40");
  EXPECT_EQ(m().FExif->ValueOf(u"PixelYDimension"), u"30");
  Do(u"Rotate", {Variant::Float(90)});
  EXPECT_EQ(m().FExif->ValueOf(u"PixelXDimension"), u"30");
  Do(u"Crop", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(10), Variant::Int32(5)});
  EXPECT_EQ(m().FExif->ValueOf(u"PixelYDimension"), u"5");

  // The record had ResolutionUnit 3 (centimetres in Exif). A DPI put rewrites it as 2 (inches)
  // with XResolution 300/1.
  Put(u"DPI", Variant::Int32(300));
  EXPECT_EQ(Int(Get(u"DPI")), 300);
  EXPECT_EQ(m().FExif->ValueOf(u"XResolution"), u"300/1");
  EXPECT_EQ(m().FExif->ValueOf(u"ResolutionUnit"), u"2");
  // Entries the record lacks are not made.
  EXPECT_EQ(m().FExif->ValueOf(u"YResolution"), u"");
  EXPECT_EQ(Int(Get(u"YDPI")), 96);
  // A zero or negative DPI is ignored: the value stays 300.
  Put(u"DPI", Variant::Int32(0));
  Put(u"DPI", Variant::Int32(-5));
  EXPECT_EQ(Int(Get(u"DPI")), 300);

  // With a record holding only Make, a Scale adds no dimension entries and the count stays the
  // same.
  m().FExif->Clear();
  ASSERT_TRUE(m().FExif->SetValue(u"Make", u"x"));
  const int lines = m().FExif->Count();
  Do(u"Scale", {Variant::Int32(200)});
  EXPECT_EQ(m().FExif->Count(), lines);
  EXPECT_EQ(m().FExif->ValueOf(u"PixelXDimension"), u"");
}

TEST_F(GeometryMembers, ResolutionConversions) {
  // The conversions round rather than truncate. 72 / 0.0254 = 2834.6 gives 2835, 3937 * 0.0254 =
  // 99.998 gives 100, and a negative input keeps its sign.
  const std::tuple<const char16_t*, int32_t, int32_t> cases[] = {
      {u"DpiToDpm", 72, 2835}, {u"DpmToDpi", 2835, 72}, {u"DpmToDpi", 3937, 100},
      {u"DpiToDpm", 0, 0},     {u"DpiToDpm", -72, -2835},
  };
  for (const auto& [member, in, out] : cases) EXPECT_EQ(Int(Get(member, {Variant::Int32(in)})), out) << U8(member);
  // 100000000 dpi is about 3937007874 dots per metre, beyond int32, so the call fails with
  // kIntegerOverflow.
  const auto r = vltest::Get(object.get(), u"DpiToDpm", {Variant::Int32(100000000)});
  EXPECT_EQ(Failure(r), msg::kIntegerOverflow);
}

}  // namespace
}  // namespace vl::server::testing
