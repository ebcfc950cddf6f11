// The transparency rules a script meets, each checked by what ImageMagick and Pillow read of the
// files the object writes, on two small pictures Pillow makes in the test: an RGBA PNG of 60 x 40
// whose left half is clear (1,200 pixels) and whose right half is opaque orange, and a GIF of
// 60 x 40 whose left half is its transparent colour 00FF00 (1,200 pixels) and whose right half is
// red above and blue below.
// - With KeepAlpha an alpha channel survives drawing, text and filters, which work on the colours
//   under it; without it drawing flattens the channel onto BackgroundColor first.
// - Writing back what a pixel or a row already holds changes nothing, its transparency included.
// - Drawing in the image's transparent colour lays that colour, so the pixels become transparent.
// - ConvertToBW gives an opaque black and white image; GIF output of an alpha channel is
//   flattened onto BackgroundColor.
// - MergeBack keeps the current image's transparency outside the placed image; MergeFront shows
//   the ground under the transparent pixels; AlphaText shows its glyphs and changes nothing else.
// - A 4-bit palette gives the brush one of its free entries; GrayScale stores the grey of every
//   pixel, the transparent ones included.
// - Only the transparent colour itself lands on the transparent entry: a colour near it, drawn
//   or merged, takes another entry at 1, 4 and 8 bits.
// - A GIF of a photo made transparent by a mask flattened onto the transparent colour is
//   transparent where the mask was clear, every time it is written.
// - Palette alpha flattened by drawing is gone from the PNG written after it.
// - A file's XMP thumbnail stays through writes of what is there and goes with a change of the
//   palette alpha, as exiftool reads the files written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/transparency_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace transparency_rules {

using com::Variant;
using namespace vltest::transparency;

// Every test makes its pictures with Pillow and reads the files written with ImageMagick.
struct InteropTransparencyRules : vltest::transparency::InteropFixture {};

// The alpha bytes of an RGBA read.
std::string AlphaBytes(const std::string& rgba) {
  std::string out;
  for (size_t p = 3; p < rgba.size(); p += 4) out.push_back(rgba[p]);
  return out;
}

constexpr Pixel kOrange{255, 165, 0, 255}, kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

Variant I(int v) { return Variant::Int32(v); }
Variant S(const char16_t* text) { return Variant::String(text); }

// ---- KeepAlpha --------------------------------------------------------------------------------

TEST_F(InteropTransparencyRules, AKeptAlphaChannelSurvivesDrawingTextAndFilters) {
  Pictures p;
  const std::string source = Rgba(p.png);
  ASSERT_EQ(Clear(AlphaBytes(source)), 1200u);
  // Every paint lies in the clear left half (x below 30) except the filters, which touch all.
  const struct {
    const char* name;
    std::function<void(vltest::ManageFixture&)> paint;
    bool leavesRightHalf;
  } paints[] = {
      {"Rectangle", [](auto& t) { Do(t, u"Rectangle", {I(5), I(10), I(25), I(30)}); }, true},
      {"Rectangle smoothed",
       [](auto& t) {
         t.put(u"Antialias", Variant::Bool(true));
         Do(t, u"Rectangle", {I(5), I(10), I(25), I(30)});
       },
       true},
      {"Ellipse smoothed",
       [](auto& t) {
         t.put(u"Antialias", Variant::Bool(true));
         Do(t, u"Ellipse", {I(2), I(2), I(27), I(37)});
       },
       true},
      {"Line smoothed",
       [](auto& t) {
         t.put(u"Antialias", Variant::Bool(true));
         t.put(u"PenThickness", I(3));
         Do(t, u"Line", {I(3), I(3), I(26), I(35)});
       },
       true},
      {"Text", [](auto& t) { Do(t, u"Text", {I(2), I(8), S(u"Ab")}); }, true},
      {"Text half transparent",
       [](auto& t) {
         t.put(u"TextTransPercent", I(50));
         Do(t, u"Text", {I(2), I(8), S(u"Ab")});
       },
       true},
      {"Text smoothed",
       [](auto& t) {
         t.put(u"Antialias", Variant::Bool(true));
         t.put(u"BlurText", Variant::Bool(true));
         Do(t, u"Text", {I(2), I(8), S(u"Ab")});
       },
       true},
      {"FloodFill", [](auto& t) { Do(t, u"FloodFill", {I(5), I(5)}); }, true},
      {"Pixel", [](auto& t) { PutPixel(t, 4, 4, u"0000FF"); }, true},
      {"Brightness", [](auto& t) { Do(t, u"Brightness", {I(80)}); }, false},
      {"Invert", [](auto& t) { Do(t, u"Invert"); }, false},
  };
  for (const auto& paint : paints) {
    SCOPED_TRACE(paint.name);
    Read(*this, p.png);
    put(u"KeepAlpha", Variant::Bool(true));
    put(u"BrushStyle", I(0));
    put(u"PenColor", S(u"0000FF"));
    put(u"BrushColor", S(u"0000FF"));
    put(u"TextColor", S(u"0000FF"));
    put(u"TextSize", I(16));
    paint.paint(*this);
    EXPECT_EQ(Value(*this, u"HasAlpha"), "True");
    const std::string out = p.dir.file("kept.png");
    Write(*this, out);
    const std::string drawn = Rgba(out);
    // All 1,200 clear pixels stay clear, the opaque ones opaque.
    EXPECT_EQ(AlphaDifference(AlphaBytes(drawn), AlphaBytes(source)), "");
    if (paint.leavesRightHalf) {
      EXPECT_EQ(Mismatches(drawn, [](int x, int, Pixel q) { return x < 30 || q == kOrange; }), "");
    }
  }
  // The drawing happened, on the colours under the channel: the rectangle's inside is blue there.
  Read(*this, p.png);
  put(u"KeepAlpha", Variant::Bool(true));
  put(u"BrushStyle", I(0));
  put(u"BrushColor", S(u"0000FF"));
  Do(*this, u"Rectangle", {I(5), I(10), I(25), I(30)});
  Write(*this, p.dir.file("kept.png"));
  const std::string colours = Magick(p.dir.file("kept.png"), "-alpha off");
  EXPECT_EQ(colours.substr((size_t(20) * kW + 15) * 3, 3), std::string("\0\0\xFF", 3));
}

TEST_F(InteropTransparencyRules, WithoutKeepAlphaDrawingFlattensOntoTheBackgroundFirst) {
  Pictures p;
  const struct {
    const char* name;
    std::function<void(vltest::ManageFixture&)> paint;
  } paints[] = {
      {"Rectangle", [](auto& t) { Do(t, u"Rectangle", {I(5), I(10), I(25), I(30)}); }},
      {"Text", [](auto& t) { Do(t, u"Text", {I(2), I(8), S(u"Ab")}); }},
      {"Pixel read", [](auto& t) { Value(t, u"Pixel", {I(0), I(0)}); }},
      {"PixelArray read", [](auto& t) { ASSERT_EQ(t.get(u"PixelArray", {I(0)}).hr, com::S_OK); }},
  };
  for (const auto& paint : paints) {
    SCOPED_TRACE(paint.name);
    Read(*this, p.png);
    put(u"BackgroundColor", S(u"3366CC"));
    put(u"BrushStyle", I(0));
    put(u"BrushColor", S(u"0000FF"));
    put(u"TextColor", S(u"0000FF"));
    paint.paint(*this);
    EXPECT_EQ(Value(*this, u"HasAlpha"), "False");
    const std::string out = p.dir.file("flat.png");
    Write(*this, out);
    const std::string flat = Rgba(out);
    EXPECT_EQ(Clear(AlphaBytes(flat)), 0u);
    // The corner no paint reaches shows the background; the right half stays orange.
    EXPECT_EQ(At(flat, 29, 0), (Pixel{0x33, 0x66, 0xCC, 255}));
    EXPECT_EQ(At(flat, 0, 39), (Pixel{0x33, 0x66, 0xCC, 255}));
    EXPECT_EQ(Mismatches(flat, [](int x, int, Pixel q) { return x < 30 || q == kOrange; }), "");
  }
}

// ---- Writing back what is there ---------------------------------------------------------------

// Every row read with PixelArray and written back as it was.
void RowsWrittenBack(vltest::ManageFixture& t) {
  for (int row = 0; row < kH; ++row) {
    const auto r = t.get(u"PixelArray", {I(row)});
    ASSERT_EQ(r.hr, com::S_OK);
    const std::vector<uint8_t> bytes = vltest::ArrayBytes(r.value);
    ASSERT_EQ(vltest::Put(t.object.get(), u"PixelArray", Variant::Bytes(bytes), {I(row)}).hr, com::S_OK);
  }
}
// Every pixel read with Pixel and written back as it was.
void PixelsWrittenBack(vltest::ManageFixture& t) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const auto r = t.get(u"Pixel", {I(x), I(y)});
      ASSERT_EQ(r.hr, com::S_OK);
      PutPixel(t, x, y, vltest::Text(r.value));
    }
}

TEST_F(InteropTransparencyRules, WritingBackWhatAPixelOrARowHoldsChangesNothing) {
  Pictures p;
  auto keep = [](vltest::ManageFixture& t) { t.put(u"KeepAlpha", Variant::Bool(true)); };
  auto wide = [](vltest::ManageFixture& t) { t.put(u"ColorDepth", I(24)); };
  auto none = [](vltest::ManageFixture&) {};
  const struct {
    const char* name;
    const std::string& source;
    std::function<void(vltest::ManageFixture&)> before, write;
  } cases[] = {
      {"PNG rows, KeepAlpha", p.png, keep, RowsWrittenBack},
      {"PNG pixels, KeepAlpha", p.png, keep, PixelsWrittenBack},
      {"GIF rows", p.gif, none, RowsWrittenBack},
      {"GIF pixels", p.gif, none, PixelsWrittenBack},
      {"GIF rows at 24 bits", p.gif, wide, RowsWrittenBack},
      {"GIF pixels at 24 bits", p.gif, wide, PixelsWrittenBack},
      {"repeated GIF rows at 24 bits", p.repeated, wide, RowsWrittenBack},
      {"repeated GIF pixels at 24 bits", p.repeated, wide, PixelsWrittenBack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Rgba(c.source);
    ASSERT_EQ(Clear(AlphaBytes(source)), 1200u);
    Read(*this, c.source);
    c.before(*this);
    c.write(*this);
    std::vector<std::string> outputs = {p.dir.file("back.png")};
    if (c.source != p.png) outputs.push_back(p.dir.file("back.gif"));
    for (const std::string& out : outputs) {
      Write(*this, out);
      const std::string back = Rgba(out);
      EXPECT_EQ(AlphaDifference(AlphaBytes(back), AlphaBytes(source)), "") << out;
      // The pixels shown keep their colours.
      EXPECT_EQ(Mismatches(back, [&](int x, int y, Pixel q) { return q.a == 0 || q == At(source, x, y); }), "")
          << out;
    }
  }
}

// ---- The transparent colour -------------------------------------------------------------------

TEST_F(InteropTransparencyRules, DrawingInTheTransparentColourMakesThePixelsTransparent) {
  Pictures p;
  // The red area (x from 30, y below 20, 600 pixels) painted in 00FF00, or one pixel of it.
  const struct {
    const char* name;
    std::function<void(vltest::ManageFixture&)> paint;
    size_t clear;
  } paints[] = {
      {"FloodFill", [](auto& t) { Do(t, u"FloodFill", {I(40), I(5)}); }, 1800},
      {"Rectangle", [](auto& t) { Do(t, u"Rectangle", {I(30), I(0), I(60), I(20)}); }, 1800},
      {"Pixel", [](auto& t) { PutPixel(t, 40, 5, u"00FF00"); }, 1201},
  };
  // On the GIF's palette, where its transparent index is a colour like the others, and at 24 bits,
  // where a channel marks the pixels of that index: its colour still makes holes.
  for (const bool deep : {false, true})
  for (const auto& paint : paints) {
    SCOPED_TRACE(std::string(paint.name) + (deep ? " at 24 bits" : ""));
    Read(*this, p.gif);
    if (deep) put(u"ColorDepth", I(24));
    put(u"BrushStyle", I(0));
    put(u"PenColor", S(u"00FF00"));
    put(u"BrushColor", S(u"00FF00"));
    paint.paint(*this);
    EXPECT_EQ(Value(*this, u"Pixel", {I(40), I(5)}), "00FF00");
    for (const char* name : {"hole.png", "hole.gif"}) {
      const std::string out = p.dir.file(name);
      Write(*this, out);
      const std::string hole = Rgba(out);
      EXPECT_EQ(Clear(AlphaBytes(hole)), paint.clear) << name;
      EXPECT_EQ(At(hole, 40, 5).a, 0) << name;
      // The blue below is untouched.
      EXPECT_EQ(At(hole, 45, 30), kBlue) << name;
    }
  }
}

// ---- ConvertToBW ------------------------------------------------------------------------------

TEST_F(InteropTransparencyRules, ConvertToBWGivesAnOpaqueBlackAndWhiteImage) {
  Pictures p;
  // A pixel turns white when R + G + B is above 381: 00FF00, red and blue are black, orange
  // (255, 165, 0) is white, and so is nothing of the GIF; the PNG's clear half flattened onto
  // 404040 is black.
  const struct {
    const char* name;
    const std::string& source;
    std::function<Pixel(int x)> expected;
  } cases[] = {
      {"GIF", p.gif, [](int) { return Pixel{0, 0, 0, 255}; }},
      {"PNG", p.png, [](int x) { return x < 30 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255}; }},
  };
  for (const auto& c : cases) {
    for (const char* name : {"bw.png", "bw.gif", "bw.bmp", "bw.tif"}) {
      SCOPED_TRACE(std::string(c.name) + " written as " + name);
      Read(*this, c.source);
      put(u"BackgroundColor", S(u"404040"));
      Do(*this, u"ConvertToBW");
      EXPECT_EQ(Value(*this, u"ColorDepth"), "1");
      EXPECT_EQ(Value(*this, u"HasAlpha"), "False");
      const std::string out = p.dir.file(name);
      Write(*this, out);
      EXPECT_EQ(Mismatches(Rgba(out), [&](int x, int, Pixel q) { return q == c.expected(x); }), "");
      // Pillow: one bit a pixel or two colours at most, and no transparency of any kind.
      const auto r = vltest::Run(std::string(kPython) +
                                 " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                 "print(im.mode, len(im.convert('RGBA').getcolors(4) or range(9)), "
                                 "'transparency' in im.info)\" " +
                                 vltest::Quote(out));
      ASSERT_EQ(r.status, 0) << r.output;
      EXPECT_NE(r.output.find(" False"), std::string::npos) << r.output;
      const int colours = std::atoi(r.output.substr(r.output.find(' ') + 1).c_str());
      EXPECT_GE(colours, 1) << r.output;
      EXPECT_LE(colours, 2) << r.output;
    }
  }
}

// ---- GIF output of an alpha channel -----------------------------------------------------------

TEST_F(InteropTransparencyRules, GifOutputFlattensAnAlphaChannelOntoTheBackground) {
  Pictures p;
  const Pixel background{0x33, 0x66, 0xCC, 255};
  Read(*this, p.png);
  put(u"BackgroundColor", S(u"3366CC"));
  const std::string gif = p.dir.file("flat.gif");
  Write(*this, gif);
  EXPECT_EQ(Mismatches(Rgba(gif), [&](int x, int, Pixel q) { return q == (x < 30 ? background : kOrange); }), "");
  // For good: a later PNG is opaque too.
  EXPECT_EQ(Value(*this, u"HasAlpha"), "False");
  Write(*this, p.dir.file("after.png"));
  EXPECT_EQ(Clear(AlphaOf(p.dir.file("after.png"))), 0u);
}

// The GIF whose transparent colour 00FF00 is also shown, by 300 pixels of another entry.
std::string RepeatedSource(const Pictures& p) {
  std::string source = Rgba(p.repeated);
  EXPECT_EQ(Clear(AlphaBytes(source)), 1200u);
  EXPECT_EQ(At(source, 35, 30), (Pixel{0, 255, 0, 255}));
  return source;
}

TEST_F(InteropTransparencyRules, PaletteToAlphaOfARepeatedTransparentColourMovesNoPixel) {
  Pictures p;
  const std::string source = RepeatedSource(p);
  // PNG: the channel is the file's: no pixel that showed 00FF00 turns transparent.
  Read(*this, p.repeated);
  Do(*this, u"PaletteToAlpha");
  EXPECT_EQ(Value(*this, u"HasAlpha"), "True");
  Write(*this, p.dir.file("alpha.png"));
  const std::string png = Rgba(p.dir.file("alpha.png"));
  EXPECT_EQ(AlphaDifference(AlphaBytes(png), AlphaBytes(source)), "");
  EXPECT_EQ(Mismatches(png, [&](int x, int y, Pixel q) { return q.a == 0 || q == At(source, x, y); }), "");
}

// GIF output flattens the channel PaletteToAlpha made: the pixels that were transparent show the
// background, not the colour hidden under them, and the others their own colours, 00FF00
// included: none of them turns transparent.
TEST_F(InteropTransparencyRules, GifOutputAfterPaletteToAlphaHidesNoPixelThatWasShown) {
  Pictures p;
  const std::string source = RepeatedSource(p);
  Read(*this, p.repeated);
  Do(*this, u"PaletteToAlpha");
  put(u"BackgroundColor", S(u"3366CC"));
  Write(*this, p.dir.file("alpha.gif"));
  EXPECT_EQ(Mismatches(Rgba(p.dir.file("alpha.gif")),
                       [&](int x, int y, Pixel q) {
                         return q == (x < 30 ? Pixel{0x33, 0x66, 0xCC, 255} : At(source, x, y));
                       }),
            "");
}

// ---- Merges -----------------------------------------------------------------------------------

TEST_F(InteropTransparencyRules, MergeBackKeepsTheTransparencyOutsideThePlacedImage) {
  Pictures p;
  // The 10 x 10 red square at (x, y): in the red area, or over the transparent half.
  const struct {
    const char* name;
    const std::string& ground;
    bool wide;
    int x, y;
  } cases[] = {
      {"in the red", p.gif, false, 40, 5},
      {"over the clear half", p.gif, false, 5, 5},
      {"at 24 bits", p.gif, true, 40, 5},
      {"at 24 bits over the clear half", p.gif, true, 5, 5},
      {"onto the repeated GIF", p.repeated, false, 40, 5},
      {"onto the repeated GIF at 24 bits", p.repeated, true, 40, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = Rgba(c.ground);
    Read(*this, c.ground);
    if (c.wide) put(u"ColorDepth", I(24));
    Do(*this, u"MergeBack", {Variant::String(W(p.red10)), I(c.x), I(c.y)});
    auto inside = [&](int x, int y) { return x >= c.x && x < c.x + 10 && y >= c.y && y < c.y + 10; };
    for (const char* name : {"merged.png", "merged.gif"}) {
      const std::string out = p.dir.file(name);
      Write(*this, out);
      EXPECT_EQ(Mismatches(Rgba(out),
                           [&](int x, int y, Pixel q) {
                             if (inside(x, y)) return q == kRed;
                             const Pixel s = At(source, x, y);
                             return s.a == 0 ? q.a == 0 : q == s;
                           }),
                "")
          << name;
    }
  }
}

// The GIF placed onto an opaque ground of its size: its transparent pixels leave the ground
// as it was, the others show their colours, and nothing of the result is transparent (the
// ground has no pixel of the transparent colour, and a pixel that showed it stays shown).
TEST_F(InteropTransparencyRules, MergeFrontShowsTheGroundUnderTheTransparentPixels) {
  Pictures p;
  const Pixel brown{128, 96, 64, 255};
  for (const bool wide : {false, true}) {
    for (const std::string* gif : {&p.gif, &p.repeated}) {
      SCOPED_TRACE(*gif + (wide ? " at 24 bits" : ""));
      const std::string source = Rgba(*gif);
      Read(*this, *gif);
      if (wide) put(u"ColorDepth", I(24));
      Do(*this, u"MergeFront", {Variant::String(W(p.ground)), I(0), I(0)});
      for (const char* name : {"front.png", "front.gif"}) {
        const std::string out = p.dir.file(name);
        Write(*this, out);
        EXPECT_EQ(Mismatches(Rgba(out),
                             [&](int x, int y, Pixel q) {
                               const Pixel s = At(source, x, y);
                               return q == (s.a == 0 ? brown : s);
                             }),
                  "")
            << name;
      }
    }
  }
}

TEST_F(InteropTransparencyRules, MergeFrontLeavesOutTheEntryTheGifAndPngMakeTransparent) {
  // repeated.gif holds its transparent colour 00FF00 at entry 0 (the left half) and again at an
  // entry 300 pixels show. Once the script names the colour (another, then that one again), the
  // colour decides: its first entry. The ground shows under that entry alone, as the GIF and the
  // PNG written before the merge make only its pixels transparent.
  Pictures p;
  const Pixel brown{128, 96, 64, 255};
  const std::string source = Rgba(p.repeated);
  Read(*this, p.repeated);
  put(u"TransparentColor", Variant::String(u"FF0000"));
  put(u"TransparentColor", Variant::String(u"00FF00"));
  for (const char* name : {"before.png", "before.gif"}) {
    const std::string out = p.dir.file(name);
    Write(*this, out);
    EXPECT_EQ(Mismatches(Rgba(out), [&](int x, int y, Pixel q) { return (q.a == 0) == (At(source, x, y).a == 0); }),
              "")
        << name;
  }
  Do(*this, u"MergeFront", {Variant::String(W(p.ground)), I(0), I(0)});
  const std::string out = p.dir.file("front.png");
  Write(*this, out);
  EXPECT_EQ(Mismatches(Rgba(out),
                       [&](int x, int y, Pixel q) {
                         const Pixel s = At(source, x, y);
                         return q == (s.a == 0 ? brown : s);
                       }),
            "");
}

// ---- AlphaText --------------------------------------------------------------------------------

TEST_F(InteropTransparencyRules, AlphaTextShowsItsGlyphsAndChangesNothingElse) {
  Pictures p;
  // The GIF's channel made of its index, or (at 24 bits, its index kept beside the pixels) loaded
  // from a mask of the same pixels.
  auto fromIndex = [](vltest::ManageFixture& t) { Do(t, u"PaletteToAlpha"); };
  const std::string mask = p.mask;
  auto keyedWithMask = [mask](vltest::ManageFixture& t) {
    t.put(u"ColorDepth", I(24));
    Do(t, u"LoadAlphaAsBMP", {Variant::String(W(mask))});
  };
  const struct {
    const char* name;
    const std::string& source;
    std::function<void(vltest::ManageFixture&)> before;
  } cases[] = {
      {"PNG", p.png, [](vltest::ManageFixture&) {}},
      {"GIF", p.gif, fromIndex},
      {"repeated GIF", p.repeated, fromIndex},
      {"GIF at 24 bits with its mask", p.gif, keyedWithMask},
      {"repeated GIF at 24 bits with its mask", p.repeated, keyedWithMask},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read(*this, c.source);
    c.before(*this);
    put(u"TextColor", S(u"0000FF"));
    put(u"TextSize", I(16));
    const int w = std::stoi(Value(*this, u"TextWidth", {S(u"Ab")}));
    const int h = std::stoi(Value(*this, u"TextHeight", {S(u"Ab")}));
    ASSERT_LT(4 + w, 30);
    Do(*this, u"AlphaText", {I(4), I(8), S(u"Ab")});
    const std::string out = p.dir.file("text.png");
    Write(*this, out);
    const std::string text = Rgba(out), source = Rgba(c.source);
    // Outside the text's box (two pixels to spare for the smoothing) nothing changes: clear
    // stays clear, and every shown pixel keeps its colour.
    auto near = [&](int x, int y) { return x >= 2 && x < 6 + w && y >= 6 && y < 10 + h; };
    EXPECT_EQ(Mismatches(text,
                         [&](int x, int y, Pixel q) {
                           if (near(x, y)) return true;
                           const Pixel s = At(source, x, y);
                           return s.a == 0 ? q.a == 0 : q == s;
                         }),
              "");
    // Inside it the glyphs show, in the pure text colour where the ground was clear.
    size_t shown = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < 30; ++x)
        if (At(text, x, y).a != 0) {
          ++shown;
          EXPECT_EQ(At(text, x, y), (Pixel{0, 0, 255, At(text, x, y).a})) << x << ", " << y;
        }
    EXPECT_GT(shown, 20u);
    EXPECT_LT(shown, size_t(w * h));
  }
}

// ---- Palettes ---------------------------------------------------------------------------------

TEST_F(InteropTransparencyRules, FloodFillTakesAFreeEntryOfAFourBitPalette) {
  Pictures p;
  Read(*this, p.four);
  put(u"ColorDepth", I(4));
  ASSERT_EQ(Value(*this, u"PaletteSize"), "16");
  ASSERT_EQ(U8(vltest::Text(call(u"ColorIndex", {S(u"123456")}).value)), "-1");
  ASSERT_NE(U8(vltest::Text(call(u"FindUnusedColor").value)), "-1");
  put(u"BrushStyle", I(0));
  put(u"BrushColor", S(u"123456"));
  Do(*this, u"FloodFill", {I(5), I(5)});
  EXPECT_EQ(Value(*this, u"ColorDepth"), "4");
  EXPECT_EQ(Value(*this, u"Pixel", {I(5), I(5)}), "123456");
  const Pixel quads[] = {{0x12, 0x34, 0x56, 255}, {30, 160, 60, 255}, {20, 40, 230, 255}, {250, 220, 10, 255}};
  for (const char* name : {"fill.png", "fill.bmp"}) {
    const std::string out = p.dir.file(name);
    Write(*this, out);
    EXPECT_EQ(Mismatches(Rgba(out),
                         [&](int x, int y, Pixel q) { return q == quads[(x >= 30 ? 1 : 0) + (y >= 20 ? 2 : 0)]; }),
              "")
        << name;
  }
}

TEST_F(InteropTransparencyRules, GrayScaleStoresTheGreyOfEveryPixelTheTransparentOnesIncluded) {
  Pictures p;
  const std::string source = Rgba(p.gif);
  // (B + G + R) div 3 is 85 for 00FF00, red and blue alike.
  const Pixel grey{85, 85, 85, 255};
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "at 24 bits" : "at the GIF's depth");
    Read(*this, p.gif);
    if (wide) put(u"ColorDepth", I(24));
    Do(*this, u"GrayScale");
    Write(*this, p.dir.file("grey.png"));
    const std::string png = Rgba(p.dir.file("grey.png"));
    EXPECT_EQ(AlphaDifference(AlphaBytes(png), AlphaBytes(source)), "");
    EXPECT_EQ(Mismatches(png, [&](int, int, Pixel q) { return q.a == 0 || q == grey; }), "");
    Write(*this, p.dir.file("grey.bmp"));
    EXPECT_EQ(Mismatches(Rgba(p.dir.file("grey.bmp")), [&](int, int, Pixel q) { return q == grey; }), "");
    // JPEG of one grey: at most one level off anywhere.
    Write(*this, p.dir.file("grey.jpg"));
    EXPECT_EQ(Mismatches(Rgba(p.dir.file("grey.jpg")),
                         [&](int, int, Pixel q) {
                           return q.a == 255 && q.r == q.g && q.g == q.b && std::abs(int(q.r) - 85) <= 1;
                         }),
              "");
  }
}

// ---- The transparent entry takes no near colour ------------------------------------------------

// A filled rectangle, a Pixel put and MergeBack in colours near the transparent white of GIFs
// whose palettes have no free entry, of 8, 4 and 1 bits and brought to 4 and 1 bits: every pixel
// painted or placed is shown, and every pixel outside keeps its transparency. (The nearest entry
// of all to those colours is the transparent one.)
TEST_F(InteropTransparencyRules, AColourNearTheTransparentOneNeverLandsOnItsEntry) {
  Pictures p;
  ASSERT_EQ(Clear(AlphaBytes(Rgba(p.full))), 1200u);
  struct Box {
    int x1, y1, x2, y2;
    bool Holds(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
  };
  const struct {
    const char* name;
    Box box;
    std::function<void(vltest::ManageFixture&)> paint;
  } paints[] = {
      {"Rectangle in FAFAFA", {5, 5, 25, 25},
       [](vltest::ManageFixture& t) {
         t.put(u"BrushStyle", I(0));
         t.put(u"PenColor", S(u"FAFAFA"));
         t.put(u"BrushColor", S(u"FAFAFA"));
         Do(t, u"Rectangle", {I(5), I(5), I(25), I(25)});
       }},
      {"Pixel in FAFAFA", {7, 9, 8, 10}, [](vltest::ManageFixture& t) { PutPixel(t, 7, 9, u"FAFAFA"); }},
      {"MergeBack of (250, 250, 250)", {5, 5, 17, 17},
       [&](vltest::ManageFixture& t) { Do(t, u"MergeBack", {Variant::String(W(p.nearWhite)), I(5), I(5)}); }},
      {"MergeBack of (5, 195, 5)", {5, 5, 17, 17},
       [&](vltest::ManageFixture& t) { Do(t, u"MergeBack", {Variant::String(W(p.nearGreen)), I(5), I(5)}); }},
  };
  const struct {
    const char* name;
    const std::string& file;
    int depth;  // 0: as read
  } grounds[] = {
      {"full.gif", p.full, 0}, {"full.gif at 4 bits", p.full, 4}, {"full.gif at 1 bit", p.full, 1},
      {"full16.gif", p.full16, 0}, {"full2.gif", p.full2, 0}, {"half.gif (00FF00)", p.gif, 0},
      {"half.gif at 4 bits", p.gif, 4}, {"half.gif at 1 bit", p.gif, 1},
  };
  for (const auto& c : paints) {
    for (const auto& g : grounds) {
      // Each patch is near the transparent colour of its own grounds.
      const bool green = std::string(c.name).find("195") != std::string::npos;
      if (green != (&g.file == &p.gif)) continue;
      SCOPED_TRACE(std::string(c.name) + " onto " + g.name);
      const std::string ground = Rgba(g.file);
      Read(*this, g.file);
      if (g.depth) put(u"ColorDepth", I(g.depth));
      c.paint(*this);
      for (const char* name : {"near.png", "near.gif"}) {
        const std::string out = p.dir.file(name);
        Write(*this, out);
        EXPECT_EQ(Mismatches(Rgba(out),
                             [&](int x, int y, Pixel q) {
                               return c.box.Holds(x, y) ? q.a == 255 : (q.a == 0) == (At(ground, x, y).a == 0);
                             }),
                  "")
            << name;
      }
    }
  }
}

// ---- GIF output of a masked photo -------------------------------------------------------------

// The mask clear on the left half, the image flattened onto FF00FF, which is also its
// transparent colour: both GIFs written have exactly the 1,200 pixels of the left half clear
// (the first write flattens for good and keeps which pixels it laid in that colour), and the
// right half shows the photo.
TEST_F(InteropTransparencyRules, AGifOfAMaskedPhotoIsTransparentWhereTheMaskWasClear) {
  Pictures p;
  const std::string four = Rgba(p.four);
  // The settings first: Transparent drops any alpha channel the image has.
  Read(*this, p.four);
  put(u"Transparent", Variant::Bool(true));
  put(u"TransparentColor", S(u"FF00FF"));
  put(u"BackgroundColor", S(u"FF00FF"));
  Do(*this, u"LoadAlphaAsBMP", {Variant::String(W(p.mask))});
  for (const char* name : {"first.gif", "second.gif"}) {
    SCOPED_TRACE(name);
    const std::string out = p.dir.file(name);
    Write(*this, out);
    EXPECT_EQ(Mismatches(Rgba(out), [&](int x, int y, Pixel q) { return x < 30 ? q.a == 0 : q == At(four, x, y); }),
              "");
    EXPECT_GE(GifsicleTransparentIndex(out), 0);
  }
  // Transparent False: the flattened ground is opaque FF00FF.
  Read(*this, p.four);
  put(u"Transparent", Variant::Bool(false));
  put(u"BackgroundColor", S(u"FF00FF"));
  Do(*this, u"LoadAlphaAsBMP", {Variant::String(W(p.mask))});
  Write(*this, p.dir.file("opaque.gif"));
  EXPECT_EQ(Mismatches(Rgba(p.dir.file("opaque.gif")),
                       [&](int x, int y, Pixel q) { return q == (x < 30 ? Pixel{255, 0, 255, 255} : At(four, x, y)); }),
            "");
}

// ---- Palette alpha drawn over -----------------------------------------------------------------

// Drawing without KeepAlpha flattens the palette alpha onto the white background: entry 1, green
// at alpha 128, becomes (127, 255, 127), and the PNG written has no tRNS, so Pillow reads every
// pixel opaque, green's ones as that colour.
TEST_F(InteropTransparencyRules, PaletteAlphaFlattenedByDrawingIsNotAppliedAgain) {
  REQUIRE_TOOL(kPython);
  Pictures p;
  Read(*this, p.alpha);
  ASSERT_EQ(Value(*this, u"HasAlpha"), "True");
  ASSERT_EQ(Value(*this, u"TransparentPalette"), "True");
  PutPixel(*this, 3, 0, u"000000");
  EXPECT_EQ(Value(*this, u"HasAlpha"), "False");
  EXPECT_EQ(Value(*this, u"TransparentPalette"), "False");
  const std::string out = p.dir.file("drawn.png");
  Write(*this, out);
  const std::string check = p.dir.file("check.py");
  vltest::WriteBytes(check, vltest::BytesOf(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print('transparency' in im.info, im.convert('RGBA').getpixel((1, 0)), im.convert('RGBA').getpixel((5, 7)),
      sum(1 for a in im.convert('RGBA').getdata(band=3) if a != 255))
)"));
  const auto r = vltest::Run(std::string(kPython) + " " + vltest::Quote(check) + " " + vltest::Quote(out));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "False (127, 255, 127, 255) (127, 255, 127, 255) 0\n");
  // The other roads agree: no pixel of any PNG written later is clear or half clear.
  EXPECT_EQ(Mismatches(Rgba(out), [](int x, int, Pixel q) { return q.a == 255 && (x % 4 != 1 || q == Pixel{127, 255, 127, 255}); }),
            "");
}

// ---- What counts as an edit ------------------------------------------------------------------

// An XMP thumbnail is written again only while the image is the one read: rows written with the
// bytes they hold leave it; an entry of the palette alpha changed (which changes what the PNG
// shows) drops it, as a change of the colours does.
TEST_F(InteropTransparencyRules, AnXmpThumbnailStaysThroughRowsWrittenAsTheyAreAndGoesWithThePaletteAlpha) {
  REQUIRE_TOOL("exiftool");
  Pictures p;
  const std::string thumbnail = p.dir.file("thumb.jpg");
  RunOk("convert -size 8x8 xc:red " + vltest::Quote(thumbnail));
  const std::string args = p.dir.file("thumb.args");
  vltest::WriteBytes(args, vltest::BytesOf("-XMP-xmp:ThumbnailFormat=JPEG\n-XMP-xmp:ThumbnailWidth=8\n"
                                           "-XMP-xmp:ThumbnailHeight=8\n-XMP-xmp:ThumbnailImage<=" +
                                           thumbnail + "\n"));
  for (const std::string* file : {&p.four, &p.alpha}) RunOk("exiftool -q -overwrite_original -@ " + vltest::Quote(args) + " " + vltest::Quote(*file));
  auto width = [](const std::string& file) {
    return vltest::Run("exiftool -s3 -XMP-xmp:ThumbnailWidth " + vltest::Quote(file)).output;
  };
  ASSERT_EQ(width(p.alpha), "8\n");
  const struct {
    const char* name;
    const std::string& source;
    std::function<void(vltest::ManageFixture&)> run;
    const char* width;  // exiftool's ThumbnailWidth of the PNG written
  } roads[] = {
      {"rows as they are", p.four,
       [](vltest::ManageFixture& t) {
         for (int row = 0; row < kH; ++row)
           ASSERT_EQ(vltest::Put(t.object.get(), u"PixelArray", t.get(u"PixelArray", {I(row)}).value, {I(row)}).hr,
                     com::S_OK);
       },
       "8\n"},
      {"nothing", p.alpha, [](vltest::ManageFixture&) {}, "8\n"},
      {"an entry of the palette alpha", p.alpha,
       [](vltest::ManageFixture& t) {
         ASSERT_EQ(vltest::Put(t.object.get(), u"TransparentArray", I(100), {I(2)}).hr, com::S_OK);
       },
       ""},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    Read(*this, road.source);
    road.run(*this);
    const std::string out = p.dir.file("thumb-out.png");
    Write(*this, out);
    EXPECT_EQ(width(out), road.width);
  }
}

}  // namespace transparency_rules
}  // namespace vl::server
