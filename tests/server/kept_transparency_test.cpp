// Which pixels are transparent where a GIF's index decides it, as the object holds it: drawing in
// the colour of the transparent entry lays that entry, so it makes a hole; smoothed drawing keeps
// the index as a channel; painting leaves a kept alpha channel as it is; ConvertToBW leaves an
// opaque two-level image.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "imageprocs/transparency/alpha.h"
#include "tests/codecs/gif/gif_testing.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace {

using com::Variant;
using KeptTransparency = vltest::ManageFixture;

// Entry 2 is the transparent one and holds (120, 200, 50), which no other entry holds.
const std::vector<uint32_t> kKeyColours = {0xFF0000, 0x0000FF, 0x78C832, 0x000000};
constexpr uint8_t kKey = 2;

// A GIF of four colours, `pixels` row by row, transparent at entry 2.
std::vector<uint8_t> KeyedGif(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels,
                              const std::vector<uint32_t>& colours = kKeyColours) {
  vltest::GifBytes g;
  g.Screen(width, height, 1, colours, 1);
  g.Control(1, true, kKey).Image(0, 0, width, height, 2, vltest::LiteralData(pixels, 2));
  return g.Trailer().bytes();
}

// 20 x 10 pixels, all transparent but a red one at (19, 9).
std::vector<uint8_t> ClearGif() {
  std::vector<uint8_t> pixels(200, kKey);
  pixels.back() = 0;
  return KeyedGif(20, 10, pixels);
}

// Whether each pixel is transparent as the object holds it: by the index that decides, or by a
// channel beside the pixels.
std::vector<bool> TransparentPixels(TManage& m) {
  const TBitmap& image = *m.bmpMemory;
  std::vector<bool> out;
  const TBitmap* key = KeyChannelOf(m.bmpMemory.Alpha(), image);
  const int index = m.bmpMemory.MarkedIndex();
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      out.push_back(key ? key->ScanLine(y)[x] == 0
                        : index >= 0 && GetPixelIndex(image.ScanLine(y), x, image.PixelFormat()) == index);
  return out;
}

size_t Count(const std::vector<bool>& v) { return size_t(std::count(v.begin(), v.end(), true)); }

TEST_F(KeptTransparency, PaintingInTheTransparentEntrysColourMakesAHole) {
  // The red pixel at (19, 9), painted in the colour of the transparent entry, takes that entry:
  // the colour's own, and the first that holds it (the canvas lays the nearest entry).
  const struct {
    const char* name;
    std::function<void(vltest::ManageFixture&)> paint;
  } cases[] = {
      {"Pixel",
       [](vltest::ManageFixture& t) {
         ASSERT_EQ(vltest::Put(t.object.get(), u"Pixel", Variant::String(u"78C832"),
                               {Variant::Int32(19), Variant::Int32(9)})
                       .hr,
                   com::S_OK);
       }},
      {"Rectangle",
       [](vltest::ManageFixture& t) {
         t.put(u"BrushStyle", Variant::Int32(0));
         ASSERT_EQ(
             t.call(u"Rectangle", {Variant::Int32(15), Variant::Int32(5), Variant::Int32(20), Variant::Int32(10)}).hr,
             com::S_OK);
       }},
      {"FloodFill",
       [](vltest::ManageFixture& t) {
         t.put(u"BrushStyle", Variant::Int32(0));
         ASSERT_EQ(t.call(u"FloodFill", {Variant::Int32(19), Variant::Int32(9)}).hr, com::S_OK);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(ClearGif())}).hr, com::S_OK);
    ASSERT_EQ(m().bmpMemory.MarkedIndex(), kKey);
    ASSERT_EQ(Count(TransparentPixels(m())), 199u);
    put(u"PenColor", Variant::String(u"78C832"));
    put(u"BrushColor", Variant::String(u"78C832"));
    c.paint(*this);
    ASSERT_EQ(m().bmpMemory.MarkedIndex(), kKey);
    EXPECT_EQ(vltest::Text(get(u"PaletteEntry", {Variant::Int32(kKey)}).value), u"78C832");
    EXPECT_EQ(vltest::Text(get(u"Pixel", {Variant::Int32(19), Variant::Int32(9)}).value), u"78C832");
    EXPECT_EQ(Count(TransparentPixels(m())), 200u);
  }
}

TEST_F(KeptTransparency, SmoothedDrawingOnAnIndexedImageKeepsTheIndexAsAChannel) {
  for (const bool text : {false, true}) {
    SCOPED_TRACE(text);
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(ClearGif())}).hr, com::S_OK);
    put(u"BrushStyle", Variant::Int32(0));
    if (text) {
      put(u"BlurText", Variant::Bool(true));
      put(u"TextOpaque", Variant::Bool(true));
      put(u"TextSize", Variant::Int32(8));
      ASSERT_EQ(call(u"Text", {Variant::Int32(6), Variant::Int32(2), Variant::String(u"ab")}).hr, com::S_OK);
    } else {
      put(u"Antialias", Variant::Bool(true));
      ASSERT_EQ(call(u"Rectangle", {Variant::Int32(5), Variant::Int32(2), Variant::Int32(15), Variant::Int32(8)}).hr,
                com::S_OK);
    }
    EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"24");
    ASSERT_NE(KeyChannelOf(m().bmpMemory.Alpha(), *m().bmpMemory), nullptr);
    const std::vector<bool> clear = TransparentPixels(m());
    EXPECT_FALSE(clear[5 * 20 + 9]);  // inside what was painted
    EXPECT_TRUE(clear[0]);
    EXPECT_TRUE(clear[9 * 20 + 18]);
    EXPECT_FALSE(clear[9 * 20 + 19]);  // the red pixel
  }
}

TEST_F(KeptTransparency, PaintingLeavesAKeptAlphaChannelAsItIs) {
  // White pixels under a fully clear channel: the drawing changes the colours under it, and the
  // channel stays clear.
  ASSERT_EQ(call(u"NewImage", {Variant::Int32(30), Variant::Int32(20), Variant::String(u"FFFFFF")}).hr, com::S_OK);
  ASSERT_EQ(call(u"NewAlpha", {Variant::Int32(0)}).hr, com::S_OK);
  put(u"KeepAlpha", Variant::Bool(true));
  put(u"BrushStyle", Variant::Int32(0));
  put(u"PenColor", Variant::String(u"FF0000"));
  put(u"BrushColor", Variant::String(u"FF0000"));
  ASSERT_EQ(call(u"Rectangle", {Variant::Int32(2), Variant::Int32(3), Variant::Int32(8), Variant::Int32(6)}).hr,
            com::S_OK);
  put(u"Antialias", Variant::Bool(true));
  ASSERT_EQ(call(u"Ellipse", {Variant::Int32(14), Variant::Int32(2), Variant::Int32(28), Variant::Int32(18)}).hr,
            com::S_OK);
  ASSERT_EQ(
      vltest::Put(object.get(), u"PixelArray", Variant::Bytes(std::vector<uint8_t>(7, 0), 0), {Variant::Int32(19)}).hr,
      com::S_OK);
  ASSERT_EQ(vltest::Put(object.get(), u"Pixel", Variant::String(u"0000FF"), {Variant::Int32(0), Variant::Int32(0)}).hr,
            com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"True");
  const TBitmap& image = *m().bmpMemory;
  EXPECT_EQ(image.PixelColor(4, 4), RGBColor(255, 0, 0));
  EXPECT_EQ(image.PixelColor(21, 10), RGBColor(255, 0, 0));
  EXPECT_EQ(image.PixelColor(1, 19), RGBColor(0, 0, 0));
  EXPECT_EQ(image.PixelColor(0, 0), RGBColor(0, 0, 255));
  const TAlpha& alpha = m().bmpMemory.Alpha();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(alpha.GetAlphaPixel(x, y), 0) << x << "," << y;
}

TEST_F(KeptTransparency, ConvertToBWLeavesAnOpaqueTwoLevelImage) {
  // Black, white and transparent (78C832, whose R + G + B = 370 is not above 381: black).
  const std::vector<uint8_t> pixels = {2, 2, 0, 1, 0, 2, 1, 1, 2, 0, 0, 2};
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    const std::vector<uint8_t> gif = KeyedGif(6, 2, pixels, {0x000000, 0xFFFFFF, 0x78C832, 0x000000});
    ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(gif)}).hr, com::S_OK);
    if (wide) put(u"ColorDepth", Variant::Int32(24));
    ASSERT_EQ(call(u"ConvertToBW").hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"1");
    EXPECT_EQ(KeyChannelOf(m().bmpMemory.Alpha(), *m().bmpMemory), nullptr);
    EXPECT_EQ(Count(TransparentPixels(m())), 0u);
    const TBitmap& image = *m().bmpMemory;
    for (size_t p = 0; p < pixels.size(); ++p)
      EXPECT_EQ(image.PixelColor(int(p % 6), int(p / 6)), pixels[p] == 1 ? RGBColor(255, 255, 255) : RGBColor(0, 0, 0))
          << p;
  }
}

TEST_F(KeptTransparency, InvertingAOneBitImageMovesTheMarkedIndex) {
  // Black and white with white (entry 1) transparent: inverted, the same pixels are entry 0.
  vltest::GifBytes g;
  g.Screen(4, 1, 0, {0x000000, 0xFFFFFF}, 0);
  g.Control(1, true, 1).Image(0, 0, 4, 1, 2, vltest::LiteralData({1, 0, 0, 1}, 2));
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(g.Trailer().bytes())}).hr, com::S_OK);
  ASSERT_EQ(vltest::Text(get(u"ColorDepth").value), u"1");
  ASSERT_EQ(call(u"Invert").hr, com::S_OK);
  EXPECT_EQ(m().bmpMemory.MarkedIndex(), 0);
  EXPECT_EQ(TransparentPixels(m()), (std::vector<bool>{true, false, false, true}));
  // The setting stays the colour the file named; an edit never changes it.
  EXPECT_EQ(vltest::Text(get(u"TransparentColor").value), u"FFFFFF");
}

TEST_F(KeptTransparency, PaletteMembersKeepTheTransparentPixels) {
  // Black at 0 shown and at 2 transparent: a palette given back by handle takes each pixel to the
  // first entry of its colour, which would join the two.
  const std::vector<uint8_t> pixels = {2, 0, 1, 2};
  const std::vector<bool> expected = {true, false, false, true};
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(KeyedGif(4, 1, pixels, {0x000000, 0x0000FF, 0x000000, 0x000000}))}).hr,
            com::S_OK);
  ASSERT_EQ(TransparentPixels(m()), expected);
  const Variant handle = get(u"PalHandle").value;
  put(u"PalHandle", handle);
  EXPECT_EQ(TransparentPixels(m()), expected);
  // The transparent entry in a colour of the script's: still the transparent one, in that colour,
  // and the transparent colour setting stays what the file named.
  const int index = m().bmpMemory.MarkedIndex();
  ASSERT_GE(index, 0);
  ASSERT_EQ(vltest::Put(object.get(), u"PaletteEntry", Variant::String(u"00FF00"), {Variant::Int32(index)}).hr,
            com::S_OK);
  EXPECT_EQ(m().bmpMemory.MarkedIndex(), index);
  EXPECT_EQ(TransparentPixels(m()), expected);
  EXPECT_EQ(vltest::Text(get(u"TransparentColor").value), u"000000");
}

TEST_F(KeptTransparency, AColourThePaletteLacksNeverTakesTheMarkedEntry) {
  // All but one pixel transparent; painted over, the marked entry 2 holds no pixel, but a colour
  // the palette lacks takes another free entry (1, blue, shown by no pixel) in its own colour, and
  // the transparent colour stays the one the file named.
  ASSERT_EQ(call(u"ReadVariant", {Variant::Bytes(ClearGif())}).hr, com::S_OK);
  put(u"BrushStyle", Variant::Int32(0));
  put(u"PenColor", Variant::String(u"FF0000"));
  put(u"BrushColor", Variant::String(u"FF0000"));
  ASSERT_EQ(call(u"Rectangle", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(20), Variant::Int32(10)}).hr,
            com::S_OK);
  ASSERT_EQ(Count(TransparentPixels(m())), 0u);
  ASSERT_EQ(m().bmpMemory.MarkedIndex(), kKey);
  ASSERT_EQ(vltest::Put(object.get(), u"Pixel", Variant::String(u"123456"), {Variant::Int32(3), Variant::Int32(4)}).hr,
            com::S_OK);
  EXPECT_EQ(vltest::Text(get(u"Pixel", {Variant::Int32(3), Variant::Int32(4)}).value), u"123456");
  EXPECT_EQ(GetPixelIndex(m().bmpMemory->ScanLine(4), 3, m().bmpMemory->PixelFormat()), 1);
  EXPECT_EQ(Count(TransparentPixels(m())), 0u);
  EXPECT_EQ(vltest::Text(get(u"TransparentColor").value), u"78C832");
  // The transparent colour still lays the marked entry.
  ASSERT_EQ(vltest::Put(object.get(), u"Pixel", Variant::String(u"78C832"), {Variant::Int32(5), Variant::Int32(4)}).hr,
            com::S_OK);
  EXPECT_EQ(Count(TransparentPixels(m())), 1u);
}

}  // namespace
}  // namespace vl::server
