// The merge members of Manage: placement, transparency percentage, the routine chosen by the
// destination's depth and the transparency each image brings, the alpha the result keeps, the
// handle forms, and second images that fail to load.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "imageprocs/bmpimage.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/handles.h"
#include "server/messages.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/codecs/png/png_testing.h"
#include "tests/server/image_members_fixture.h"
#include "tests/support/testing.h"

namespace vl::server::testing {
namespace {

using MergeMembers = ImageMembers;

constexpr TColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
TColor Black(int, int) { return clBlack; }
TColor Orange(int, int) { return RGBColor(200, 100, 0); }

// A bitmap as the bytes of a BMP file.
std::vector<uint8_t> MergeBmpFile(const TBitmap& bitmap) {
  TBMPImage image;
  static_cast<TBitmap&>(image) = bitmap;
  TMemoryStream out;
  image.SaveToStream(out);
  return out.Bytes();
}
Variant MergeBmpBytes(const TBitmap& bitmap) { return Variant::Bytes(MergeBmpFile(bitmap)); }

// An RGBA PNG of one row: each pixel (200, 100, 0) with its alpha.
Variant OrangeRgbaPng(const std::vector<uint8_t>& alphas) {
  std::vector<uint8_t> row = {0};
  for (uint8_t a : alphas) row.insert(row.end(), {200, 100, 0, a});
  return Variant::Bytes(vltest::SimplePng(uint32_t(alphas.size()), 1, 8, 6, row));
}

// An RGBA PNG of one black row with the given alphas.
Variant BlackRgbaPng(const std::vector<uint8_t>& alphas) {
  std::vector<uint8_t> row = {0};
  for (uint8_t a : alphas) row.insert(row.end(), {0, 0, 0, a});
  return Variant::Bytes(vltest::SimplePng(uint32_t(alphas.size()), 1, 8, 6, row));
}

// Handles travel as integers as wide as the library's; ours stay below 2^31.
Variant HandleArg(THandle handle) { return Variant::Int32(int32_t(handle)); }

TEST_F(MergeMembers, PlacementTilingAndPercentage) {
  // A 2 x 2 orange patch onto black; with 25 % transparency each channel is
  // trunc(0.25 x 0 + 0.75 x source + 0.5): 200 -> 150, 100 -> 75.
  const TColor blended = RGBColor(150, 75, 0);
  struct Case {
    int32_t x, y;
    bool tile;
    double percent;
    std::set<std::pair<int, int>> covered;
    TColor colour;
  } cases[] = {
      {1, 1, false, 25, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, blended},
      {-1, 3, false, 25, {{0, 3}}, blended},
      {6, 0, false, 25, {}, blended},
      {0, 0, false, -20, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, RGBColor(200, 100, 0)},
      {0, 0, false, 150, {}, blended},  // acts as 100: the destination unchanged
  };
  for (const Case& c : cases) {
    Load(Picture(6, 4, Black));
    Put(u"Tile", Variant::Bool(c.tile));
    Put(u"TransPercent", Variant::Double(c.percent));
    Do(u"MergeBackBin", {MergeBmpBytes(Picture(2, 2, Orange)), Variant::String(u" bmp "), Variant::Int32(c.x),
                         Variant::Int32(c.y)});
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(Image().PixelColor(x, y), c.covered.count({x, y}) ? c.colour : clBlack)
            << c.x << "," << c.y << " " << c.percent << " at " << x << "," << y;
  }
  // 150 reads back as stored.
  EXPECT_EQ(Text(Get(u"TransPercent")), u"150");
}

TEST_F(MergeMembers, TileIgnoresXAndYAndCoversTheWholeImage) {
  // A 2 x 1 source of two colours repeated from the top-left corner, whatever x and y say.
  const TColor left = RGBColor(10, 20, 30), right = RGBColor(40, 50, 60);
  Put(u"Tile", Variant::Bool(true));
  EXPECT_EQ(Text(Get(u"Tile")), u"True");
  Load(Picture(5, 3, Black));
  Do(u"MergeBackBin", {MergeBmpBytes(Picture(2, 1, [&](int x, int) { return x ? right : left; })),
                       Variant::String(u"BMP"), Variant::Int32(3), Variant::Int32(-7)});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Image().PixelColor(x, y), x % 2 ? right : left) << x << "," << y;
  Put(u"Tile", Variant::Bool(false));
  EXPECT_EQ(Text(Get(u"Tile")), u"False");
  EXPECT_EQ(m().FTile, wmSingle);
}

TEST_F(MergeMembers, AnEightBitImageStaysEightBitWithItsPalette) {
  // Palette: black, two dark reds and red; every other entry black. 50 % of red over black is
  // trunc(127.5 + 0.5) = 128, nearest to the entry 140 (12 away) rather than 100 (28 away).
  std::vector<TRGBQuad> palette(256, RGBQuad(0, 0, 0));
  palette[1] = RGBQuad(100, 0, 0);
  palette[2] = RGBQuad(140, 0, 0);
  palette[3] = RGBQuad(255, 0, 0);
  TBitmap image(3, 2, pf8bit);
  image.SetColorTable(palette);
  for (int y = 0; y < 2; ++y) std::fill_n(image.ScanLine(y), 3, uint8_t(0));
  Load(image);
  Put(u"TransPercent", Variant::Double(50));
  Do(u"MergeBackBin", {MergeBmpBytes(Picture(1, 1, [](int, int) { return kRed; })), Variant::String(u"bmp"),
                       Variant::Int32(2), Variant::Int32(1)});
  EXPECT_EQ(Image().PixelFormat(), pf8bit);
  EXPECT_EQ(Text(Get(u"ColorDepth")), u"8");
  EXPECT_EQ(Image().Palette(), palette);
  EXPECT_EQ(Image().ScanLine(1)[2], 2);
  EXPECT_EQ(Image().PixelColor(0, 0), clBlack);
}

TEST_F(MergeMembers, AGifTransparentColourIsLeftOutWhateverTransparentSays) {
  // A 2 x 1 GIF: green, red; the file's transparent index 0 (green) or none.
  auto gif = [](bool transparent) {
    vltest::GifBytes g;
    g.Screen(2, 1, 1, {0x00FF00, 0xFF0000}).Control(0, transparent, 0).Image(0, 0, 2, 1, 2,
                                                                              vltest::LiteralData({0, 1}, 2));
    return Variant::Bytes(g.Trailer().bytes());
  };
  struct Case {
    bool fileTransparent;
    bool objectTransparent;
    std::vector<TColor> expected;
  } cases[] = {
      // The file's colour wins over the object's (red), even with Transparent False.
      {true, false, {clWhite, kRed}},
      {true, true, {clWhite, kRed}},
      // A GIF without one falls back on Transparent and TransparentColor.
      {false, true, {kGreen, clWhite}},
      {false, false, {kGreen, kRed}},
  };
  for (const Case& c : cases) {
    Load(Picture(2, 1, [](int, int) { return clWhite; }));
    m().bmpMemory.TakeReadColour(c.objectTransparent, m().bmpMemory.TransparentColour());
    Put(u"TransparentColor", Variant::String(u"FF0000"));
    Do(u"MergeBackBin", {gif(c.fileTransparent), Variant::String(u"gif"), Variant::Int32(0), Variant::Int32(0)});
    EXPECT_EQ(vltest::Colours(Image()), c.expected) << c.fileTransparent << c.objectTransparent;
  }
}

TEST_F(MergeMembers, ALogoWithAlphaBlendsInAndThePhotoGainsNoAlpha) {
  // Alpha 128 gives w = 128 / 255 = 0.50196: 200 -> 100.39 -> 100, 100 -> 50.2 -> 50.
  Load(Picture(3, 1, Black));
  Do(u"MergeBackBin", {OrangeRgbaPng({255, 128, 0}), Variant::String(u"png"), Variant::Int32(0), Variant::Int32(0)});
  EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{RGBColor(200, 100, 0), RGBColor(100, 50, 0), clBlack}));
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");

  // The photo's own channel is flattened first unless KeepAlpha is set.
  Load(Picture(3, 1, Black));
  GiveAlpha(2, 0);
  Put(u"BackgroundColor", Variant::String(u"0000FF"));
  Do(u"MergeBackBin", {OrangeRgbaPng({255, 128, 0}), Variant::String(u"png"), Variant::Int32(0), Variant::Int32(0)});
  EXPECT_EQ(Image().PixelColor(2, 0), kBlue);
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");
}

TEST_F(MergeMembers, WithKeepAlphaBothChannelsTakePart) {
  // Destination alpha 0 under source alpha 255: the source colour, alpha 255. Destination alpha
  // 255 under 128: blended as without a channel, alpha unchanged. Source alpha 0: unchanged.
  Load(Picture(3, 1, Black));
  GiveAlpha(0, 0);
  Put(u"KeepAlpha", Variant::Bool(true));
  Do(u"MergeBackBin", {OrangeRgbaPng({255, 128, 0}), Variant::String(u"png"), Variant::Int32(0), Variant::Int32(0)});
  EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{RGBColor(200, 100, 0), RGBColor(100, 50, 0), clBlack}));
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"True");
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Int(Get(u"AlphaPixel", {Variant::Int32(x), Variant::Int32(0)})), 255) << x;
}

TEST_F(MergeMembers, APaletteLogoWithTransparencyBlendsByIndex) {
  // Indices 0 (red, opaque) and 1 (green, alpha 128) from the tRNS table.
  const std::vector<uint8_t> plte = {255, 0, 0, 0, 255, 0};
  Load(Picture(2, 1, Black));
  // Palette transparency waits at 24 bits: the image merges as one without alpha.
  Put(u"TransparentPalette", Variant::Bool(true));
  Do(u"MergeBackBin",
     {Variant::Bytes(vltest::SimplePng(2, 1, 8, 3, {0, 0, 1}, {{"PLTE", plte}, {"tRNS", {255, 128}}})),
      Variant::String(u"png"), Variant::Int32(0), Variant::Int32(0)});
  // 255 x 128 / 255 = 128.
  EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{kRed, RGBColor(0, 128, 0)}));
  EXPECT_EQ(m().bmpMemory.Alpha().TransparencyType(), ttNone);
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");
}

TEST_F(MergeMembers, FrontMembersPutTheImageOntoTheBackground) {
  // The current image, orange with alpha 0 and 128, onto a 4 x 3 black background at (1, 1).
  auto prepare = [&] {
    Load(Picture(2, 1, Orange));
    m().bmpMemory.EditAlpha().AlphaChannel() = GreyChannel(2, 1, 128);
    m().bmpMemory.EditAlpha().SetAlphaPixel(0, 0, 0);
    m().bmpMemory.EditAlpha().SetTransparencyType(ttAlpha);
    m().FCompressionType = 4;
    m().FWasCMYK = true;
    m().FProgressiveJpeg = true;
  };
  auto check = [&](const char* what) {
    EXPECT_EQ(Image().Width(), 4) << what;
    EXPECT_EQ(Image().Height(), 3) << what;
    EXPECT_EQ(Text(Get(u"ColorDepth")), u"24") << what;
    EXPECT_EQ(Text(Get(u"HasAlpha")), u"False") << what;
    EXPECT_EQ(Text(Get(u"CompressionType")), u"0") << what;
    EXPECT_FALSE(m().FWasCMYK) << what;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Image().PixelColor(x, y), x == 2 && y == 1 ? RGBColor(100, 50, 0) : clBlack) << what << x << y;
  };
  prepare();
  Do(u"MergeFrontBin", {MergeBmpBytes(Picture(4, 3, Black)), Variant::String(u"bmp"), Variant::Int32(1),
                        Variant::Int32(1)});
  check("bin");
  EXPECT_TRUE(m().FProgressiveJpeg);

  vltest::TempDir dir;
  const std::string path = dir.file("back.bmp");
  vltest::WriteBytes(path, MergeBmpFile(Picture(4, 3, Black)));
  prepare();
  Do(u"MergeFront", {Variant::String(u"  " + Utf8ToWide(path) + u" "), Variant::Int32(1), Variant::Int32(1)});
  check("file");
  EXPECT_TRUE(m().FProgressiveJpeg);

  prepare();
  const size_t before = HandleCount();
  const THandle handle = RegisterBitmap(std::make_unique<TBitmap>(Picture(4, 3, Black)));
  Do(u"MergeFrontHDC", {HandleArg(handle), Variant::Int32(1), Variant::Int32(1)});
  check("handle");
  EXPECT_FALSE(m().FProgressiveJpeg);
  EXPECT_EQ(HandleCount(), before);
}

TEST_F(MergeMembers, FrontKeepsBothChannelsOnlyWithKeepAlpha) {
  // Background: a black PNG row with alpha 0 and 255 (no background colour: flattened onto
  // white). Current image: orange with alpha 0 and 128.
  for (bool keep : {false, true}) {
    Load(Picture(2, 1, Orange));
    m().bmpMemory.EditAlpha().AlphaChannel() = GreyChannel(2, 1, 128);
    m().bmpMemory.EditAlpha().SetAlphaPixel(0, 0, 0);
    m().bmpMemory.EditAlpha().SetTransparencyType(ttAlpha);
    Put(u"KeepAlpha", Variant::Bool(keep));
    Do(u"MergeFrontBin", {BlackRgbaPng({0, 255}), Variant::String(u"png"), Variant::Int32(0), Variant::Int32(0)});
    EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{keep ? clBlack : clWhite, RGBColor(100, 50, 0)})) << keep;
    EXPECT_EQ(Text(Get(u"HasAlpha")), keep ? u"True" : u"False");
    if (keep) {
      EXPECT_EQ(Int(Get(u"AlphaPixel", {Variant::Int32(0), Variant::Int32(0)})), 0);
      EXPECT_EQ(Int(Get(u"AlphaPixel", {Variant::Int32(1), Variant::Int32(0)})), 255);
    }
  }
}

TEST_F(MergeMembers, FrontOntoAnIndexedBackgroundKeepsItsDepth) {
  TBitmap back = Picture(3, 1, Black);
  back.SetPixelFormat(pf8bit);
  Load(Picture(1, 1, [](int, int) { return kRed; }));
  Do(u"MergeFrontBin", {MergeBmpBytes(back), Variant::String(u"bmp"), Variant::Int32(1), Variant::Int32(0)});
  EXPECT_EQ(Image().PixelFormat(), pf8bit);
  EXPECT_EQ(Text(Get(u"ColorDepth")), u"8");
  EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{clBlack, kRed, clBlack}));
}

TEST_F(MergeMembers, MergeBackHDCTakesTheBitmapOverAndFlattensAlways) {
  Load(Picture(2, 1, [](int, int) { return clWhite; }));
  GiveAlpha(1, 0);
  Put(u"KeepAlpha", Variant::Bool(true));
  Put(u"BackgroundColor", Variant::String(u"0000FF"));
  const size_t before = HandleCount();
  const THandle handle = RegisterBitmap(std::make_unique<TBitmap>(Picture(1, 1, Orange)));
  Do(u"MergeBackHDC", {HandleArg(handle), Variant::Int32(0), Variant::Int32(0)});
  EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{RGBColor(200, 100, 0), kBlue}));
  EXPECT_EQ(Text(Get(u"HasAlpha")), u"False");
  // The caller's handle is gone.
  EXPECT_EQ(HandleCount(), before);
  EXPECT_EQ(Failure(Call(u"MergeBackHDC", {HandleArg(handle), Variant::Int32(0), Variant::Int32(0)})),
            vl::msg::kInvalidHandle);
}

TEST_F(MergeMembers, ASecondImageThatFailsLeavesTheImageAndItsAlpha) {
  const char16_t* members[] = {u"MergeBack", u"MergeFront"};
  for (const char16_t* member : members) {
    Load(Picture(2, 1, [](int, int) { return clWhite; }));
    GiveAlpha(1, 0);
    EXPECT_EQ(Failure(Call(member, {Variant::String(u"/no/such/logo.png"), Variant::Int32(0), Variant::Int32(0)})),
              u"File not found: logo.png");
    EXPECT_EQ(Text(Get(u"HasAlpha")), u"True") << U8(member);
    EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{clWhite, clWhite}));
  }
  const char16_t* binMembers[] = {u"MergeBackBin", u"MergeFrontBin"};
  for (const char16_t* member : binMembers) {
    Load(Picture(2, 1, [](int, int) { return clWhite; }));
    GiveAlpha(1, 0);
    EXPECT_EQ(Failure(Call(member, {Variant::Bytes(std::vector<uint8_t>{}), Variant::String(u"png"),
                                    Variant::Int32(0), Variant::Int32(0)})),
              msg::kEmptyInput);
    m().FIgnoreInputFileType = false;
    EXPECT_EQ(Failure(Call(member, {MergeBmpBytes(Picture(1, 1, Orange)), Variant::String(u"png"),
                                    Variant::Int32(0), Variant::Int32(0)})),
              msg::kInvalidFileType);
    EXPECT_EQ(Text(Get(u"HasAlpha")), u"True") << U8(member);
    EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{clWhite, clWhite}));
  }
  const char16_t* handleMembers[] = {u"MergeBackHDC", u"MergeFrontHDC"};
  for (const char16_t* member : handleMembers) {
    EXPECT_EQ(Failure(Call(member, {Variant::Int32(0x7FFFFFF0), Variant::Int32(0), Variant::Int32(0)})),
              vl::msg::kInvalidHandle);
    EXPECT_EQ(Text(Get(u"HasAlpha")), u"True") << U8(member);
    EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{clWhite, clWhite}));
  }
}

}  // namespace
}  // namespace vl::server::testing
