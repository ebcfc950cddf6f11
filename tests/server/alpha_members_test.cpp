// The alpha and palette-transparency members of Manage: reading and setting the channel, building
// it from a value, a mask file, a handle or the script's palette transparency, and saving it.
#include <gtest/gtest.h>

#include <memory>

#include "imageprocs/bmpimage.h"
#include "imageprocs/messages.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/handles.h"
#include "server/messages.h"
#include "tests/server/image_members_fixture.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/testing.h"

namespace vl::server::testing {
namespace {

using AlphaMembers = ImageMembers;

TColor AlphaGrey(int, int) { return RGBColor(100, 100, 100); }

// An 8-bit image with a palette of its own: index i is (i, 2i, 3i) for i < 64, pixel x of row y
// holds index x + 4y.
TBitmap IndexedCard() {
  std::vector<TRGBQuad> palette(256, RGBQuad(0, 0, 0));
  for (int i = 0; i < 64; ++i) palette[size_t(i)] = RGBQuad(uint8_t(i), uint8_t(2 * i), uint8_t(3 * i));
  TBitmap b(4, 2, pf8bit);
  b.SetColorTable(palette);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) b.ScanLine(y)[x] = uint8_t(x + 4 * y);
  return b;
}

Variant Xy(int x) { return Variant::Int32(x); }

TEST_F(AlphaMembers, NewAlphaMakesAChannelOfTheLowByte) {
  struct Case {
    TPixelFormat format;
    int32_t value;
    int32_t expected;
  } cases[] = {{pf8bit, 128, 128}, {pf24bit, -1, 255}, {pf24bit, 300, 44}, {pf1bit, 0, 0}, {pf4bit, 256, 0}};
  for (const Case& c : cases) {
    TBitmap image = Picture(3, 2, Card);
    image.SetPixelFormat(c.format);
    Load(image);
    Do(u"NewAlpha", {Variant::Int32(c.value)});
    EXPECT_EQ(Text(Get(u"ColorDepth")), u"24") << c.value;
    EXPECT_EQ(Image().PixelFormat(), pf24bit);
    EXPECT_EQ(Text(Get(u"HasAlpha")), u"True");
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(x), Xy(y)})), c.expected) << c.value;
  }
  // No image is needed: the channel is then empty.
  Load(TBitmap());
  Do(u"NewAlpha", {Variant::Int32(7)});
  EXPECT_EQ(m().bmpMemory.Alpha().Width(), 0);
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"True");
}

TEST_F(AlphaMembers, AlphaPixelClampsAndChecks) {
  Load(Picture(3, 2, Card));
  EXPECT_EQ(Failure(vltest::Get(object.get(), u"AlphaPixel", {Xy(0), Xy(0)})), msg::kNoAlphaChannel);
  EXPECT_EQ(Failure(vltest::Put(object.get(), u"AlphaPixel", Variant::Int32(5), {Xy(0), Xy(0)})), msg::kNoAlphaChannel);
  Do(u"NewAlpha", {Variant::Int32(9)});
  const std::pair<int32_t, int32_t> cases[] = {{-5, 0}, {300, 255}, {0, 0}, {255, 255}, {77, 77}};
  for (const auto& [value, stored] : cases) {
    Put(u"AlphaPixel", Variant::Int32(value), {Xy(2), Xy(1)});
    EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(2), Xy(1)})), stored) << value;
  }
  EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(1), Xy(1)})), 9);
  const std::pair<int, int> outside[] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}};
  for (const auto& [x, y] : outside) {
    EXPECT_EQ(Failure(vltest::Get(object.get(), u"AlphaPixel", {Xy(x), Xy(y)})), vl::msg::kPixelCoordinateOutOfRange);
    EXPECT_EQ(Failure(vltest::Put(object.get(), u"AlphaPixel", Variant::Int32(1), {Xy(x), Xy(y)})),
              vl::msg::kPixelCoordinateOutOfRange);
  }
}

TEST_F(AlphaMembers, ExtraAlphaValueIsClamped) {
  const std::pair<int32_t, const char16_t*> cases[] = {{999, u"255"}, {-7, u"0"}, {200, u"200"}};
  for (const auto& [value, text] : cases) {
    Put(u"ExtraAlphaValue", Variant::Int32(value));
    EXPECT_EQ(Text(Get(u"ExtraAlphaValue")), text);
  }
}

TEST_F(AlphaMembers, TransparentPaletteSwitchesTheKind) {
  Load(Picture(3, 2, Card));
  Do(u"NewAlpha", {Variant::Int32(60)});
  m().bmpMemory.TakeReadColour(true, m().bmpMemory.TransparentColour());
  Put(u"TransparentPalette", Variant::Bool(false));
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");
  EXPECT_EQ(Failure(vltest::Get(object.get(), u"AlphaPixel", {Xy(0), Xy(0)})), msg::kNoAlphaChannel);
  // The channel's bytes are still there; they no longer count.
  EXPECT_EQ(m().bmpMemory.Alpha().GetAlphaPixel(1, 1), 60);
  EXPECT_TRUE(m().bmpMemory.Transparent());

  Put(u"TransparentPalette", Variant::Bool(true));
  EXPECT_EQ(Text(Get(u"TransparentPalette")), u"True");
  EXPECT_EQ(Text(Get(u"Transparent")), u"False");
  // Palette alpha applies to a palette: at 24 bits no output has any, and HasAlpha says so.
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");
  Put(u"ColorDepth", Variant::Int32(8));
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"True");
  EXPECT_EQ(Text(Get(u"TransparentPalette")), u"True");
}

TEST_F(AlphaMembers, ClearAndCombine) {
  // Alpha 51 is a = 0.2: 200 over a black background gives 40; alpha 0 gives the background.
  Load(Picture(3, 1, [](int, int) { return RGBColor(200, 200, 200); }));
  Do(u"NewAlpha", {Variant::Int32(255)});
  Put(u"AlphaPixel", Variant::Int32(51), {Xy(0), Xy(0)});
  Put(u"AlphaPixel", Variant::Int32(0), {Xy(1), Xy(0)});
  Put(u"BackgroundColor", Variant::String(u"000000"));
  Do(u"CombineAlphaWithBG");
  EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{RGBColor(40, 40, 40), clBlack, RGBColor(200, 200, 200)}));
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");

  // Palette transparency is simply dropped by both.
  for (const char16_t* member : {u"CombineAlphaWithBG", u"ClearAlpha"}) {
    Load(Picture(3, 1, AlphaGrey));
    Put(u"TransparentPalette", Variant::Bool(true));
    Do(member);
    EXPECT_EQ(Text(Get(u"HasAlpha")), u"False") << U8(member);
    EXPECT_EQ(vltest::Colours(Image()), std::vector<TColor>(3, RGBColor(100, 100, 100)));
  }
  // ClearAlpha leaves the pixels under a channel as they are.
  Load(Picture(3, 1, AlphaGrey));
  Do(u"NewAlpha", {Variant::Int32(0)});
  Do(u"ClearAlpha");
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");
  EXPECT_EQ(vltest::Colours(Image()), std::vector<TColor>(3, RGBColor(100, 100, 100)));
}

TEST_F(AlphaMembers, KeepAlphaDecidesWhetherAFilterFlattensFirst) {
  for (bool keep : {true, false}) {
    Load(Picture(2, 1, AlphaGrey));
    Do(u"NewAlpha", {Variant::Int32(0)});
    Put(u"BackgroundColor", Variant::String(u"FFFFFF"));
    Put(u"KeepAlpha", Variant::Bool(keep));
    Do(u"Invert");
    EXPECT_EQ(Text(Get(u"HasAlpha")), keep ? u"True" : u"False");
    // Kept, the grey under the channel is inverted; flattened, the white background is.
    EXPECT_EQ(Image().PixelColor(0, 0), keep ? RGBColor(155, 155, 155) : clBlack) << keep;
  }
}

TEST_F(AlphaMembers, PaletteToAlpha) {
  // TransparentPalette: each index takes its entry of TransparentArray.
  Load(IndexedCard());
  Put(u"TransparentPalette", Variant::Bool(true));
  Put(u"TransparentArray", Variant::Int32(0), {Variant::Int32(1)});
  Put(u"TransparentArray", Variant::Int32(128), {Variant::Int32(6)});
  Do(u"PaletteToAlpha");
  EXPECT_EQ(Text(Get(u"ColorDepth")), u"24");
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"True");
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const int index = x + 4 * y;
      EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(x), Xy(y)})), index == 1 ? 0 : index == 6 ? 128 : 255) << index;
      EXPECT_EQ(Image().PixelColor(x, y), RGBColor(uint8_t(index), uint8_t(2 * index), uint8_t(3 * index)));
    }

  // Transparent: exactly the pixels of the transparent colour (index 5 here) become transparent.
  Load(IndexedCard());
  m().bmpMemory.EditAlpha().Reset();
  Put(u"TransparentPalette", Variant::Bool(false));
  Put(u"Transparent", Variant::Bool(true));
  Put(u"TransparentColor", Variant::String(u"050A0F"));
  Do(u"PaletteToAlpha");
  EXPECT_EQ(Text(Get(u"ColorDepth")), u"24");
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"True");
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(x), Xy(y)})), x + 4 * y == 5 ? 0 : 255) << x << "," << y;

  // The same on a 24-bit image, or with neither setting, changes nothing.
  for (bool transparent : {true, false}) {
    Load(Picture(3, 1, [](int, int) { return RGBColor(5, 10, 15); }));
    m().bmpMemory.EditAlpha().Reset();
    Put(u"Transparent", Variant::Bool(transparent));
    Do(u"PaletteToAlpha");
    EXPECT_EQ(Text(Get(u"ColorDepth")), u"24");
    EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");
  }
  Load(IndexedCard());
  Put(u"Transparent", Variant::Bool(false));
  Do(u"PaletteToAlpha");
  EXPECT_EQ(Text(Get(u"ColorDepth")), u"8");
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");
}

// The bytes of the 8-bit BMP a member wrote, read back by the BMP reader.
TBMPImage ReadMask(const std::string& path) {
  TBMPImage mask;
  mask.LoadFromFile(Utf8ToWide(path));
  return mask;
}

TEST_F(AlphaMembers, SaveAlphaAsBMPWritesTheChannelAsGreys) {
  vltest::TempDir dir;
  const std::string path = dir.file("mask.bmp");
  const Variant name = Variant::String(Utf8ToWide(path));
  EXPECT_EQ(Failure(Call(u"SaveAlphaAsBMP", {name})), msg::kNoImageInComponent);
  Load(Picture(3, 2, Card));
  EXPECT_EQ(Failure(Call(u"SaveAlphaAsBMP", {name})), msg::kNoAlphaChannelToSave);
  Do(u"NewAlpha", {Variant::Int32(200)});
  Put(u"AlphaPixel", Variant::Int32(7), {Xy(2), Xy(1)});
  vltest::WriteBytes(path, {1, 2, 3});  // an existing file is replaced
  Do(u"SaveAlphaAsBMP", {name});
  const TBMPImage mask = ReadMask(path);
  EXPECT_EQ(mask.PixelFormat(), pf8bit);
  ASSERT_EQ(mask.Width(), 3);
  ASSERT_EQ(mask.Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const uint8_t a = x == 2 && y == 1 ? 7 : 200;
      EXPECT_EQ(mask.ScanLine(y)[x], a);
      EXPECT_EQ(mask.PixelColor(x, y), RGBColor(a, a, a));
    }
}

TEST_F(AlphaMembers, SaveAlphaAsBMPBuildsTheChannelOfPaletteTransparency) {
  vltest::TempDir dir;
  const std::string path = dir.file("palette-mask.bmp");
  Load(IndexedCard());
  Put(u"TransparentPalette", Variant::Bool(true));
  Put(u"TransparentArray", Variant::Int32(30), {Variant::Int32(2)});
  Do(u"SaveAlphaAsBMP", {Variant::String(Utf8ToWide(path))});
  const TBMPImage mask = ReadMask(path);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(mask.ScanLine(y)[x], x + 4 * y == 2 ? 30 : 255);
  // The object keeps its image and its kind of transparency.
  EXPECT_EQ(Image().PixelFormat(), pf8bit);
  EXPECT_TRUE(m().bmpMemory.PaletteTransparent());
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"True");

  // A channel that is not there is never written as an empty file.
  const std::string none = dir.file("none.bmp");
  Load(Picture(3, 2, Card));
  m().bmpMemory.EditAlpha().Reset();
  m().bmpMemory.EditAlpha().SetTransparencyType(ttAlpha);
  EXPECT_EQ(Failure(Call(u"SaveAlphaAsBMP", {Variant::String(Utf8ToWide(none))})), msg::kNoAlphaChannelToSave);
  EXPECT_FALSE(std::filesystem::exists(none));
}

// A 3 x 2 24-bit BMP file whose pixel (x, y) is (10x, 20y, 30 + x).
std::string WriteMaskFile(const vltest::TempDir& dir, const std::string& name, int width = 3, int height = 2) {
  TBMPImage image;
  static_cast<TBitmap&>(image) =
      Picture(width, height, [](int x, int y) { return RGBColor(uint8_t(10 * x), uint8_t(20 * y), uint8_t(30 + x)); });
  const std::string path = dir.file(name);
  image.SaveToFile(Utf8ToWide(path));
  return path;
}

TEST_F(AlphaMembers, LoadAlphaAsBMPTakesTheMeanOfTheChannels) {
  vltest::TempDir dir;
  const std::string path = WriteMaskFile(dir, "mask.bmp");
  const Variant name = Variant::String(u" " + Utf8ToWide(path) + u"  ");
  EXPECT_EQ(Failure(Call(u"LoadAlphaAsBMP", {name})), msg::kNoImageInComponent);

  TBitmap image = Picture(3, 2, Card);
  image.SetPixelFormat(pf8bit);
  Load(image);
  Do(u"LoadAlphaAsBMP", {name});
  EXPECT_EQ(Text(Get(u"ColorDepth")), u"24");
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"True");
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(x), Xy(y)})), (10 * x + 20 * y + 30 + x) / 3) << x << "," << y;
  // On a 24-bit image the other fields of the transparency stay.
  Load(Picture(3, 2, Card));
  m().bmpMemory.EditAlpha().SetArraySize(16);
  Do(u"LoadAlphaAsBMP", {name});
  EXPECT_EQ(m().bmpMemory.Alpha().ArraySize(), 16);
  EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(2), Xy(1)})), (20 + 20 + 32) / 3);
}

// A channel built on a palette image replaces the palette transparency: both members clear the
// transparency before they widen the image to 24 bits. On an image that has 24 bits already the
// palette transparency stays on (it applies again once the image has a palette).
TEST_F(AlphaMembers, AChannelOnAPaletteImageEndsThePaletteTransparency) {
  vltest::TempDir dir;
  const Variant mask = Variant::String(Utf8ToWide(WriteMaskFile(dir, "mask.bmp")));
  const struct {
    const char16_t* member;
    Variant argument;
    TPixelFormat format;
    const char16_t* after;
  } cases[] = {
      {u"NewAlpha", Variant::Int32(200), pf8bit, u"False"},
      {u"NewAlpha", Variant::Int32(200), pf4bit, u"False"},
      {u"LoadAlphaAsBMP", mask, pf8bit, u"False"},
      {u"NewAlpha", Variant::Int32(200), pf24bit, u"True"},
      {u"LoadAlphaAsBMP", mask, pf24bit, u"True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.member) + " at " + std::to_string(BitsPerPixel(c.format)) + " bits");
    TBitmap image = Picture(3, 2, Card);
    image.SetPixelFormat(c.format);
    Load(image);
    Put(u"TransparentArray", Variant::Int32(0), {Xy(1)});
    Put(u"TransparentPalette", Variant::Bool(true));
    Do(c.member, {c.argument});
    EXPECT_EQ(Text(Get(u"TransparentPalette")), c.after);
    EXPECT_EQ(Text(Get(u"HasAlpha")), u"True");
    EXPECT_EQ(Text(Get(u"ColorDepth")), u"24");
  }
}

TEST_F(AlphaMembers, LoadAlphaAsBMPFailuresChangeNothing) {
  vltest::TempDir dir;
  const std::string small = WriteMaskFile(dir, "small.bmp", 2, 2);
  vltest::WriteBytes(dir.file("not-a-bmp.bmp"), vltest::BytesOf("GIF89a, not a bitmap"));
  Load(Picture(3, 2, Card));
  Do(u"NewAlpha", {Variant::Int32(90)});
  const std::pair<std::string, std::u16string> cases[] = {
      {small, msg::kAlphaMaskSize},
      {dir.file("missing.bmp"), u"File not found: missing.bmp"},
      {dir.path().string(), u"File not found: " + Utf8ToWide(dir.path().filename().string())},
  };
  for (const auto& [path, message] : cases) {
    EXPECT_EQ(Failure(Call(u"LoadAlphaAsBMP", {Variant::String(Utf8ToWide(path))})), message) << path;
    EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(1), Xy(1)})), 90);
  }
  EXPECT_FALSE(Failure(Call(u"LoadAlphaAsBMP", {Variant::String(Utf8ToWide(dir.file("not-a-bmp.bmp")))})).empty());
  EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(1), Xy(1)})), 90);
}

TEST_F(AlphaMembers, AlphaHDCHandsOutACopyAndTakesOneOver) {
  using Handle = std::conditional_t<sizeof(void*) == 8, int64_t, int32_t>;
  EXPECT_EQ(Failure(vltest::Get(object.get(), u"AlphaHDC")), msg::kNoImageInComponent);
  EXPECT_EQ(Failure(vltest::Put(object.get(), u"AlphaHDC", Variant::Int32(1))), msg::kNoImageInComponent);
  Load(Picture(3, 2, Card));
  EXPECT_EQ(Failure(vltest::Get(object.get(), u"AlphaHDC")), msg::kNoAlphaChannel);

  Do(u"NewAlpha", {Variant::Int32(33)});
  const Variant got = Get(u"AlphaHDC");
  EXPECT_EQ(got.type(), sizeof(Handle) == 8 ? com::VT_I8 : com::VT_I4);
  int64_t handle = 0;
  ASSERT_EQ(com::VariantToInt64(got.get(), handle), com::S_OK);
  std::unique_ptr<TBitmap> copy = TakeBitmap(handle);
  ASSERT_EQ(copy->Width(), 3);
  EXPECT_EQ(copy->PixelFormat(), pf8bit);
  EXPECT_EQ(copy->ScanLine(1)[2], 33);
  // The copy is the caller's: changing it leaves the object's channel.
  copy->ScanLine(0)[0] = 1;
  EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(0), Xy(0)})), 33);

  // The put takes a bitmap over as the new channel, turned into greys.
  const size_t before = HandleCount();
  THandle given = RegisterBitmap(std::make_unique<TBitmap>(
      Picture(3, 2, [](int x, int y) { return RGBColor(uint8_t(30 * x), uint8_t(60 * y), 0); })));
  Put(u"AlphaHDC", Variant::Int32(int32_t(given)));
  EXPECT_EQ(HandleCount(), before);
  EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(2), Xy(1)})), (60 + 60) / 3);
  EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(1), Xy(0)})), 30 / 3);

  // A bitmap of another size is refused, and still taken over; an id that holds none fails.
  given = RegisterBitmap(std::make_unique<TBitmap>(Picture(2, 2, Card)));
  EXPECT_EQ(Failure(vltest::Put(object.get(), u"AlphaHDC", Variant::Int32(int32_t(given)))), msg::kAlphaMaskSize);
  EXPECT_EQ(HandleCount(), before);
  EXPECT_EQ(Failure(vltest::Put(object.get(), u"AlphaHDC", Variant::Int32(int32_t(given)))), vl::msg::kInvalidHandle);
  EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(2), Xy(1)})), 40);
}

TEST_F(AlphaMembers, AlphaTextOpensTheChannelWhereGlyphsFall) {
  REQUIRE_FONTS();
  EXPECT_EQ(Failure(Call(u"AlphaText", {Xy(1), Xy(1), Variant::String(u"Hi")})), msg::kNoAlphaChannel);
  const TColor grey = RGBColor(100, 100, 100);
  for (int32_t start : {0, 255}) {
    Load(Picture(40, 20, AlphaGrey));
    Do(u"NewAlpha", {Variant::Int32(start)});
    Put(u"TextColor", Variant::String(u"FF0000"));
    Put(u"TextSize", Variant::Int32(14));
    Do(u"AlphaText", {Xy(2), Xy(2), Variant::String(u"Hi")});
    EXPECT_EQ(Text(Get(u"ColorDepth")), u"24");
    EXPECT_EQ(Text(Get(u"HasAlpha")), u"True");
    int opened = 0, partly = 0, changed = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) {
        const int32_t a = m().bmpMemory.Alpha().GetAlphaPixel(x, y);
        const TColor c = Image().PixelColor(x, y);
        if (c != grey) ++changed;
        if (start == 255) {
          // Over opaque pixels the channel stays opaque.
          EXPECT_EQ(a, 255) << x << "," << y;
        } else if (a == 0) {
          // Where no glyph falls, nothing changes.
          EXPECT_EQ(c, grey) << x << "," << y;
        } else {
          // Over transparent pixels a glyph shows in the pure font colour, the channel takes its
          // coverage.
          EXPECT_EQ(c, RGBColor(255, 0, 0)) << x << "," << y;
          ++opened;
          if (a < 255) ++partly;
        }
      }
    EXPECT_GT(changed, 20) << start;
    if (start == 0) {
      EXPECT_EQ(opened, changed);
      EXPECT_GT(partly, 0);
    }
  }
}

TEST_F(AlphaMembers, AlphaTextWithNothingToDrawLeavesTheImageAndLargeTextIsDrawn) {
  REQUIRE_FONTS();
  // An empty text.
  Load(Picture(6, 4, Card));
  Do(u"NewAlpha", {Variant::Int32(0)});
  Do(u"AlphaText", {Xy(0), Xy(0), Variant::String(u"")});
  EXPECT_EQ(vltest::Colours(Image()), vltest::Colours(Picture(6, 4, Card)));
  EXPECT_EQ(Int(Get(u"AlphaPixel", {Xy(3), Xy(2)})), 0);

  // A channel of another size.
  m().bmpMemory.EditAlpha().AlphaChannel() = GreyChannel(5, 4, 0);
  Do(u"AlphaText", {Xy(0), Xy(0), Variant::String(u"W")});
  EXPECT_EQ(vltest::Colours(Image()), vltest::Colours(Picture(6, 4, Card)));

  // Text of any size the image holds is drawn (smoothing works a band of rows at a time): its
  // glyphs open the fully transparent channel and show in the text colour.
  Load(TBitmap(2100, 2100, pf8bit));
  m().bmpMemory.EditAlpha().AlphaChannel() = GreyChannel(2100, 2100, 0);
  m().bmpMemory.EditAlpha().SetTransparencyType(ttAlpha);
  Put(u"TextColor", Variant::String(u"123456"));
  Put(u"TextSize", Variant::Int32(2000));
  Do(u"AlphaText", {Xy(0), Xy(0), Variant::String(u"WW")});
  int opened = 0;
  for (int y = 0; y < 2100; y += 4)
    for (int x = 0; x < 2100; x += 4)
      if (m().bmpMemory.Alpha().GetAlphaPixel(x, y) == 255) {
        ++opened;
        if (opened == 1) {
          EXPECT_EQ(Image().PixelColor(x, y), RGBColor(0x12, 0x34, 0x56)) << x << "," << y;
        }
      }
  EXPECT_GT(opened, 10000);  // a quarter of a million pixels or more
}

}  // namespace
}  // namespace vl::server::testing
