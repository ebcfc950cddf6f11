// Drawing members of Manage, driven through IDispatch.
#include <gtest/gtest.h>

#include "platform/core/strings.h"
#include "platform/graphics/handles.h"
#include "server/messages.h"
#include "tests/server/image_members_fixture.h"
#include "tests/support/testing.h"

namespace vl::server::testing {
namespace {

using DrawingMembers = ImageMembers;

Variant I(int32_t v) { return Variant::Int32(v); }
Variant S(const char16_t* s) { return Variant::String(s); }

TBitmap WhiteImage(int width, int height, TPixelFormat pf = pf24bit) { return TBitmap(width, height, pf); }

int Count(const TBitmap& b, TColor colour) {
  int n = 0;
  for (TColor c : vltest::Colours(b)) n += c == colour;
  return n;
}

TEST_F(DrawingMembers, FillStylesSelectTheirHatches) {
  // fsBDiagonal falls from top-left to bottom-right, fsFDiagonal rises to the right.
  const struct {
    TOleEnum style;
    bool (*on)(int x, int y);
  } cases[] = {
      {fsBDiagonal, [](int x, int y) { return x % 8 == y % 8; }},
      {fsFDiagonal, [](int x, int y) { return x % 8 == 7 - y % 8; }},
      {fsHorizontal, [](int, int y) { return y % 8 == 3; }},
      {fsVertical, [](int x, int) { return x % 8 == 4; }},
      {fsCross, [](int x, int y) { return x % 8 == 4 || y % 8 == 3; }},
      {fsDiagCross, [](int x, int y) { return x % 8 == y % 8 || x % 8 == 7 - y % 8; }},
  };
  for (const auto& c : cases) {
    Load(WhiteImage(16, 16));
    Put(u"PenStyle", I(lsClear));
    Put(u"BrushColor", S(u"0000FF"));
    Put(u"BrushStyle", I(c.style));
    Do(u"Rectangle", {I(0), I(0), I(16), I(16)});
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(Image().PixelColor(x, y), c.on(x, y) ? RGBColor(0, 0, 255) : clWhite) << c.style << " " << x << "," << y;
  }
}

TEST_F(DrawingMembers, StylesOutOfRangeAreKeptButChangeNothing) {
  Load(WhiteImage(40, 3));
  Put(u"PenStyle", I(lsDot));
  Do(u"Line", {I(0), I(0), I(40), I(0)});
  Put(u"PenStyle", I(9));
  EXPECT_EQ(Int(Get(u"PenStyle")), 9);
  Do(u"Line", {I(0), I(2), I(40), I(2)});  // still dotted: 3 on, 3 off
  for (int x = 0; x < 40; ++x) EXPECT_EQ(Image().PixelColor(x, 2), (x % 6) < 3 ? clBlack : clWhite) << x;
  Put(u"BrushStyle", I(12));
  EXPECT_EQ(Int(Get(u"BrushStyle")), 12);
}

TEST_F(DrawingMembers, AntialiasTurnsAnIndexedImageTo24Bits) {
  Load(WhiteImage(30, 30, pf8bit));
  Put(u"BrushColor", S(u"123456"));
  Put(u"BrushStyle", I(fsSolid));
  Do(u"Rectangle", {I(5), I(5), I(25), I(25)});
  // Without smoothing the image stays 8-bit and the brush colour takes a free palette entry.
  EXPECT_EQ(Int(Get(u"ColorDepth")), 8);
  EXPECT_EQ(Image().PixelColor(15, 15), RGBColor(0x12, 0x34, 0x56));
  EXPECT_NE(Int(Do(u"ColorIndex", {S(u"123456")})), -1);
  Put(u"Antialias", Variant::Bool(true));
  Do(u"Rectangle", {I(2), I(2), I(10), I(10)});
  EXPECT_EQ(Int(Get(u"ColorDepth")), 24);
  EXPECT_EQ(Image().PixelFormat(), pf24bit);
}

TEST_F(DrawingMembers, PenAndBrushKeepPaletteEntriesOfTheirOwn) {
  // The pen's colour sits in an entry no pixel uses yet; the brush's new colour takes the next
  // free entry, not that one.
  Load(WhiteImage(30, 30, pf8bit));
  const int32_t free = Int(Do(u"FindUnusedColor"));
  ASSERT_NE(free, -1);
  Put(u"PaletteEntry", S(u"C81E28"), {I(free)});
  Put(u"PenColor", S(u"C81E28"));
  Put(u"PenStyle", I(lsClear));
  Put(u"BrushColor", S(u"1E3CC8"));
  Put(u"BrushStyle", I(fsSolid));
  Do(u"Rectangle", {I(5), I(5), I(25), I(25)});
  EXPECT_EQ(Int(Do(u"ColorIndex", {S(u"C81E28")})), free);
  EXPECT_EQ(Image().PixelColor(15, 15), RGBColor(0x1E, 0x3C, 0xC8));
  // Drawn with the pen now, the first colour is still there to draw with.
  Put(u"PenStyle", I(lsSolid));
  Do(u"Line", {I(0), I(0), I(30), I(0)});
  EXPECT_EQ(Image().PixelColor(10, 0), RGBColor(0xC8, 0x1E, 0x28));
}

TEST_F(DrawingMembers, ABrushColourMissingFromA4BitPaletteTakesAFreeEntry) {
  // Red, green, blue and white in use; entries 4 to 15 are free and black. The black pen finds
  // entry 4, so the brush's new colour takes entry 5 (the pen's entry only is spoken for).
  TBitmap image(10, 10, pf4bit);
  std::vector<TRGBQuad> palette(16, ColorToQuad(clBlack));
  palette[0] = ColorToQuad(RGBColor(255, 0, 0));
  palette[1] = ColorToQuad(RGBColor(0, 255, 0));
  palette[2] = ColorToQuad(RGBColor(0, 0, 255));
  palette[3] = ColorToQuad(clWhite);
  image.SetColorTable(palette);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) vl::SetPixelIndex(image.ScanLine(y), x, pf4bit, x < 3 ? x : 3);
  Load(std::move(image));
  ASSERT_EQ(Int(Get(u"ColorDepth")), 4);
  Put(u"PenColor", S(u"000000"));
  Put(u"BrushColor", S(u"123456"));
  Put(u"BrushStyle", I(fsSolid));
  Do(u"FloodFill", {I(5), I(5)});
  EXPECT_EQ(Image().PixelColor(5, 5), RGBColor(0x12, 0x34, 0x56));
  EXPECT_EQ(Int(Do(u"ColorIndex", {S(u"123456")})), 5);
  EXPECT_EQ(Count(Image(), RGBColor(0x12, 0x34, 0x56)), 70);
}

TEST_F(DrawingMembers, PolygonDrawsTheAddedPointsOnce) {
  Load(WhiteImage(30, 30));
  Put(u"BrushStyle", I(fsSolid));
  Put(u"BrushColor", S(u"FF0000"));
  Do(u"Polygon");
  EXPECT_EQ(Count(Image(), clWhite), 900);
  Do(u"PointAdd", {I(2), I(2)});
  Do(u"PointAdd", {I(27), I(2)});
  Do(u"PointAdd", {I(2), I(27)});
  Do(u"Polygon");
  EXPECT_EQ(Image().PixelColor(8, 8), RGBColor(255, 0, 0));
  EXPECT_EQ(Image().PixelColor(2, 2), clBlack);
  EXPECT_EQ(Image().PixelColor(25, 25), clWhite);
  const std::vector<TColor> once = vltest::Colours(Image());
  Put(u"BrushColor", S(u"00FF00"));
  Do(u"Polygon");  // the list emptied itself
  EXPECT_EQ(vltest::Colours(Image()), once);
  // Curves: a start point and three points per curve.
  for (auto [x, y] : {std::pair{0, 20}, {10, 20}, {20, 20}, {29, 20}}) Do(u"BezierPointAdd", {I(x), I(y)});
  Do(u"PolyBezier");
  EXPECT_EQ(Image().PixelColor(15, 20), clBlack);
}

TEST_F(DrawingMembers, CirclesByCentreAndByThreePoints) {
  Load(WhiteImage(70, 70));
  // CircleCR (50, 50, 10): the ellipse of the box (40, 40)-(61, 61).
  Do(u"CircleCR", {I(50), I(50), I(10)});
  for (auto [x, y] : {std::pair{40, 50}, {60, 50}, {50, 40}, {50, 60}}) EXPECT_EQ(Image().PixelColor(x, y), clBlack);
  for (auto [x, y] : {std::pair{39, 50}, {61, 50}, {50, 61}, {40, 40}}) EXPECT_EQ(Image().PixelColor(x, y), clWhite);

  Load(WhiteImage(30, 30));
  Do(u"Circle3XY", {I(0), I(0), I(10), I(0), I(20), I(0)});  // on one line: nothing
  EXPECT_EQ(Count(Image(), clBlack), 0);
  Do(u"Circle3XY", {I(0), I(10), I(10), I(0), I(20), I(10)});
  for (auto [x, y] : {std::pair{0, 10}, {20, 10}, {10, 0}, {10, 20}}) EXPECT_EQ(Image().PixelColor(x, y), clBlack);

  Load(WhiteImage(30, 30));
  Do(u"Arc3XY", {I(0), I(10), I(10), I(0), I(20), I(10)});
  EXPECT_EQ(Image().PixelColor(10, 0), clBlack);
  EXPECT_EQ(Image().PixelColor(10, 20), clWhite);
  for (int y = 11; y < 30; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(Image().PixelColor(x, y), clWhite);

  Load(TBitmap());  // no image: Circle3XY does nothing
  Do(u"Circle3XY", {I(0), I(10), I(10), I(0), I(20), I(10)});
}

TEST_F(DrawingMembers, PixelsReadAndWrite) {
  Load(WhiteImage(4, 4, pf4bit));
  EXPECT_EQ(Text(Get(u"Pixel", {I(-1), I(-1)})), u"FFFFFF");
  // A palette with a free entry takes the colour in; a full one gives its nearest colour.
  Put(u"Pixel", S(u"F00505"), {I(1), I(2)});
  EXPECT_EQ(Text(Get(u"Pixel", {I(1), I(2)})), u"F00505");
  Put(u"Pixel", S(u"123456"), {I(9), I(9)});  // outside: nothing
  Load(Picture(2, 1, [](int x, int) { return x ? clWhite : clBlack; }, pf1bit));
  Put(u"Pixel", S(u"F00505"), {I(1), I(0)});
  EXPECT_EQ(Text(Get(u"Pixel", {I(1), I(0)})), u"000000");
  const vltest::CallResult bad = vltest::Put(object.get(), u"Pixel", S(u"xyz"), {I(0), I(0)});
  EXPECT_EQ(Failure(bad), msg::kInvalidColour);
  EXPECT_EQ(Text(Get(u"Pixel", {I(0), I(0)})), u"000000");
}

TEST_F(DrawingMembers, FloodFillsUseTheBrush) {
  Load(WhiteImage(10, 10));
  Put(u"BrushStyle", I(fsSolid));
  Put(u"BrushColor", S(u"00FF00"));
  Do(u"Line", {I(0), I(5), I(10), I(5)});
  Do(u"FloodFill", {I(3), I(2)});
  EXPECT_EQ(Count(Image(), RGBColor(0, 255, 0)), 50);
  Put(u"BrushColor", S(u"0000FF"));
  Do(u"FillToBorder", {I(3), I(8), S(u"000000")});
  EXPECT_EQ(Count(Image(), RGBColor(0, 0, 255)), 40);
  EXPECT_EQ(Failure(Call(u"FillToBorder", {I(3), I(8), S(u"xyz")})), msg::kInvalidColour);
}

TEST_F(DrawingMembers, NewImageMakesABlankImageAndResetsTheRecords) {
  Load(WhiteImage(3, 3));
  Put(u"DPI", I(300));
  Do(u"NewImage", {I(100), I(50), S(u"zz")});
  EXPECT_EQ(Int(Get(u"Width")), 100);
  EXPECT_EQ(Int(Get(u"Height")), 50);
  EXPECT_EQ(Count(Image(), clWhite), 5000);
  EXPECT_EQ(Int(Get(u"DPI")), 0);
  // At one bit per pixel a colour the palette lacks takes the entry the blank image leaves free.
  Put(u"ColorDepth", I(1));
  Do(u"NewImage", {I(8), I(2), S(u"FF0000")});
  EXPECT_EQ(Image().PixelFormat(), pf1bit);
  EXPECT_EQ(Image().Palette(), (std::vector<TRGBQuad>{RGBQuad(0, 0, 0), RGBQuad(255, 0, 0)}));
  EXPECT_EQ(Count(Image(), RGBColor(255, 0, 0)), 16);
  // A size the bitmap refuses fails and leaves the image as it was.
  EXPECT_FALSE(Failure(Call(u"NewImage", {I(-5), I(2), S(u"FF0000")})).empty());
  EXPECT_EQ(Int(Get(u"Width")), 8);
}

TEST_F(DrawingMembers, BmpHandleHandsOutTheSelectionAndTakesBitmapsBack) {
  Load(Picture(40, 30, Card));
  Do(u"SetSelection", {I(5), I(4), I(15), I(24)});
  const Variant handle = Get(u"BmpHandle");
  int64_t h = 0;
  ASSERT_EQ(com::VariantToInt64(handle.get(), h), com::S_OK);
  EXPECT_TRUE(m().HasSelection);  // the selection stays
  // Another object takes the 10 x 20 bitmap over.
  Load(WhiteImage(2, 2));
  Put(u"BmpHandle", handle);
  EXPECT_EQ(Int(Get(u"Width")), 10);
  EXPECT_EQ(Int(Get(u"Height")), 20);
  EXPECT_EQ(Image().PixelColor(0, 0), Card(5, 4));
  EXPECT_EQ(Image().PixelColor(9, 19), Card(14, 23));
  // The handle is used up; a number that holds no bitmap leaves no image, and succeeds.
  Put(u"BmpHandle", handle);
  EXPECT_EQ(Int(Get(u"Width")), 0);
  Put(u"BmpHandle", Variant::Int32(0));
  EXPECT_EQ(Int(Get(u"Width")), 0);
}

TEST_F(DrawingMembers, PalHandleCarriesAPalette) {
  TBitmap source(2, 1, pf4bit);
  std::vector<TRGBQuad> palette(16, RGBQuad(9, 9, 9));
  palette[0] = RGBQuad(200, 0, 0);
  source.SetColorTable(palette);
  Load(source);
  const int32_t handle = Int(Get(u"PalHandle"));
  EXPECT_NE(handle, 0);
  Load(WhiteImage(3, 1, pf4bit));
  Put(u"PalHandle", Variant::Int32(handle));
  EXPECT_EQ(Image().Palette()[0], RGBQuad(200, 0, 0));
  Put(u"PalHandle", Variant::Int32(handle));  // used up: nothing, no error
  Load(WhiteImage(3, 1));
  EXPECT_EQ(Int(Get(u"PalHandle")), 0);  // a true-colour image has no palette
}

TEST_F(DrawingMembers, BitmapBrushFromAFileAndFromAHandle) {
  vltest::TempDir dir;
  TBitmap pattern(2, 1);
  pattern.SetPixelColor(0, 0, RGBColor(255, 0, 0));
  const std::string path = dir.file("brush.bmp");
  pattern.SaveToFile(W(path));
  Load(WhiteImage(6, 2));
  Do(u"SetBitmapBrush", {Variant::String(W(path))});
  Put(u"PenStyle", I(lsClear));
  Do(u"Rectangle", {I(0), I(0), I(6), I(2)});
  EXPECT_EQ(Count(Image(), RGBColor(255, 0, 0)), 6);
  Do(u"ClearBitmapBrush");
  Put(u"BrushStyle", I(fsSolid));
  Put(u"BrushColor", S(u"00FF00"));
  Do(u"Rectangle", {I(0), I(0), I(6), I(2)});
  EXPECT_EQ(Count(Image(), RGBColor(0, 255, 0)), 12);

  EXPECT_EQ(Failure(Call(u"SetBitmapBrush", {Variant::String(W(dir.file("missing.bmp")))})), msg::kBrushNotLoaded);
  EXPECT_EQ(Failure(Call(u"SetBitmapBrushHandle", {I(123456789)})), msg::kBrushNotLoaded);
  const int32_t handle = int32_t(RegisterBitmap(std::make_unique<TBitmap>(pattern)));
  Do(u"SetBitmapBrushHandle", {I(handle)});
  Do(u"Rectangle", {I(0), I(0), I(6), I(2)});
  EXPECT_EQ(Count(Image(), RGBColor(255, 0, 0)), 6);
}

}  // namespace
}  // namespace vl::server::testing
