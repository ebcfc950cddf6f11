// Colour and filter members of Manage.
#include <gtest/gtest.h>

#include "server/messages.h"
#include "tests/imageprocs/scalar_models.h"
#include "tests/server/image_members_fixture.h"

namespace vl::server::testing {
namespace {

using ColourMembers = ImageMembers;

// Every pixel is the same grey; used where only the image's size matters, as in the selection
// test.
TColor Uniform(int, int) { return RGBColor(100, 100, 100); }

// The text is red, green, blue, while the integer holds red in its low byte: 255 reads as FF0000.
TEST_F(ColourMembers, ColourTextConversions) {
  EXPECT_EQ(Text(Do(u"OLEColorToStr", {Variant::UInt32(255)})), u"FF0000");
  // The high byte is dropped, so 0x80000005 shows its low byte 05 as red.
  EXPECT_EQ(Text(Do(u"OLEColorToStr", {Variant::UInt32(0x80000005)})), u"050000");
  // FF8000 gives 0x0080FF = 33023 whether it has a # or $ prefix or none, and the trailing AA of
  // eight digits is ignored. Non-hex or empty text gives 0. Short text is still read: FF8 gives
  // red FF and green 08.
  const std::pair<const char16_t*, int32_t> cases[] = {
      {u"#FF8000", 33023}, {u"$ff8000", 33023}, {u"FF8000", 33023}, {u"FF8000AA", 33023},
      {u"GG0000", 0},      {u"", 0},            {u"FF8", 0x0008FF},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(Int(Do(u"StrToOLEColor", {Variant::String(text)})), value) << U8(text);
}

TEST_F(ColourMembers, HueLightnessAndSaturation) {
  // Takes hue in degrees, and lightness and saturation as fractions, and returns the colour as
  // RRGGBB text.
  auto hls = [&](float h, float l, float s) {
    return Text(Do(u"HLSToRGB", {Variant::Float(h), Variant::Float(l), Variant::Float(s)}));
  };
  EXPECT_EQ(hls(120, 0.5f, 1), u"00FF00");
  // Hue wraps around 360: 480 reads as 120, -120 as 240 and 360 as 0. Lightness 2 gives white, and
  // saturation -3 gives the grey with no saturation.
  EXPECT_EQ(hls(480, 0.5f, 1), u"00FF00");
  EXPECT_EQ(hls(240, 0.5f, 1), u"0000FF");
  EXPECT_EQ(hls(-120, 0.5f, 1), u"0000FF");
  EXPECT_EQ(hls(360, 0.5f, 1), u"FF0000");
  EXPECT_EQ(hls(0, 2, 0), u"FFFFFF");
  EXPECT_EQ(hls(0, 0.5f, -3), u"808080");

  auto value = [&](const char16_t* member, const char16_t* colour) {
    // Starts at -1 so that a failed conversion cannot pass as a real result.
    float v = -1;
    EXPECT_EQ(com::VariantToFloat(Do(member, {Variant::String(colour)}).get(), v), com::S_OK);
    return v;
  };
  // Doubled prefixes such as ## and $# are still read as colours.
  EXPECT_FLOAT_EQ(value(u"RGBToHue", u"##00FF00"), 120);
  EXPECT_FLOAT_EQ(value(u"RGBToHue", u"$#0000FF"), 240);
  EXPECT_FLOAT_EQ(value(u"RGBToLightness", u"FF0000"), 0.5f);
  EXPECT_FLOAT_EQ(value(u"RGBToSaturation", u"FF0000"), 1);
  // The lightness of 808080 is exactly 128/255 and is not rounded to 0.5.
  EXPECT_FLOAT_EQ(value(u"RGBToLightness", u"808080"), 128.0f / 255);
  EXPECT_FLOAT_EQ(value(u"RGBToSaturation", u"808080"), 0);
  // Text that is no colour is black.
  EXPECT_FLOAT_EQ(value(u"RGBToLightness", u"zz"), 0);
}

// Palette transparency and the alpha kind are set first, so the test shows that Put replaces both:
// true gives ttGIF with palette transparency off, and false gives ttNone.
TEST_F(ColourMembers, TransparentSetsTheTransparencyKind) {
  m().bmpMemory.SetPaletteTransparency(true);
  m().bmpMemory.EditAlpha().SetTransparencyType(ttAlpha);
  Put(u"Transparent", Variant::Bool(true));
  EXPECT_EQ(m().bmpMemory.Alpha().TransparencyType(), ttGIF);
  EXPECT_FALSE(m().bmpMemory.PaletteTransparent());
  EXPECT_EQ(Text(Get(u"Transparent")), u"True");
  Put(u"Transparent", Variant::Bool(false));
  EXPECT_EQ(m().bmpMemory.Alpha().TransparencyType(), ttNone);
}

// The value 16 gives depth 24. The value 0 turns an 8-bit image into 24-bit. Asking for the depth
// the image already has leaves it unchanged.
TEST_F(ColourMembers, ColourDepthConvertsTheImage) {
  struct Case {
    TPixelFormat from;
    int32_t value;
    int32_t depth;
    TPixelFormat to;
  } cases[] = {
      {pf24bit, 16, 24, pf24bit}, {pf24bit, 8, 8, pf8bit}, {pf24bit, 4, 4, pf4bit},
      {pf24bit, 1, 1, pf1bit},    {pf8bit, 1, 1, pf1bit},  {pf1bit, 8, 8, pf8bit},
      {pf4bit, 24, 24, pf24bit},  {pf8bit, 0, 24, pf24bit}, {pf4bit, 4, 4, pf4bit},
  };
  for (const Case& c : cases) {
    TBitmap image = Picture(6, 5, Card);
    image.SetPixelFormat(c.from);
    Load(image);
    m().FJpegGrayScale = true;
    Put(u"ColorDepth", Variant::Int32(c.value));
    EXPECT_EQ(Int(Get(u"ColorDepth")), c.depth) << c.value;
    EXPECT_EQ(Image().PixelFormat(), c.to) << c.value;
    EXPECT_FALSE(m().FJpegGrayScale);
    // Colours are compared only when the depth grows, because a reduction may merge colours.
    if (BitsPerPixel(c.to) > BitsPerPixel(c.from)) {
      EXPECT_EQ(vltest::Colours(Image()), vltest::Colours(image));
    }
  }
  // From true colour to two colours by way of sixteen. Two colours whose top four bits differ
  // keep leaves of their own, so the sixteen colours hold both exactly; the two colours then part
  // by brightness around the mean: entry 0 the dark one (brightness 20), entry 1 the light one
  // (210), each the average of its group.
  const TColor dark = RGBColor(10, 20, 30), light = RGBColor(200, 210, 220);
  // In a 6×5 image, 20 pixels have (x + y) % 3 nonzero and are dark; the other 10 are light.
  const TBitmap two = Picture(6, 5, [&](int x, int y) { return (x + y) % 3 ? dark : light; });
  Load(two);
  Put(u"ColorDepth", Variant::Int32(1));
  EXPECT_EQ(Image().PixelFormat(), pf1bit);
  EXPECT_EQ(Image().Palette(), (std::vector<TRGBQuad>{RGBQuad(10, 20, 30), RGBQuad(200, 210, 220)}));
  EXPECT_EQ(vltest::Colours(Image()), vltest::Colours(two));
  // Two colours of one brightness (86) are one dark group: their average, weighted by their
  // counts (20 and 10 pixels), and black for the empty light group.
  const TColor red = RGBColor(200, 30, 30), blue = RGBColor(20, 20, 220);
  Load(Picture(6, 5, [&](int x, int y) { return (x + y) % 3 ? red : blue; }));
  Put(u"ColorDepth", Variant::Int32(1));
  // Red has 20 pixels and blue has 10. Blue channel: (30·20 + 220·10) / 30 = 93.3, giving 93; red
  // channel: (200·20 + 20·10) / 30 = 140.
  EXPECT_EQ(Image().Palette(), (std::vector<TRGBQuad>{RGBQuad(140, 27, 93), RGBQuad(0, 0, 0)}));
}

TEST_F(ColourMembers, GreyAndBlackAndWhite) {
  // Both spellings give the same result: an 8-bit image with FJpegGrayScale set.
  for (const char16_t* member : {u"GrayScale", u"GreyScale"}) {
    Load(Picture(2, 1, [](int x, int) { return x ? RGBColor(31, 20, 10) : RGBColor(255, 255, 255); }));
    Do(member);
    EXPECT_EQ(Int(Get(u"ColorDepth")), 8);
    EXPECT_TRUE(m().FJpegGrayScale);
    EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{clWhite, RGBColor(20, 20, 20)}));
  }
  // Black and white at the threshold 127: a pixel is white when R + G + B > 381.
  for (TPixelFormat pf : {pf24bit, pf1bit}) {
    const std::vector<TColor> colours = {RGBColor(127, 127, 127), RGBColor(128, 127, 127), clBlack, clWhite};
    TBitmap image = Picture(4, 1, [&](int x, int) { return colours[size_t(x)]; });
    // In the 1-bit case the palette holds white at index 0 and black at 1. The colours must come
    // through unchanged, so the conversion keeps colours and does not simply keep indexes.
    if (pf == pf1bit) {
      image = Picture(4, 1, [](int x, int) { return x % 2 ? clBlack : clWhite; }, pf1bit);
      image.SetColorTable(std::vector<TRGBQuad>{RGBQuad(255, 255, 255), RGBQuad(0, 0, 0)});
    }
    const std::vector<TColor> before = vltest::Colours(image);
    Load(image);
    Do(u"ConvertToBW");
    EXPECT_EQ(Int(Get(u"ColorDepth")), 1);
    EXPECT_EQ(Image().PixelFormat(), pf1bit);
    // 127+127+127 = 381 is not above 381, so it turns black; 128+127+127 = 382 turns white.
    const std::vector<TColor> expected =
        pf == pf24bit ? std::vector<TColor>{clBlack, clWhite, clBlack, clWhite} : before;
    EXPECT_EQ(vltest::Colours(Image()), expected);
  }
}

// Brightness 75 takes 100 to 164 and clamps 200 at 255, while 101 leaves the pixel unchanged.
// Contrast 100 takes 64 to 0 and 200 to 255. ColorAdjust with only the first flag set changes only
// red.
TEST_F(ColourMembers, AdjustmentsPassTheirAmount) {
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
    TColor before, after;
  } cases[] = {
      {u"Brightness", {Variant::Int32(75)}, RGBColor(100, 200, 100), RGBColor(164, 255, 164)},
      {u"Brightness", {Variant::Int32(101)}, RGBColor(100, 200, 100), RGBColor(100, 200, 100)},
      {u"Contrast", {Variant::Int32(100)}, RGBColor(64, 200, 0), RGBColor(0, 255, 0)},
      {u"ColorAdjust",
       {Variant::Int32(75), Variant::Bool(true), Variant::Bool(false), Variant::Bool(false)},
       RGBColor(100, 100, 100),
       RGBColor(164, 100, 100)},
      {u"Invert", {}, RGBColor(1, 2, 3), RGBColor(254, 253, 252)},
      {u"HLSAdjust", {Variant::Float(0), Variant::Float(-100), Variant::Float(0)}, RGBColor(1, 2, 3), clBlack},
  };
  for (const Case& c : cases) {
    Load(Picture(2, 2, [&](int, int) { return c.before; }));
    Do(c.member, c.args);
    EXPECT_EQ(Image().PixelColor(1, 1), c.after) << U8(c.member);
  }
}

// Invert flattens the alpha channel only without KeepAlpha. A lower depth and ConvertToBW flatten
// it even with KeepAlpha.
TEST_F(ColourMembers, AnAlphaChannelIsFlattenedFirst) {
  // A white pixel that the channel makes fully transparent, over a blue background.
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
    bool keepAlpha;
    bool flattened;
  } cases[] = {
      {u"Invert", {}, false, true},
      {u"Invert", {}, true, false},
      {u"Brightness", {Variant::Int32(50)}, true, false},
      {u"ColorDepth", {Variant::Int32(8)}, true, true},
      // The depth the image has already: nothing changes, the channel stays.
      {u"ColorDepth", {Variant::Int32(24)}, false, false},
      {u"ColorDepth", {Variant::Int32(32)}, false, false},
      {u"ConvertToBW", {}, true, true},
  };
  for (const Case& c : cases) {
    Load(Picture(2, 1, [](int, int) { return clWhite; }));
    GiveAlpha(0, 0);
    Put(u"BackgroundColor", Variant::String(u"0000FF"));
    Put(u"KeepAlpha", Variant::Bool(c.keepAlpha));
    // ColorDepth is a property, so its value is put instead of called.
    if (std::u16string(c.member) == u"ColorDepth")
      Put(c.member, c.args[0]);
    else
      Do(c.member, c.args);
    EXPECT_EQ(m().bmpMemory.Alpha().TransparencyType(), c.flattened ? ttNone : ttAlpha) << U8(c.member);
  }
  // Invert after the flattening: blue became yellow, white black.
  Load(Picture(2, 1, [](int, int) { return clWhite; }));
  GiveAlpha(0, 0);
  Put(u"KeepAlpha", Variant::Bool(false));
  Do(u"Invert");
  // Pixel 0 was the transparent one: it was flattened to blue, then inverted to yellow. Pixel 1
  // was opaque white and inverts to black.
  EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{RGBColor(255, 255, 0), clBlack}));
}

// Sharpen and Blur use 5. Amounts 0 and -7 become 1, SharpenBy 50 becomes 10, and BlurBy 8 stays
// 8.
TEST_F(ColourMembers, SharpenAndBlurAmounts) {
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
    bool sharpen;
    int amount;
  } cases[] = {
      {u"Sharpen", {}, true, 5},
      {u"SharpenBy", {Variant::Int32(0)}, true, 1},
      {u"SharpenBy", {Variant::Int32(50)}, true, 10},
      {u"Blur", {}, false, 5},
      {u"BlurBy", {Variant::Int32(-7)}, false, 1},
      {u"BlurBy", {Variant::Int32(8)}, false, 8},
  };
  // An 8-bit image turns 24-bit first: the pixels keep their colours.
  for (const Case& c : cases) {
    TBitmap image = Picture(7, 6, Card);
    image.SetPixelFormat(pf8bit);
    Load(image);
    // The expected image is a 24-bit copy of the 8-bit image's colours, filtered over 0,0 to 6,5,
    // which is the whole 7×6 image with inclusive right and bottom edges.
    const TBitmap expected = vltest::ModelFilter(Picture(7, 6, [&](int x, int y) { return image.PixelColor(x, y); }),
                                                 vltest::TableKernel(!c.sharpen, c.amount), 0, 0, 6, 5);
    Do(c.member, c.args);
    EXPECT_EQ(Int(Get(u"ColorDepth")), 24);
    EXPECT_EQ(vltest::Colours(Image()), vltest::Colours(expected)) << U8(c.member) << " " << c.amount;
  }
}

TEST_F(ColourMembers, CombineAndReplace) {
  const TColor near = RGBColor(120, 130, 135);
  const TColor far = RGBColor(100, 128, 128);
  Load(Picture(2, 1, [&](int x, int) { return x ? far : near; }));
  // The near pixel differs from 808080 by 8, 2 and 5, all within the deltas, so it is replaced.
  // The far pixel is off by 28 in red, beyond 10, so it stays.
  Do(u"CombineColors", {Variant::String(u"#808080"), Variant::Int32(10), Variant::Int32(10), Variant::Int32(300)});
  EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{RGBColor(128, 128, 128), far}));
  // Negative deltas count as 0.
  Do(u"CombineColors", {Variant::String(u"646464"), Variant::Int32(-9), Variant::Int32(255), Variant::Int32(255)});
  EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{RGBColor(128, 128, 128), RGBColor(100, 100, 100)}));
  // The error quotes the text rebuilt with its byte pairs reversed and a $00 prefix; 12345G
  // becomes 5G3412.
  EXPECT_EQ(Failure(Call(u"CombineColors", {Variant::String(u"zz"), Variant::Int32(1), Variant::Int32(1),
                                            Variant::Int32(1)})),
            u"'$00zz' is not a valid integer value");
  EXPECT_EQ(Failure(Call(u"CombineColors", {Variant::String(u"#12345G"), Variant::Int32(1), Variant::Int32(1),
                                            Variant::Int32(1)})),
            u"'$005G3412' is not a valid integer value");

  Load(Picture(3, 1, [](int x, int) { return x == 0 ? clBlack : x == 1 ? RGBColor(255, 0, 0) : clWhite; }));
  Do(u"ColorReplace", {Variant::String(u"FF0000"), Variant::String(u"00FF00")});
  // Text that is not a colour reads as black, so the black pixel turns blue.
  Do(u"ColorReplace", {Variant::String(u"not a colour"), Variant::String(u"0000FF")});
  EXPECT_EQ(vltest::Colours(Image()), (std::vector<TColor>{RGBColor(0, 0, 255), RGBColor(0, 255, 0), clWhite}));
}

// Zero width or height is invalid, and any corner below 0 or above the image's 100×80 is outside.
// A corner equal to the size is allowed, and reversed corners are put in order.
TEST_F(ColourMembers, SelectionIsCheckedAndOrdered) {
  Load(Picture(100, 80, Uniform));
  struct Case {
    int32_t x1, y1, x2, y2;
    const char16_t* failure;
  } cases[] = {
      {10, 10, 10, 50, msg::kSelectionInvalid}, {10, 10, 50, 10, msg::kSelectionInvalid},
      {-1, 0, 5, 5, msg::kSelectionOutside},    {0, 0, 101, 5, msg::kSelectionOutside},
      {0, 81, 5, 5, msg::kSelectionOutside},    {50, 60, 10, 20, nullptr},
      {0, 0, 100, 80, nullptr},
  };
  for (const Case& c : cases) {
    // A valid selection is set first, so the failure cases show that a rejected call clears it.
    Do(u"SetSelection", {Variant::Int32(1), Variant::Int32(1), Variant::Int32(2), Variant::Int32(2)});
    const auto r = Call(u"SetSelection", {Variant::Int32(c.x1), Variant::Int32(c.y1), Variant::Int32(c.x2),
                                          Variant::Int32(c.y2)});
    if (c.failure) {
      EXPECT_EQ(Failure(r), c.failure) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
      EXPECT_FALSE(m().HasSelection);
      continue;
    }
    EXPECT_TRUE(m().HasSelection);
    EXPECT_EQ(m().SelectionX1, std::min(c.x1, c.x2));
    EXPECT_EQ(m().SelectionY1, std::min(c.y1, c.y2));
    EXPECT_EQ(m().SelectionX2, std::max(c.x1, c.x2));
    EXPECT_EQ(m().SelectionY2, std::max(c.y1, c.y2));
  }
  Do(u"ClearSelection");
  EXPECT_FALSE(m().HasSelection);
  // With an empty image, the missing image is reported before the coordinates are checked.
  Load(TBitmap());
  EXPECT_EQ(Failure(Call(u"SetSelection", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(0),
                                           Variant::Int32(0)})),
            msg::kNoImageInComponent);
}

TEST_F(ColourMembers, FiltersStayInsideTheSelection) {
  // The selection's right and bottom edges are the last column and row filtered; one that ends
  // at the width and height reaches exactly the image's edge.
  struct Case {
    const char16_t* member;
    std::vector<Variant> args;
  } cases[] = {
      {u"Invert", {}},
      {u"Brightness", {Variant::Int32(0)}},
      {u"HLSAdjust", {Variant::Float(0), Variant::Float(-100), Variant::Float(0)}},
      {u"Sharpen", {}},
  };
  for (const Case& c : cases) {
    // Inside the selection, Sharpen may leave some pixels as they were, so for it only the pixels
    // outside are checked.
    const bool sharpen = std::u16string(c.member) == u"Sharpen";
    Load(Picture(5, 4, [](int x, int y) { return (x + y) % 2 ? RGBColor(100, 150, 200) : clWhite; }));
    std::vector<TColor> before = vltest::Colours(Image());
    Do(u"SetSelection", {Variant::Int32(1), Variant::Int32(1), Variant::Int32(3), Variant::Int32(2)});
    Do(c.member, c.args);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 2;
        // The colours are stored row by row, with width 5, so (x, y) sits at y·5 + x.
        const bool changed = Image().PixelColor(x, y) != before[size_t(y * 5 + x)];
        if (!inside || !sharpen) {
          EXPECT_EQ(changed, inside) << U8(c.member) << " " << x << "," << y;
        }
      }
    before = vltest::Colours(Image());
    Do(u"SetSelection", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(5), Variant::Int32(4)});
    Do(c.member, c.args);
    // The bottom-right pixel (4, 3) changes only when a selection ending at 5,4 reaches the
    // image's edge.
    EXPECT_NE(Image().PixelColor(4, 3), before.back()) << U8(c.member);
  }
}

}  // namespace
}  // namespace vl::server::testing
