// GIF on the roads of Manage: the frame a read takes and what it copies into the object, the
// transparency a write gives, the animation members, and the loader and probe of other members.
#include <gtest/gtest.h>

#include "codecs/gif/gif_image.h"
#include "codecs/png/png_image.h"
#include "codecs/messages.h"
#include "formats/format_messages.h"
#include "imageprocs/transparency/alpha.h"
#include "platform/core/base64.h"
#include "server/image_loader.h"
#include "server/messages.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/codecs/png/png_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using GifRoads = vltest::ManageFixture;

const std::vector<uint32_t> kColours = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0x808080};

// Three frames on a 4 x 3 screen: a white picture, then a red 2 x 1 patch at (1, 1) transparent
// at index 7 with delay 30 and disposal "previous", then a blue pixel at (3, 2).
std::vector<uint8_t> ThreeFrameGif() {
  vltest::GifBytes g;
  g.Screen(4, 3, 2, kColours, 2).Loop(6);
  g.Control(1, false, 0, 10).Image(0, 0, 4, 3, 3, vltest::LiteralData(std::vector<uint8_t>(12, 1), 3));
  g.Control(3, true, 7, 30).Image(1, 1, 2, 1, 3, vltest::LiteralData({2, 7}, 3));
  g.Control(0, false).Image(3, 2, 1, 1, 3, vltest::LiteralData({4}, 3));
  return g.Trailer().bytes();
}

std::vector<TColor> ImageColours(TManage& m) { return vltest::Colours(*m.bmpMemory); }

TEST_F(GifRoads, ReadTakesTheFrameAskedForAsAViewerShowsIt) {
  const TColor w = clWhite, r = RGBColor(255, 0, 0), b = RGBColor(0, 0, 255);
  const struct {
    int number;
    std::vector<TColor> pixels;
    bool transparent;
    int delay, disposal;
  } cases[] = {
      {1, std::vector<TColor>(12, w), false, 10, 1},
      // Frame 2: the patch; its second pixel is transparent and shows the white below it.
      {2, {w, w, w, w, w, r, w, w, w, w, w, w}, true, 30, 3},
      // Frame 3 starts from the picture before frame 2, which restores what it covered.
      {3, {w, w, w, w, w, w, w, w, w, w, w, b}, false, 0, 0},
  };
  for (const auto& c : cases) {
    put(u"ReadImageNumber", Variant::Int32(c.number));
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(ThreeFrameGif())}).hr, com::S_OK) << c.number;
    EXPECT_EQ(vltest::Text(get(u"OriginalImageType").value), u"1");
    EXPECT_EQ(vltest::Text(get(u"Width").value), u"4");
    EXPECT_EQ(vltest::Text(get(u"Height").value), u"3");
    EXPECT_EQ(ImageColours(m()), c.pixels) << c.number;
    EXPECT_EQ(m().bmpMemory.Transparent(), c.transparent) << c.number;
    EXPECT_EQ(vltest::Text(get(u"GIFDelay").value), IntToStr(c.delay)) << c.number;
    EXPECT_EQ(vltest::Text(get(u"GIFDisposeMethod").value), IntToStr(c.disposal)) << c.number;
    EXPECT_EQ(vltest::Text(get(u"GIFLoopCount").value), u"6");
    EXPECT_EQ(vltest::Text(get(u"GIFHideLoopCount").value), u"False");
    EXPECT_EQ(m().FDPI, 0);
    EXPECT_EQ(m().FYDPI, 0);
  }
  // The transparent frame's colour is the one its index names.
  put(u"ReadImageNumber", Variant::Int32(2));
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(ThreeFrameGif())}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"TransparentColor").value), u"808080");
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"4");
}

TEST_F(GifRoads, TooFewFramesLeaveNoImage) {
  put(u"ReadImageNumber", Variant::Int32(4));
  vltest::CallResult r = call(u"ReadVariant", {Variant::Bytes(ThreeFrameGif())});
  EXPECT_EQ(r.description, formatmsg::kNotEnoughFrames);
  EXPECT_EQ(vltest::Text(get(u"OriginalImageType").value), u"1");
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"0");
  // A number below 1 is named as the script gave it.
  const struct {
    int32_t number;
    const char16_t* error;
  } below[] = {{0, u"List index out of bounds (0)"},
               {-3, u"List index out of bounds (-3)"},
               {INT32_MIN, u"List index out of bounds (-2147483648)"}};
  for (const auto& c : below) {
    put(u"ReadImageNumber", Variant::Int32(c.number));
    EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(ThreeFrameGif())}).description, c.error) << c.number;
    EXPECT_EQ(vltest::Text(get(u"Width").value), u"0") << c.number;
  }
  // A GIF the reader refuses: the object stays usable.
  put(u"ReadImageNumber", Variant::Int32(1));
  EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::BytesOf("GIF89a..."))}).description, vl::msg::kGifInvalidFile);
  EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(ThreeFrameGif())}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"4");
}

TEST_F(GifRoads, TransparencyOfAReadOutlivesTheNextRead) {
  put(u"ReadImageNumber", Variant::Int32(2));
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(ThreeFrameGif())}).hr, com::S_OK);
  put(u"ReadImageNumber", Variant::Int32(1));
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Transparent").value), u"True");
  EXPECT_EQ(vltest::Text(get(u"TransparentColor").value), u"808080");
}

TEST_F(GifRoads, ATypeNameOtherThanGifIsRefusedWhenChecked) {
  put(u"IgnoreInputFileType", Variant::Bool(false));
  EXPECT_EQ(call(u"ReadStream", {Variant::String(u".gif"), Variant::Bytes(ThreeFrameGif())}).hr, com::S_OK);
  EXPECT_EQ(call(u"ReadStream", {Variant::String(u"GIF"), Variant::Bytes(ThreeFrameGif())}).description,
            msg::kInvalidFileType);
}

// The GIF a write made, read back.
std::unique_ptr<TvlGIFImage> ReadGifBytes(const std::vector<uint8_t>& bytes) {
  auto gif = std::make_unique<TvlGIFImage>();
  vltest::LoadGif(*gif, bytes);
  return gif;
}

TEST_F(GifRoads, GifDataWritesTheImageWithItsTransparentColour) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(5, 3, pf8bit))}).hr, com::S_OK);
  const std::vector<TColor> pixels = ImageColours(m());
  const TColor chosen = m().bmpMemory->PixelColor(2, 1);
  put(u"Transparent", Variant::Bool(true));
  put(u"TransparentColor", Variant::String(TManage::ColourToString(chosen)));
  std::vector<uint8_t> data = vltest::ArrayBytes(get(u"GifData").value);
  auto gif = ReadGifBytes(data);
  ASSERT_EQ(gif->Count(), 1);
  TGIFFrame& f = gif->GIFImageList().GetImage(0);
  EXPECT_EQ(vltest::Colours(f.Bitmap()), pixels);
  EXPECT_TRUE(f.IsTransparent);
  EXPECT_EQ(gif->GetTransTColour(0), chosen);
  // A colour the palette does not hold: no transparency, and index 255 in the extension.
  put(u"TransparentColor", Variant::String(u"010203"));
  data = vltest::ArrayBytes(get(u"GifData").value);
  gif = ReadGifBytes(data);
  EXPECT_FALSE(gif->GIFImageList().GetImage(0).IsTransparent);
  EXPECT_EQ(gif->GIFImageList().GetImage(0).TransColour, 255);
  // The same bytes by type name, in any case.
  EXPECT_EQ(vltest::Text(get(u"NewFileSize", {Variant::String(u".Gif")}).value), IntToStr(int64_t(data.size())));
}

TEST_F(GifRoads, WriteFileByExtension) {
  vltest::TempDir dir;
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(6, 4))}).hr, com::S_OK);
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(dir.file("out.gif")))}).hr, com::S_OK);
  auto gif = ReadGifBytes(vltest::ReadBytes(dir.file("out.gif")));
  EXPECT_EQ(vltest::Colours(gif->GIFImageList().GetImage(0).Bitmap()), ImageColours(m()));
}

TEST_F(GifRoads, AddToGifCollectsFramesInPlace) {
  auto image = [&](int width) {
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(width, 2))}).hr, com::S_OK);
  };
  for (int w : {1, 2, 3}) {
    image(w);
    ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  }
  image(4);
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(1)}).hr, com::S_OK);
  const TvlGIFImage& gif = *m().FGIFMemory;
  ASSERT_EQ(gif.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gif.GIFImageList().GetImage(i).Bitmap().Width(), i == 0 ? 4 : i);
  EXPECT_EQ(call(u"AddToGIF", {Variant::Int32(6)}).description, msg::kIndexOutOfRange);
  EXPECT_EQ(call(u"AddToGIF", {Variant::Int32(-1)}).description, msg::kIndexOutOfRange);
  EXPECT_EQ(call(u"AddToGIF", {Variant::Int32(5)}).hr, com::S_OK);  // the count + 1 appends
  EXPECT_EQ(gif.Count(), 5);
  // The image itself is not changed by being added.
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"24");
}

TEST_F(GifRoads, FrameSettingsComeFromTheGifMembers) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(5, 3, pf8bit))}).hr, com::S_OK);
  const TColor chosen = m().bmpMemory->PixelColor(1, 2);
  put(u"GIFDelay", Variant::Int32(70000));
  put(u"GIFDisposeMethod", Variant::Int32(2));
  put(u"Transparent", Variant::Bool(true));
  put(u"TransparentColor", Variant::String(TManage::ColourToString(chosen)));
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  put(u"GIFDisposeMethod", Variant::Int32(7));
  put(u"TransparentColor", Variant::String(u"010203"));
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"GIFDisposeMethod").value), u"7");
  const TGIFFrame& a = m().FGIFMemory->GIFImageList().GetImage(0);
  const TGIFFrame& b = m().FGIFMemory->GIFImageList().GetImage(1);
  EXPECT_EQ(a.Delay, 4464);  // 70000 mod 65536
  EXPECT_EQ(a.DisposeMethod, dmRestoreBackground);
  EXPECT_TRUE(a.IsTransparent);
  EXPECT_EQ(m().FGIFMemory->GetTransTColour(0), chosen);
  EXPECT_EQ(b.DisposeMethod, dmNoDispose);
  EXPECT_FALSE(b.IsTransparent);  // its table lacks the colour
  EXPECT_EQ(b.TransColour, 255);
}

TEST_F(GifRoads, TheAnimationTakesThePlaceOfTheImageInGifOutput) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(5, 3))}).hr, com::S_OK);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  put(u"GIFLoopCount", Variant::Int32(0x10003));
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(9, 9))}).hr, com::S_OK);
  auto gif = ReadGifBytes(vltest::ArrayBytes(get(u"GifData").value));
  EXPECT_EQ(gif->Count(), 3);
  EXPECT_EQ(gif->ScreenWidth(), 5);
  EXPECT_EQ(gif->LoopCount, 3);
  put(u"GIFHideLoopCount", Variant::Bool(true));
  vltest::TempDir dir;
  ASSERT_EQ(call(u"WriteFile", {Variant::String(W(dir.file("anim.gif")))}).hr, com::S_OK);
  gif = ReadGifBytes(vltest::ReadBytes(dir.file("anim.gif")));
  EXPECT_EQ(gif->Count(), 3);
  EXPECT_EQ(gif->LoopCount, 0);
  // Other formats still write the image.
  EXPECT_EQ(vltest::DecodeBmpBytes(vltest::ArrayBytes(get(u"BMPData").value)).Width(), 9);
  // Kept after output, gone after ClearGIF.
  EXPECT_NE(m().FGIFMemory, nullptr);
  ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
  gif = ReadGifBytes(vltest::ArrayBytes(get(u"GifData").value));
  EXPECT_EQ(gif->ScreenWidth(), 9);
}

TEST_F(GifRoads, AnEmptyAnimationIsRefusedUntilCleared) {
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);  // no image: an empty animation
  ASSERT_NE(m().FGIFMemory, nullptr);
  EXPECT_EQ(m().FGIFMemory->Count(), 0);
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
  EXPECT_EQ(get(u"GifData").description, vl::msg::kGifNoImages);
  EXPECT_EQ(get(u"NewFileSize", {Variant::String(u"gif")}).description, vl::msg::kGifNoImages);
  ASSERT_EQ(call(u"GIFOptimize").hr, com::S_OK);
  ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
  ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
  ASSERT_EQ(call(u"GIFOptimize").hr, com::S_OK);
  EXPECT_EQ(get(u"GifData").hr, com::S_OK);
}

TEST_F(GifRoads, GifOptimizeShrinksTheCollectedFrames) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(8, 6, pf8bit))}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  m().bmpMemory.Edit().SetPixelColor(3, 2, clBlack);
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  ASSERT_EQ(call(u"GIFOptimize").hr, com::S_OK);
  TGIFFrame& second = m().FGIFMemory->GIFImageList().GetImage(1);
  EXPECT_EQ(second.Bitmap().Width(), 1);
  EXPECT_EQ(second.ImageLeft, 3);
  EXPECT_EQ(second.ImageTop, 2);
  auto gif = ReadGifBytes(vltest::ArrayBytes(get(u"GifData").value));
  EXPECT_EQ(gif->ScreenWidth(), 8);
  EXPECT_EQ(gif->ScreenHeight(), 6);
}

// Which pixels of a bitmap have the index.
std::vector<bool> PixelsOfIndex(const TBitmap& b, int index) {
  std::vector<bool> out;
  for (uint8_t i : vltest::Indices(b)) out.push_back(i == index);
  return out;
}

// The transparent pixels of the only frame of a GIF file (none when it is not transparent).
std::vector<bool> GifTransparentPixels(const std::vector<uint8_t>& bytes) {
  TvlGIFImage gif;
  vltest::LoadGif(gif, bytes);
  EXPECT_EQ(gif.Count(), 1);
  TGIFFrame& f = gif.GIFImageList().GetImage(0);
  return PixelsOfIndex(f.Bitmap(), f.IsTransparent ? f.TransColour : 256);
}

// The transparent pixels of a palette PNG: those of the index its tRNS makes transparent.
std::vector<bool> PngTransparentPixels(const std::vector<uint8_t>& bytes) {
  const auto trns = vltest::ChunksOfType(vltest::PngChunks(bytes), "tRNS");
  EXPECT_EQ(trns.size(), 1u);
  int index = 256;
  for (size_t i = 0; !trns.empty() && i < trns[0].data.size(); ++i) {
    if (trns[0].data[i] == 0 && index == 256) {
      index = int(i);
    } else {
      EXPECT_EQ(trns[0].data[i], 255) << "entry " << i;  // one transparent index, the rest opaque
    }
  }
  TvlPNGImage png;
  TMemoryStream in(bytes);
  png.LoadFromStream(in);
  return PixelsOfIndex(png.Bitmap(), index);
}

TEST_F(GifRoads, TransparencyFollowsTheIndexOnEveryRoad) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    put(u"ReadImageNumber", Variant::Int32(n));
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::BlackTwiceGif())}).hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"Transparent").value), u"True");
    EXPECT_EQ(vltest::Text(get(u"TransparentColor").value), u"000000");
    const std::vector<bool>& expected = vltest::kBlackTwiceTransparent[n - 1];
    const std::vector<uint8_t> png = vltest::ArrayBytes(get(u"PNGData").value);
    EXPECT_EQ(PngTransparentPixels(png), expected);
    EXPECT_EQ(DecodeBase64(U8(vltest::Text(call(u"Base64Out", {Variant::String(u"png")}).value))), png);
    const std::vector<uint8_t> gif = vltest::ArrayBytes(get(u"GifData").value);
    EXPECT_EQ(GifTransparentPixels(gif), expected);
    EXPECT_EQ(DecodeBase64(U8(vltest::Text(call(u"Base64Out", {Variant::String(u"gif")}).value))), gif);
    // A frame of an animation too.
    ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
    EXPECT_EQ(GifTransparentPixels(vltest::ArrayBytes(get(u"GifData").value)), expected);
    ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
  }
}

TEST_F(GifRoads, APngsTransparentIndexIsKeptToo) {
  // A palette PNG made by hand: entries 0 and 2 both black, tRNS makes index 2 transparent.
  const std::vector<uint8_t> file = vltest::SimplePng(
      3, 1, 8, 3, {0, 0, 2, 1},
      {{"PLTE", {0, 0, 0, 0, 0, 255, 0, 0, 0}}, {"tRNS", {255, 255, 0}}});
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(file)}).hr, com::S_OK);
  const std::vector<bool> expected = {false, true, false};
  EXPECT_EQ(PngTransparentPixels(vltest::ArrayBytes(get(u"PNGData").value)), expected);
  EXPECT_EQ(GifTransparentPixels(vltest::ArrayBytes(get(u"GifData").value)), expected);
}

// A 40 x 30 picture of 1,200 colours with a magenta block at (10, 5)-(29, 14).
std::vector<uint8_t> PhotoWithMagentaBlock() {
  TBMPImage image(40, 30, pf24bit);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool block = x >= 10 && x < 30 && y >= 5 && y < 15;
      image.SetPixelColor(x, y, block ? RGBColor(255, 0, 255) : RGBColor(uint8_t(6 * x), uint8_t(8 * y), uint8_t(200 + x % 7)));
    }
  TMemoryStream out;
  image.SaveToStream(out);
  return out.Bytes();
}

TEST_F(GifRoads, ReducingToAPaletteKeepsTheTransparentColourExact) {
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(PhotoWithMagentaBlock())}).hr, com::S_OK);
  put(u"Transparent", Variant::Bool(true));
  put(u"TransparentColor", Variant::String(u"FF00FF"));
  std::vector<bool> block;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) block.push_back(x >= 10 && x < 30 && y >= 5 && y < 15);
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  const std::vector<uint8_t> frame = vltest::ArrayBytes(get(u"GifData").value);
  ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
  for (const std::vector<uint8_t>& bytes : {vltest::ArrayBytes(get(u"GifData").value), frame}) {
    TvlGIFImage gif;
    vltest::LoadGif(gif, bytes);
    TGIFFrame& f = gif.GIFImageList().GetImage(0);
    ASSERT_TRUE(f.IsTransparent);
    EXPECT_EQ(gif.GetTransTColour(0), RGBColor(255, 0, 255));
    EXPECT_EQ(PixelsOfIndex(f.Bitmap(), f.TransColour), block);
  }
  // The image itself is not changed by either.
  EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"24");
  // A colour no pixel has: nothing is transparent.
  put(u"TransparentColor", Variant::String(u"010203"));
  EXPECT_EQ(GifTransparentPixels(vltest::ArrayBytes(get(u"GifData").value)), std::vector<bool>(1200, false));
}

TEST_F(GifRoads, AddToGifShowsWhatGifDataShowsOfAnAlphaChannel) {
  // Alpha 0 over the left half, 255 over the right: both roads show the background colour there
  // (the exports flatten the channel onto it), not the colours under it. Made transparent with
  // the background colour too, the flattened left half is that colour and so transparent; the
  // right half never is.
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent);
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp(6, 2))}).hr, com::S_OK);
    const std::vector<TColor> under = ImageColours(m());
    // Transparent first: setting it drops any alpha channel.
    put(u"Transparent", Variant::Bool(transparent));
    put(u"TransparentColor", Variant::String(u"123456"));
    put(u"BackgroundColor", Variant::String(u"123456"));
    ASSERT_EQ(call(u"NewAlpha", {Variant::Int32(255)}).hr, com::S_OK);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) m().bmpMemory.EditAlpha().SetAlphaPixel(x, y, 0);
    ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"True");  // AddToGIF leaves the image as it is
    TvlGIFImage animation;
    vltest::LoadGif(animation, vltest::ArrayBytes(get(u"GifData").value));
    ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
    TvlGIFImage single;
    vltest::LoadGif(single, vltest::ArrayBytes(get(u"GifData").value));
    for (const TvlGIFImage* gif : {&animation, &single}) {
      TGIFFrame& f = gif->GIFImageList().GetImage(0);
      const std::vector<TColor> shown = vltest::Colours(f.Bitmap());
      for (size_t p = 0; p < shown.size(); ++p) {
        const bool left = p % 6 < 3;
        EXPECT_EQ(shown[p], left ? RGBColor(0x12, 0x34, 0x56) : under[p]) << p;
        EXPECT_EQ(f.IsTransparent && vltest::Indices(f.Bitmap())[p] == f.TransColour, transparent && left) << p;
      }
    }
  }
}

TEST_F(GifRoads, FramesAfterTheFirstTakeItsDepthAndTheGlobalTable) {
  for (const int sizeField : {0, 3, 7}) {
    SCOPED_TRACE(sizeField);
    vltest::GifBytes g;
    g.Screen(3, 1, sizeField, {0xFFFFFF, 0xFF0000, 0x00FF00}, sizeField);
    g.Image(0, 0, 3, 1, 2, vltest::LiteralData({0, 0, 0}, 2)).Image(2, 0, 1, 1, 2, vltest::LiteralData({1}, 2));
    const std::vector<uint8_t> file = g.Trailer().bytes();
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(file)}).hr, com::S_OK);
    const WideString depth = vltest::Text(get(u"ColorDepth").value);
    const std::vector<TRGBQuad> table = m().bmpMemory->Palette();
    EXPECT_EQ(depth, sizeField == 0 ? u"1" : sizeField == 3 ? u"4" : u"8");
    put(u"ReadImageNumber", Variant::Int32(2));
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(file)}).hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), depth);
    EXPECT_EQ(m().bmpMemory->Palette(), table);
    EXPECT_EQ(ImageColours(m()), (std::vector<TColor>{clWhite, clWhite, RGBColor(255, 0, 0)}));
    put(u"ReadImageNumber", Variant::Int32(1));
  }
}

TEST_F(GifRoads, AGifWithoutALoopExtensionIsWrittenBackPlayingOnce) {
  // Frame by frame into an animation and out again: the file's loop setting comes with its
  // frames, while the object's setting reads as a read leaves it.
  for (const bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    for (int n = 1; n <= 3; ++n) {
      put(u"ReadImageNumber", Variant::Int32(n));
      ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::BlackTwiceGif(loop))}).hr, com::S_OK);
      ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
    }
    EXPECT_EQ(vltest::Text(get(u"GIFHideLoopCount").value), u"False");
    EXPECT_EQ(vltest::Text(get(u"GIFLoopCount").value), loop ? u"4" : u"0");
    const std::vector<uint8_t> written = vltest::ArrayBytes(get(u"GifData").value);
    const std::string text = vltest::TextOf(written);
    EXPECT_EQ(text.find("NETSCAPE2.0") != std::string::npos, loop);
    TvlGIFImage back;
    vltest::LoadGif(back, written);
    EXPECT_EQ(back.Count(), 3);
    EXPECT_EQ(back.LoopCount, loop ? 4 : 0);
    ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
  }
}

// Whether a GIF written of the collected animation has the loop extension.
bool WrittenWithLoop(vltest::ManageFixture& t) {
  const std::string text = vltest::TextOf(vltest::ArrayBytes(t.get(u"GifData").value));
  return text.find("NETSCAPE2.0") != std::string::npos;
}

TEST_F(GifRoads, AGifReadIsNotTheNextAnimationsLoopSetting) {
  // After reading a GIF without a loop extension (one image, or frames that play once), an
  // animation of other images loops as any animation does.
  vltest::GifBytes single;
  single.Screen(2, 1, 1, {0x000000, 0xFFFFFF}, 0).Image(0, 0, 2, 1, 2, vltest::LiteralData({0, 1}, 2)).Trailer();
  for (const std::vector<uint8_t>& read : {single.bytes(), vltest::BlackTwiceGif(false)}) {
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(read)}).hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"GIFHideLoopCount").value), u"False");
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(call(u"NewImage", {Variant::Int32(3), Variant::Int32(2), Variant::String(i ? u"FF0000" : u"00FF00")}).hr,
                com::S_OK);
      ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
    }
    EXPECT_TRUE(WrittenWithLoop(*this));
    ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
  }
  // A one-image GIF among the frames says nothing of looping either.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(single.bytes())}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_TRUE(WrittenWithLoop(*this));
  ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
}

TEST_F(GifRoads, FramesOfAGifThatPlaysOnceKeepItUntilTheScriptDecides) {
  const auto collect = [&] {
    for (int n = 1; n <= 3; ++n) {
      put(u"ReadImageNumber", Variant::Int32(n));
      ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::BlackTwiceGif(false))}).hr, com::S_OK);
      ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
    }
  };
  // Edited on the way, the frames are still that animation's.
  collect();
  ASSERT_EQ(call(u"Resize", {Variant::Int32(8), Variant::Int32(4)}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_FALSE(WrittenWithLoop(*this));
  // Written twice, the same.
  EXPECT_FALSE(WrittenWithLoop(*this));
  // The script's own setting, given after the frames, decides.
  put(u"GIFHideLoopCount", Variant::Bool(false));
  EXPECT_TRUE(WrittenWithLoop(*this));
  put(u"GIFHideLoopCount", Variant::Bool(true));
  EXPECT_FALSE(WrittenWithLoop(*this));
  put(u"GIFHideLoopCount", Variant::Bool(false));
  ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
  // A new image ends it: frames drawn after reading loop.
  collect();
  ASSERT_EQ(call(u"ClearGIF").hr, com::S_OK);
  ASSERT_EQ(call(u"NewImage", {Variant::Int32(3), Variant::Int32(2), Variant::String(u"FF0000")}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  EXPECT_TRUE(WrittenWithLoop(*this));
  put(u"ReadImageNumber", Variant::Int32(1));
}

TEST_F(GifRoads, ComposingAScreenTheFramesDoNotHoldIsRefused) {
  // Two 1 x 1 frames 11,499 pixels apart (833 bytes): frame 2 would be a picture of 132 million
  // pixels.
  const std::vector<uint8_t> far = vltest::ReadBytes(vltest::DataPath("gif/malformed/frames-far-apart.gif"));
  put(u"ReadImageNumber", Variant::Int32(2));
  EXPECT_EQ(call(u"ReadVariant", {Variant::Bytes(far)}).description, vl::msg::kGifInvalidFile);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"0");
  // Its first frame reads, and the object reads on.
  put(u"ReadImageNumber", Variant::Int32(1));
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(far)}).hr, com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Width").value), u"1");
}

TEST_F(GifRoads, AnEmptyImageIsNotWrittenAsBmpGifWbmpOrTiff) {
  const struct {
    const char16_t* member;
    const char16_t* type;
    const char16_t* error;
  } cases[] = {
      {u"BMPData", u"bmp", msg::kBmpEmpty},
      {u"GifData", u"gif", msg::kGifEmpty},
      {u"WbmpData", u"wbmp", msg::kWbmpEmpty},
      {u"TIFData", u"tif", msg::kTifEmpty},
      {u"PNGData", u"png", vl::msg::kPngEmpty},
      {u"PCXData", u"pcx", vl::msg::kPcxEmpty},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get(c.member).description, c.error) << U8(c.member);
    EXPECT_EQ(get(u"NewFileSize", {Variant::String(c.type)}).description, c.error) << U8(c.member);
    EXPECT_EQ(call(u"Base64Out", {Variant::String(c.type)}).description, c.error) << U8(c.member);
  }
  // The collected animation and pages are written whatever the image is.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(vltest::SampleBmp())}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToGIF", {Variant::Int32(0)}).hr, com::S_OK);
  ASSERT_EQ(call(u"AddToTIF", {Variant::Int32(0)}).hr, com::S_OK);
  ASSERT_EQ(call(u"NewImage", {Variant::Int32(0), Variant::Int32(0), Variant::String(u"FFFFFF")}).hr, com::S_OK);
  EXPECT_EQ(get(u"GifData").hr, com::S_OK);
  EXPECT_EQ(get(u"TIFData").hr, com::S_OK);
  EXPECT_EQ(get(u"WbmpData").description, msg::kWbmpEmpty);
  EXPECT_EQ(get(u"BMPData").description, msg::kBmpEmpty);
}

TEST(GifLoader, FramesForMergingAndTheSizeProbe) {
  TBitmap bitmap;
  TAlpha alpha;
  TMemoryStream stream(ThreeFrameGif());
  TLoadedImage result = LoadImageFromStream(stream, bitmap, u"GIF", false, 2, alpha);
  EXPECT_EQ(result.ImageType, gfGIF);
  EXPECT_TRUE(result.Transparent);
  EXPECT_EQ(result.TransColour, RGBColor(128, 128, 128));
  EXPECT_EQ(bitmap.PixelColor(1, 1), RGBColor(255, 0, 0));
  EXPECT_EQ(bitmap.Width(), 4);
  // Too few frames: the index error of the loader.
  TMemoryStream again(ThreeFrameGif());
  bool raised = false;
  try {
    LoadImageFromStream(again, bitmap, u"gif", false, 4, alpha);
  } catch (const EIndexError& e) {
    raised = true;
    EXPECT_EQ(e.Message(), formatmsg::kNotEnoughFrames);
  }
  EXPECT_TRUE(raised);
  TMemoryStream probe(ThreeFrameGif());
  TImageDimensions dims{1, 1, 1, 1};
  EXPECT_TRUE(GetImageDimensions(probe, 1, dims));
  EXPECT_EQ(dims.Width, 4);
  EXPECT_EQ(dims.Height, 3);
  EXPECT_EQ(dims.XDPI, 0);
  EXPECT_EQ(dims.YDPI, 0);
}

}  // namespace
}  // namespace vl::server
