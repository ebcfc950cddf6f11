// The transparency a user meets after drawing, pixel writes, fills, ConvertToBW, GIF output of an
// alpha channel, merges and GrayScale, on two pictures Pillow makes in the test and read back by
// ImageMagick and gifsicle: an RGBA PNG of 60 x 40 whose left half is clear (1,200 pixels) and
// whose right half is opaque orange, and a GIF of 60 x 40 whose left half is its transparent
// colour 00FF00 and whose right half is red above and blue below.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/transparency_testing.h"
#include "tests/support/font_fixtures.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace transparency_edits {

using com::Variant;
using InteropTransparencyEdits = vltest::ManageFixture;
using namespace vltest::transparency;

// Besides the two pictures: the GIF again with its transparent colour repeated at a visible entry
// (the bottom right quarter, 600 pixels, shows 00FF00 at entry 3), and a red square of 10 x 10.
const char* const kPictures = R"(
import sys
from PIL import Image
d = sys.argv[1]
rgba = Image.new('RGBA', (60, 40), (0, 0, 0, 0))
for y in range(40):
    for x in range(30, 60):
        rgba.putpixel((x, y), (255, 128, 0, 255))
rgba.save(d + '/rgba.png')
def gif(name, bottom):
    im = Image.new('P', (60, 40))
    im.putpalette([0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0] + [0] * 756)
    for y in range(40):
        for x in range(60):
            im.putpixel((x, y), 0 if x < 30 else (1 if y < 20 else bottom))
    im.save(d + '/' + name, transparency=0, optimize=False)
gif('keyed.gif', 2)
gif('repeated.gif', 3)
Image.new('RGB', (10, 10), (255, 0, 0)).save(d + '/square.png')
)";

struct Pictures {
  vltest::TempDir dir;
  std::string rgba = dir.file("rgba.png"), keyed = dir.file("keyed.gif"), repeated = dir.file("repeated.gif"),
              square = dir.file("square.png");
  Pictures() { Pillow(dir, kPictures); }
};

// The fully clear pixels of a file as ImageMagick reads it.
size_t ClearIn(const std::string& file) { return Clear(AlphaOf(file)); }

// Writes the image as PNG and GIF (GIF flattens an alpha channel for good, so PNG goes first):
// each has `clear` fully clear pixels.
void ExpectClearInPngAndGif(vltest::ManageFixture& t, const Pictures& p, size_t clear) {
  for (const char* name : {"out.png", "out.gif"}) {
    Write(t, p.dir.file(name));
    EXPECT_EQ(ClearIn(p.dir.file(name)), clear) << name;
  }
}

TEST_F(InteropTransparencyEdits, DrawingWithKeepAlphaLeavesTheChannelAsItIs) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  Pictures p;
  ASSERT_EQ(ClearIn(p.rgba), 1200u);
  auto I = [](int v) { return Variant::Int32(v); };
  const struct {
    const char* name;
    std::function<void(vltest::ManageFixture&)> draw;
  } draws[] = {
      {"Rectangle",
       [&](vltest::ManageFixture& t) {
         ASSERT_EQ(t.call(u"Rectangle", {I(10), I(10), I(30), I(30)}).hr, com::S_OK);
       }},
      {"Rectangle smoothed",
       [&](vltest::ManageFixture& t) {
         t.put(u"Antialias", Variant::Bool(true));
         ASSERT_EQ(t.call(u"Rectangle", {I(5), I(5), I(50), I(35)}).hr, com::S_OK);
       }},
      {"Text",
       [&](vltest::ManageFixture& t) {
         t.put(u"TextSize", I(20));
         ASSERT_EQ(t.call(u"Text", {I(2), I(5), Variant::String(u"WMW")}).hr, com::S_OK);
       }},
      {"Text faded",
       [&](vltest::ManageFixture& t) {
         t.put(u"TextSize", I(20));
         t.put(u"TextTransPercent", I(50));
         ASSERT_EQ(t.call(u"Text", {I(2), I(5), Variant::String(u"WMW")}).hr, com::S_OK);
       }},
      {"FloodFill", [&](vltest::ManageFixture& t) { ASSERT_EQ(t.call(u"FloodFill", {I(3), I(3)}).hr, com::S_OK); }},
      {"Pixel",
       [&](vltest::ManageFixture& t) {
         ASSERT_EQ(vltest::Put(t.object.get(), u"Pixel", Variant::String(u"0000FF"), {I(4), I(4)}).hr, com::S_OK);
       }},
  };
  for (const auto& d : draws) {
    SCOPED_TRACE(d.name);
    Read(*this, p.rgba);
    put(u"KeepAlpha", Variant::Bool(true));
    put(u"BrushStyle", I(0));
    put(u"PenColor", Variant::String(u"0000FF"));
    put(u"BrushColor", Variant::String(u"0000FF"));
    d.draw(*this);
    EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"True");
    Write(*this, p.dir.file("drawn.png"));
    EXPECT_EQ(AlphaDifference(AlphaOf(p.dir.file("drawn.png")), AlphaOf(p.rgba)), "");
  }
}

TEST_F(InteropTransparencyEdits, WritingWhatIsThereChangesNothing) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  Pictures p;
  ASSERT_EQ(ClearIn(p.keyed), 1200u);
  const struct {
    const char* name;
    std::string source;
    std::function<void(vltest::ManageFixture&)> before;
  } cases[] = {
      {"RGBA PNG with KeepAlpha", p.rgba, [](vltest::ManageFixture& t) { t.put(u"KeepAlpha", Variant::Bool(true)); }},
      {"GIF", p.keyed, [](vltest::ManageFixture&) {}},
      {"GIF at 24 bits", p.keyed, [](vltest::ManageFixture& t) { t.put(u"ColorDepth", Variant::Int32(24)); }},
  };
  for (const auto& c : cases) {
    for (const bool rows : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (rows ? ": PixelArray" : ": Pixel"));
      Read(*this, c.source);
      c.before(*this);
      for (int y = 0; y < 40; ++y) {
        if (rows) {
          const Variant row = get(u"PixelArray", {Variant::Int32(y)}).value;
          ASSERT_EQ(vltest::Put(object.get(), u"PixelArray", row, {Variant::Int32(y)}).hr, com::S_OK);
          continue;
        }
        for (int x = 0; x < 60; x += 7) {
          const Variant colour = get(u"Pixel", {Variant::Int32(x), Variant::Int32(y)}).value;
          ASSERT_EQ(vltest::Put(object.get(), u"Pixel", colour, {Variant::Int32(x), Variant::Int32(y)}).hr, com::S_OK);
        }
      }
      const std::string png = p.dir.file("same.png");
      Write(*this, png);
      EXPECT_EQ(ClearIn(png), 1200u);
    }
  }
}

TEST_F(InteropTransparencyEdits, DrawingInTheTransparentColourMakesAHole) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  Pictures p;
  auto I = [](int v) { return Variant::Int32(v); };
  // The red quarter (600 pixels), filled or covered in 00FF00, joins the transparent half.
  for (const bool fill : {true, false}) {
    SCOPED_TRACE(fill ? "FloodFill" : "Rectangle");
    Read(*this, p.keyed);
    put(u"BrushStyle", I(0));
    put(u"PenColor", Variant::String(u"00FF00"));
    put(u"BrushColor", Variant::String(u"00FF00"));
    if (fill)
      ASSERT_EQ(call(u"FloodFill", {I(40), I(5)}).hr, com::S_OK);
    else
      ASSERT_EQ(call(u"Rectangle", {I(30), I(0), I(60), I(20)}).hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"Pixel", {I(40), I(5)}).value), u"00FF00");
    EXPECT_EQ(vltest::Text(call(u"ColorIndex", {Variant::String(u"00FF00")}).value), u"0");
    ExpectClearInPngAndGif(*this, p, 1800);
  }
}

// A GIF of 60 x 40 whose palette holds its transparent colour (0, 200, 0) twice: at entry 0, the
// transparent one, for the 400 pixels of the ten left columns, and at entry 1, opaque, for a
// block of 30 x 20 (x 20 to 49, y 10 to 29); the rest is red.
const char* const kTwiceGreen = R"(
import sys
from PIL import Image
im = Image.new('P', (60, 40))
im.putpalette([0, 200, 0, 0, 200, 0, 255, 0, 0] + [0] * 759)
for y in range(40):
    for x in range(60):
        im.putpixel((x, y), 0 if x < 10 else (1 if 20 <= x < 50 and 10 <= y < 30 else 2))
im.save(sys.argv[1] + '/twice-green.gif', transparency=0, optimize=False)
)";

// What Pillow reads of a file: its fully clear pixels, and the pixels of the opaque block of
// twice-green.gif that no longer show (0, 200, 0).
struct PillowCounts {
  size_t clear = 0, changedInBlock = 0;
};
PillowCounts PillowCountsOf(const Pictures& p, const std::string& file) {
  const std::string script = p.dir.file("counts.py");
  vltest::WriteBytes(script, vltest::BytesOf("import sys\nfrom PIL import Image\n"
                                             "im = Image.open(sys.argv[1]).convert('RGBA')\n"
                                             "print(sum(1 for a in im.getchannel('A').getdata() if a == 0))\n"
                                             "print(sum(1 for y in range(10, 30) for x in range(20, 50)\n"
                                             "          if im.getpixel((x, y))[:3] != (0, 200, 0)))\n"));
  const auto r = vltest::Run(std::string(kPython) + " " + vltest::Quote(script) + " " + vltest::Quote(file));
  EXPECT_EQ(r.status, 0) << r.output;
  PillowCounts counts;
  const size_t line = r.output.find('\n');
  counts.clear = size_t(std::atol(r.output.c_str()));
  if (line != std::string::npos) counts.changedInBlock = size_t(std::atol(r.output.c_str() + line + 1));
  return counts;
}

TEST_F(InteropTransparencyEdits, OnlyAPaintInTheTransparentColourMakesHoles) {
  REQUIRE_TOOL(kPython);
  REQUIRE_FONTS();
  Pictures p;
  Pillow(p.dir, kTwiceGreen);
  const std::string gif = p.dir.file("twice-green.gif");
  ASSERT_EQ(PillowCountsOf(p, gif).clear, 400u);
  auto I = [](int v) { return Variant::Int32(v); };
  auto S = [](const char16_t* text) { return Variant::String(text); };
  // Faded text 60 % transparent (size 20, "Wq" at (22, 8)) in the colour given. The object
  // keeps its settings from case to case: each case sets those it depends on.
  auto fadedText = [&](const char16_t* colour) {
    return [=, this] {
      put(u"Antialias", Variant::Bool(false));
      put(u"TextTransPercent", I(60));
      put(u"TextColor", S(colour));
      put(u"TextSize", I(20));
      ASSERT_EQ(call(u"Text", {I(22), I(8), S(u"Wq")}).hr, com::S_OK);
    };
  };
  // A smoothed ellipse outline 3 pixels wide in the colour given, over the block's edges.
  auto smoothedEllipse = [&](const char16_t* colour) {
    return [=, this] {
      put(u"Antialias", Variant::Bool(true));
      put(u"PenThickness", I(3));
      put(u"PenColor", S(colour));
      put(u"BrushStyle", I(1));
      ASSERT_EQ(call(u"Ellipse", {I(22), I(12), I(48), I(28)}).hr, com::S_OK);
    };
  };
  // 60 % of (0, 200, 1) over (0, 200, 0) is trunc(0.6 x 0 + 0.4 x 1 + 0.5) = 0: the faded text
  // leaves the block's pixels in the transparent colour, and so do the smoothed edges of the
  // ellipse at a part of a level of blue. Neither is a paint in the transparent colour: the
  // block stays opaque, and the 400 clear pixels are all there are. The pixels a paint in the
  // transparent colour lays in it are holes, also where they showed it: a 10 x 10 rectangle on
  // the block; and a pixel on red. A Pixel put of the colour a pixel of the block shows already
  // writes the value it has, which changes nothing: the pixel stays opaque.
  const struct {
    const char* name;
    bool wide;  // ColorDepth = 24 first
    std::function<void()> paint;
    size_t clear;
  } cases[] = {
      {"faded text in 00C801", true, fadedText(u"00C801"), 400},
      {"smoothed ellipse in 00C801", true, smoothedEllipse(u"00C801"), 400},
      {"smoothed ellipse in 00C801 at 8 bits", false, smoothedEllipse(u"00C801"), 400},
      {"Pixel in 00C801 on red", true, [&] { PutPixel(*this, 55, 5, u"00C801"); }, 400},
      {"Pixel in 00C800 on red", true, [&] { PutPixel(*this, 55, 5, u"00C800"); }, 401},
      {"Pixel in 00C800 on the block", true, [&] { PutPixel(*this, 25, 15, u"00C800"); }, 400},
      {"Pixel in 00C800 on the block at 8 bits", false, [&] { PutPixel(*this, 25, 15, u"00C800"); }, 400},
      {"Rectangle in 00C800", true,
       [&] {
         put(u"Antialias", Variant::Bool(false));
         put(u"PenThickness", I(1));
         put(u"PenColor", S(u"00C800"));
         put(u"BrushColor", S(u"00C800"));
         put(u"BrushStyle", I(0));
         ASSERT_EQ(call(u"Rectangle", {I(20), I(10), I(30), I(20)}).hr, com::S_OK);
       },
       500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read(*this, gif);
    if (c.wide) put(u"ColorDepth", I(24));
    c.paint();
    for (const char* name : {"painted.png", "painted.gif"}) {
      Write(*this, p.dir.file(name));
      EXPECT_EQ(PillowCountsOf(p, p.dir.file(name)).clear, c.clear) << name;
    }
  }
  // Faded text in the transparent colour itself, without a background, makes holes of the pixels
  // of the block its glyphs cover, which are those the same text in blue changes.
  put(u"TextOpaque", Variant::Bool(false));
  Read(*this, gif);
  put(u"ColorDepth", I(24));
  fadedText(u"0000FF")();
  Write(*this, p.dir.file("blue.png"));
  const size_t covered = PillowCountsOf(p, p.dir.file("blue.png")).changedInBlock;
  ASSERT_GT(covered, 50u);
  ASSERT_LT(covered, 300u);
  Read(*this, gif);
  put(u"ColorDepth", I(24));
  fadedText(u"00C800")();
  for (const char* name : {"green.png", "green.gif"}) {
    Write(*this, p.dir.file(name));
    EXPECT_EQ(PillowCountsOf(p, p.dir.file(name)).clear, 400 + covered) << name;
  }
}

TEST_F(InteropTransparencyEdits, ConvertToBWGivesAnOpaqueTwoLevelImage) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("gifsicle");
  Pictures p;
  // 00FF00 (R + G + B = 255), red and blue are all at most 381: every pixel is black.
  for (const char* name : {"bw.png", "bw.gif", "bw.bmp", "bw.tif"}) {
    SCOPED_TRACE(name);
    Read(*this, p.keyed);
    ASSERT_EQ(call(u"ConvertToBW").hr, com::S_OK);
    const std::string out = p.dir.file(name);
    Write(*this, out);
    EXPECT_EQ(ClearIn(out), 0u);
    EXPECT_EQ(Magick(out, "-alpha off"), std::string(60 * 40 * 3, '\0'));
    if (std::string(name) == "bw.gif") {
      EXPECT_EQ(GifsicleTransparentIndex(out), -1);
    }
  }
}

TEST_F(InteropTransparencyEdits, GifOutputFlattensAnAlphaChannelOntoTheBackground) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("gifsicle");
  Pictures p;
  Read(*this, p.rgba);
  put(u"BackgroundColor", Variant::String(u"3366CC"));
  const std::string gif = p.dir.file("flat.gif");
  Write(*this, gif);
  EXPECT_EQ(ClearIn(gif), 0u);
  EXPECT_EQ(GifsicleTransparentIndex(gif), -1);
  EXPECT_EQ(Magick(gif, "-alpha off"), Magick(p.rgba, "-background '#3366CC' -flatten -alpha off"));
  EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"False");
}

TEST_F(InteropTransparencyEdits, MergesKeepTheTransparentColourOutsideThePlacedImage) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  Pictures p;
  const struct {
    const char* name;
    std::string source;
    bool wide;
  } cases[] = {
      {"GIF", p.keyed, false}, {"GIF at 24 bits", p.keyed, true}, {"repeated colour at 24 bits", p.repeated, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read(*this, c.source);
    if (c.wide) put(u"ColorDepth", Variant::Int32(24));
    // The red square covers 100 of the clear pixels; the visible 00FF00 quarter stays visible.
    ASSERT_EQ(call(u"MergeBack", {Variant::String(vl::W(p.square)), Variant::Int32(0), Variant::Int32(0)}).hr,
              com::S_OK);
    ExpectClearInPngAndGif(*this, p, 1100);
  }
}

TEST_F(InteropTransparencyEdits, GrayScaleKeepsTheGreyOfTheTransparentPixels) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  Pictures p;
  // (B + G + R) div 3: 00FF00, FF0000 and 0000FF are all 85.
  Read(*this, p.keyed);
  ASSERT_EQ(call(u"GrayScale").hr, com::S_OK);
  const std::string bmp = p.dir.file("grey.bmp"), gif = p.dir.file("grey.gif");
  Write(*this, gif);
  EXPECT_EQ(ClearIn(gif), 1200u);
  Write(*this, bmp);
  EXPECT_EQ(Magick(bmp, "-alpha off"), std::string(60 * 40 * 3, '\x55'));
}

}  // namespace transparency_edits
}  // namespace vl::server
