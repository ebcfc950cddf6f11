// What ImageMagick reads of the transparency the object writes after colour edits, changes of
// depth and drawing, on GIFs that ImageMagick and Pillow make in the test: the pixels a GIF's
// index makes transparent stay the transparent ones through every colour edit, at the image's
// own depth and once it has left its palette, as ImageMagick's -negate keeps them; fewer colours
// keep them as ImageMagick's -colors does; drawing makes opaque what it paints, as ImageMagick's
// -draw does, but for pixels it paints in the colour they have; drawing on a kept alpha channel leaves the channel as it is; a GIF of an alpha
// channel is flattened onto the background.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/transparency_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace kept_transparency {

using com::Variant;
using InteropKeptTransparency = vltest::ManageFixture;
using namespace vltest::transparency;

// A smiley as ImageMagick writes it: the transparent entry holds black, which the eyes and the
// mouth show at another entry.
const char* const kSmiley =
    "-size 64x48 xc:none +antialias -fill yellow -draw 'circle 32,24 32,4' -fill black "
    "-draw 'circle 24,18 24,15' -draw 'circle 40,18 40,15' -draw 'rectangle 22,31 42,33'";

// 40 x 30 pixels made by Pillow: entry 5 (transparent) holds a colour no other entry holds, and
// the picture shows four other colours, none of them grey.
const char* const kPlainGif = R"(
import sys
from PIL import Image
im = Image.new('P', (40, 30))
im.putpalette([200, 30, 40, 30, 160, 60, 20, 40, 230, 250, 220, 10, 90, 20, 120, 120, 200, 50] + [0] * 750)
px = im.load()
for y in range(30):
    for x in range(40):
        px[x, y] = 5 if (x - 20) ** 2 + (y - 15) ** 2 > 144 else (x // 6 + y // 9) % 5
im.save(sys.argv[1] + '/plain.gif', transparency=5, optimize=False)
)";

// A circle on a clear ground, alpha 0 and 255 only, written as RGBA: an alpha channel.
const char* const kAlphaCircle =
    "-size 40x30 xc:none +antialias -fill '#2040C0' -draw 'circle 20,15 20,5' -define png:color-type=6";

struct Sources {
  vltest::TempDir dir;
  std::string smiley, plain;
  Sources() {
    smiley = dir.file("smiley.gif");
    RunOk(std::string("convert ") + kSmiley + " " + vltest::Quote(smiley));
    Pillow(dir, kPlainGif);
    plain = dir.file("plain.gif");
  }
};

// Every colour of the pixels an alpha shows (rgb, three bytes a pixel), the others left out.
std::string Shown(const std::string& rgb, const std::string& alpha) {
  std::string out;
  for (size_t p = 0; p < alpha.size(); ++p)
    if (alpha[p] != '\0') out += rgb.substr(p * 3, 3);
  return out;
}

TEST_F(InteropKeptTransparency, ColourEditsChangeColoursNotWhichPixelsAreTransparent) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  Sources s;
  const struct {
    const char* name;
    std::u16string member;
    std::vector<Variant> args;
  } edits[] = {
      {"Invert", u"Invert", {}},
      {"Brightness", u"Brightness", {Variant::Int32(40)}},
      {"Brightness up", u"Brightness", {Variant::Int32(90)}},
      {"Contrast", u"Contrast", {Variant::Int32(80)}},
      {"ColorAdjust",
       u"ColorAdjust",
       {Variant::Int32(90), Variant::Bool(true), Variant::Bool(false), Variant::Bool(true)}},
      {"HLSAdjust", u"HLSAdjust", {Variant::Float(30), Variant::Float(20), Variant::Float(-40)}},
      {"GrayScale", u"GrayScale", {}},
      {"GreyScale", u"GreyScale", {}},
      {"CombineColors",
       u"CombineColors",
       {Variant::String(u"000000"), Variant::Int32(60), Variant::Int32(60), Variant::Int32(60)}},
      {"ColorReplace", u"ColorReplace", {Variant::String(u"000000"), Variant::String(u"FF0000")}},
      {"Sharpen", u"Sharpen", {}},
      {"BlurBy", u"BlurBy", {Variant::Int32(3)}},
      {"JpegGrayScale", u"", {}},
  };
  for (const std::string& source : {s.smiley, s.plain}) {
    const std::string expected = AlphaOf(source);
    ASSERT_GT(Clear(expected), 300u) << source;
    // ImageMagick's own inversion keeps them all.
    EXPECT_EQ(AlphaDifference(Magick(source, "-negate -alpha extract"), expected), "");
    for (const bool wide : {false, true}) {
      for (const auto& e : edits) {
        SCOPED_TRACE(source + (wide ? " at 24 bits: " : " at its own depth: ") + e.name);
        Read(*this, source);
        if (wide) put(u"ColorDepth", Variant::Int32(24));
        if (e.member.empty())
          put(u"JpegGrayScale", Variant::Bool(true));
        else
          ASSERT_EQ(call(e.member, e.args).hr, com::S_OK);
        for (const char* name : {"out.png", "out.gif"}) {
          const std::string out = s.dir.file(name);
          Write(*this, out);
          EXPECT_EQ(AlphaDifference(AlphaOf(out), expected), "") << name;
        }
      }
    }
    // The colours shown are those ImageMagick's -negate shows.
    for (const bool wide : {false, true}) {
      Read(*this, source);
      if (wide) put(u"ColorDepth", Variant::Int32(24));
      ASSERT_EQ(call(u"Invert").hr, com::S_OK);
      Write(*this, s.dir.file("inverted.png"));
      EXPECT_EQ(Shown(Magick(s.dir.file("inverted.png"), "-alpha off"), expected),
                Shown(Magick(source, "-negate -alpha off"), expected))
          << wide;
    }
  }
}

TEST_F(InteropKeptTransparency, FewerColoursKeepTheTransparentPixelsOnAnEntryOfTheirOwn) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("identify");
  REQUIRE_TOOL("gifsicle");
  Sources s;
  for (const std::string& source : {s.smiley, s.plain}) {
    const std::string expected = AlphaOf(source);
    for (const int depth : {8, 4, 1}) {
      const int colours = 1 << depth;
      for (const char* before : {"", "ColorDepth 24", "Sharpen"}) {
        SCOPED_TRACE(source + " " + before + " to " + std::to_string(depth));
        Read(*this, source);
        if (std::string(before) == "ColorDepth 24") put(u"ColorDepth", Variant::Int32(24));
        if (std::string(before) == "Sharpen") {
          ASSERT_EQ(call(u"Sharpen").hr, com::S_OK);
        }
        put(u"ColorDepth", Variant::Int32(depth));
        EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), vl::W(std::to_string(depth)));
        for (const char* name : {"out.png", "out.gif"}) {
          const std::string out = s.dir.file(name);
          Write(*this, out);
          EXPECT_EQ(AlphaDifference(AlphaOf(out), expected), "") << name;
        }
        const std::string gif = s.dir.file("out.gif");
        EXPECT_GE(GifsicleTransparentIndex(gif), 0);
        // The transparent entry is one of the colours the depth holds, as ImageMagick's -colors
        // counts it.
        const auto count = vltest::Run("identify -format %k " + vltest::Quote(gif));
        EXPECT_LE(std::atoi(count.output.c_str()), colours) << count.output;
      }
    }
  }
}

// One paint of the drawing table: the member, and the same paint as ImageMagick's -draw (asked
// once the member has drawn, which may measure with the settings it made).
struct Paint {
  const char* name;
  std::function<void(vltest::ManageFixture&)> draw;
  std::function<std::string(vltest::ManageFixture&)> magick;
};

std::vector<Paint> Paints() {
  auto rect = [](int x1, int y1, int x2, int y2) {
    // Ours covers [x1, x2) x [y1, y2); ImageMagick's corners are both inside.
    return "-draw 'rectangle " + std::to_string(x1) + "," + std::to_string(y1) + " " + std::to_string(x2 - 1) + "," +
           std::to_string(y2 - 1) + "'";
  };
  // A filled rectangle with its outline.
  auto rectangle = [=](const char* name, const char16_t* pen, const char16_t* brush, int x1, int y1, int x2, int y2) {
    return Paint{
        name,
        [=](vltest::ManageFixture& t) {
          t.put(u"BrushStyle", Variant::Int32(0));
          t.put(u"PenColor", Variant::String(pen));
          t.put(u"BrushColor", Variant::String(brush));
          ASSERT_EQ(
              t.call(u"Rectangle", {Variant::Int32(x1), Variant::Int32(y1), Variant::Int32(x2), Variant::Int32(y2)}).hr,
              com::S_OK);
        },
        [=](vltest::ManageFixture&) { return rect(x1, y1, x2, y2); }};
  };
  return {
      rectangle("Rectangle", u"FF0000", u"00FF00", 1, 1, 13, 9),
      rectangle("Rectangle in black (the smiley's transparent colour)", u"000000", u"000000", 2, 3, 9, 7),
      {"Line",
       [](vltest::ManageFixture& t) {
         t.put(u"PenColor", Variant::String(u"FF0000"));
         ASSERT_EQ(t.call(u"Line", {Variant::Int32(0), Variant::Int32(4), Variant::Int32(10), Variant::Int32(4)}).hr,
                   com::S_OK);
       },
       // The end point is left out.
       [](vltest::ManageFixture&) { return std::string("-draw 'line 0,4 9,4'"); }},
      {"Pixel",
       [](vltest::ManageFixture& t) {
         ASSERT_EQ(
             vltest::Put(t.object.get(), u"Pixel", Variant::String(u"FF0000"), {Variant::Int32(3), Variant::Int32(2)})
                 .hr,
             com::S_OK);
       },
       [](vltest::ManageFixture&) { return std::string("-draw 'point 3,2'"); }},
      {"Text on its background",
       [](vltest::ManageFixture& t) {
         t.put(u"TextSize", Variant::Int32(9));
         t.put(u"TextOpaque", Variant::Bool(true));
         t.put(u"TextBG", Variant::String(u"FF0000"));
         t.put(u"TextColor", Variant::String(u"FFFFFF"));
         ASSERT_EQ(t.call(u"Text", {Variant::Int32(1), Variant::Int32(1), Variant::String(u"Ab")}).hr, com::S_OK);
       },
       [=](vltest::ManageFixture& t) {
         const int w = std::stoi(vl::U8(vltest::Text(t.get(u"TextWidth", {Variant::String(u"Ab")}).value)));
         const int h = std::stoi(vl::U8(vltest::Text(t.get(u"TextHeight", {Variant::String(u"Ab")}).value)));
         return rect(1, 1, 1 + w, 1 + h);
       }},
      {"FloodFill",
       [](vltest::ManageFixture& t) {
         t.put(u"BrushStyle", Variant::Int32(0));
         t.put(u"BrushColor", Variant::String(u"00FF00"));
         ASSERT_EQ(t.call(u"FloodFill", {Variant::Int32(1), Variant::Int32(1)}).hr, com::S_OK);
       },
       // Every channel, so that the clear pixels of one colour count as that colour.
       [](vltest::ManageFixture&) { return std::string("-channel RGBA -floodfill +1+1 none"); }},
      {"PixelArray",
       [](vltest::ManageFixture& t) {
         // Eight pixels: palette index 0, which neither GIF makes transparent, or at 24 bits the
         // colour 101010, which no pixel under them has (a pixel written with the value it has
         // stays as it was, the smiley's clear black ones too).
         const int bits = std::stoi(vl::U8(vltest::Text(t.get(u"ColorDepth").value)));
         const std::vector<uint8_t> bytes(size_t(bits), bits == 24 ? 0x10 : 0);
         ASSERT_EQ(vltest::Put(t.object.get(), u"PixelArray", Variant::Bytes(bytes, 0), {Variant::Int32(2)}).hr,
                   com::S_OK);
       },
       [=](vltest::ManageFixture&) { return rect(0, 2, 8, 3); }},
  };
}

TEST_F(InteropKeptTransparency, DrawingMakesWhatItPaintsOpaqueAsImageMagicksDrawDoes) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  Sources s;
  const struct {
    const char* name;
    std::function<void(vltest::ManageFixture&)> before;
    bool keepsHiddenColours;  // the transparent pixels keep the colour a flood fill looks for
  } bases[] = {
      {"own depth", [](vltest::ManageFixture&) {}, true},
      {"ColorDepth 24", [](vltest::ManageFixture& t) { t.put(u"ColorDepth", Variant::Int32(24)); }, true},
      {"Sharpen", [](vltest::ManageFixture& t) { ASSERT_EQ(t.call(u"Sharpen").hr, com::S_OK); }, false},
      {"Blur", [](vltest::ManageFixture& t) { ASSERT_EQ(t.call(u"Blur").hr, com::S_OK); }, false},
      {"Resize resampled",
       [](vltest::ManageFixture& t) {
         t.put(u"Resample", Variant::Bool(true));
         ASSERT_EQ(t.call(u"Resize", {Variant::Int32(48), Variant::Int32(36)}).hr, com::S_OK);
       },
       false},
      {"Scale resampled",
       [](vltest::ManageFixture& t) {
         t.put(u"Resample", Variant::Bool(true));
         ASSERT_EQ(t.call(u"Scale", {Variant::Int32(75)}).hr, com::S_OK);
       },
       false},
      {"ResizeFit resampled",
       [](vltest::ManageFixture& t) {
         t.put(u"Resample", Variant::Bool(true));
         ASSERT_EQ(t.call(u"ResizeFit", {Variant::Int32(50), Variant::Int32(50)}).hr, com::S_OK);
       },
       false},
  };
  const std::vector<Paint> paints = Paints();
  for (const std::string& source : {s.smiley, s.plain}) {
    for (const auto& b : bases) {
      // The smiley goes through every road; the other GIF through those that differ in kind.
      if (source == s.plain && !b.keepsHiddenColours && std::string(b.name) != "Sharpen") continue;
      const std::string base = s.dir.file("base.png");
      Read(*this, source);
      b.before(*this);
      Write(*this, base);
      const size_t clearBefore = Clear(AlphaOf(base));
      for (const Paint& p : paints) {
        const bool fill = std::string(p.name) == "FloodFill";
        if (fill && !b.keepsHiddenColours) continue;
        SCOPED_TRACE(source + " " + b.name + ": " + p.name);
        Read(*this, source);
        b.before(*this);
        p.draw(*this);
        const bool sameColour = std::string(p.name).find("in black") != std::string::npos && source == s.smiley;
        // Painted in the transparent colour, every pixel the paint covers is transparent (at every
        // depth, whatever it showed); in another colour, opaque.
        const std::string expected =
            sameColour ? vltest::Run("convert " + vltest::Quote(base) + " -alpha extract +antialias -fill black -stroke black " +
                                         p.magick(*this) + " -depth 8 gray:-",
                                     false)
                             .output
                       : Magick(base, "+antialias -fill red -stroke red " + p.magick(*this) + " -alpha extract");
        if (!sameColour) {
          ASSERT_LT(Clear(expected), clearBefore);
        }
        for (const char* name : {"drawn.png", "drawn.gif"}) {
          const std::string out = s.dir.file(name);
          Write(*this, out);
          EXPECT_EQ(AlphaDifference(AlphaOf(out), expected), "") << name;
        }
      }
    }
  }
}

// Every member that lays colour, in colours no pixel under it has: it opens exactly the pixels
// whose colour it changes, as ImageMagick reads the two files. (Where it does not lay colour, a
// hatch's gaps, the pixels stay transparent.)
TEST_F(InteropKeptTransparency, EveryMemberThatPaintsOpensThePixelsItChanges) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string source = dir.file("smiley.gif"), brush = dir.file("brush.bmp");
  RunOk(std::string("convert ") + kSmiley + " " + vltest::Quote(source));
  // Two oranges, which the smiley's palette shows as its yellow.
  RunOk("convert -size 3x3 xc:'#FF8000' -fill '#FFC000' -draw 'point 1,1' -type TrueColor BMP3:" +
        vltest::Quote(brush));
  auto I = [](int v) { return Variant::Int32(v); };
  auto shape = [&](const char16_t* member, std::vector<Variant> args) {
    return [=](vltest::ManageFixture& t) { ASSERT_EQ(t.call(member, args).hr, com::S_OK) << vl::U8(member); };
  };
  const struct {
    const char* name;
    std::function<void(vltest::ManageFixture&)> paint;
  } paints[] = {
      {"Line", shape(u"Line", {I(0), I(2), I(20), I(12)})},
      {"DrawLine", shape(u"DrawLine", {I(0), I(0), I(20), I(5)})},
      {"Arc", shape(u"Arc", {I(1), I(1), I(25), I(20), I(25), I(1), I(1), I(20)})},
      {"Chord", shape(u"Chord", {I(1), I(1), I(25), I(20), I(25), I(1), I(1), I(20)})},
      {"Pie", shape(u"Pie", {I(1), I(1), I(25), I(20), I(25), I(1), I(1), I(20)})},
      {"Ellipse", shape(u"Ellipse", {I(1), I(1), I(20), I(14)})},
      {"Rectangle", shape(u"Rectangle", {I(1), I(1), I(20), I(14)})},
      {"RoundRect", shape(u"RoundRect", {I(1), I(1), I(20), I(14), I(6), I(6)})},
      {"Arc3XY", shape(u"Arc3XY", {I(2), I(10), I(10), I(2), I(18), I(10)})},
      {"Circle3XY", shape(u"Circle3XY", {I(2), I(10), I(10), I(2), I(18), I(10)})},
      {"CircleCR", shape(u"CircleCR", {I(10), I(10), I(6)})},
      {"FloodFill", shape(u"FloodFill", {I(1), I(1)})},
      {"FillToBorder", shape(u"FillToBorder", {I(1), I(1), Variant::String(u"FFFF00")})},
      {"Polygon",
       [=](vltest::ManageFixture& t) {
         for (const auto& [x, y] : {std::pair{1, 1}, {20, 3}, {6, 15}})
           ASSERT_EQ(t.call(u"PointAdd", {I(x), I(y)}).hr, com::S_OK);
         ASSERT_EQ(t.call(u"Polygon").hr, com::S_OK);
       }},
      {"PolyBezier",
       [=](vltest::ManageFixture& t) {
         for (const auto& [x, y] : {std::pair{1, 1}, {20, 1}, {1, 15}, {20, 15}})
           ASSERT_EQ(t.call(u"BezierPointAdd", {I(x), I(y)}).hr, com::S_OK);
         ASSERT_EQ(t.call(u"PolyBezier").hr, com::S_OK);
       }},
      {"Rectangle with a hatch",
       [=](vltest::ManageFixture& t) {
         t.put(u"BrushStyle", I(5));
         t.put(u"PenStyle", I(5));
         ASSERT_EQ(t.call(u"Rectangle", {I(0), I(0), I(20), I(14)}).hr, com::S_OK);
       }},
      {"Rectangle with a bitmap brush",
       [=](vltest::ManageFixture& t) {
         ASSERT_EQ(t.call(u"SetBitmapBrush", {Variant::String(vl::W(brush))}).hr, com::S_OK);
         ASSERT_EQ(t.call(u"Rectangle", {I(0), I(0), I(20), I(14)}).hr, com::S_OK);
       }},
      {"Text",
       [=](vltest::ManageFixture& t) {
         t.put(u"TextOpaque", Variant::Bool(false));
         ASSERT_EQ(t.call(u"Text", {I(0), I(-1), Variant::String(u"Wm")}).hr, com::S_OK);
       }},
      {"Text faded",
       [=](vltest::ManageFixture& t) {
         t.put(u"TextOpaque", Variant::Bool(false));
         t.put(u"TextTransPercent", I(40));
         ASSERT_EQ(t.call(u"Text", {I(0), I(-1), Variant::String(u"Wm")}).hr, com::S_OK);
       }},
      {"Text wrapped",
       [=](vltest::ManageFixture& t) {
         t.put(u"TextWrap", Variant::Bool(true));
         t.put(u"TextRectX", I(20));
         ASSERT_EQ(t.call(u"Text", {I(0), I(-1), Variant::String(u"Wm Wm")}).hr, com::S_OK);
       }},
      {"ArcText", shape(u"ArcText", {I(32), I(24), I(23), I(140), Variant::String(u"WMW"), Variant::Bool(false),
                                    Variant::Bool(true)})},
  };
  for (const bool wide : {false, true}) {
    for (const auto& p : paints) {
      SCOPED_TRACE(std::string(wide ? "ColorDepth 24: " : "own depth: ") + p.name);
      Read(*this, source);
      if (wide) put(u"ColorDepth", I(24));
      const std::string base = dir.file("base.png"), drawn = dir.file("drawn.png");
      Write(*this, base);
      put(u"PenColor", Variant::String(u"FF00FF"));
      put(u"BrushColor", Variant::String(u"00FFFF"));
      put(u"TextColor", Variant::String(u"FF00FF"));
      put(u"TextSize", I(14));
      p.paint(*this);
      Write(*this, drawn);
      // Colour and alpha at once, four bytes a pixel.
      auto rgba = [](const std::string& file) {
        return vltest::Run("convert " + vltest::Quote(file) + " -depth 8 rgba:-", false).output;
      };
      const std::string before = rgba(base), after = rgba(drawn);
      ASSERT_EQ(after.size(), before.size());
      std::string expected, alpha;
      for (size_t i = 0; i < before.size(); i += 4) {
        expected += before.compare(i, 3, after, i, 3) != 0 ? '\xFF' : before[i + 3];
        alpha += after[i + 3];
      }
      ASSERT_LT(Clear(expected), Clear(AlphaOf(base)));
      EXPECT_EQ(AlphaDifference(alpha, expected), "");
      ASSERT_EQ(call(u"ClearBitmapBrush").hr, com::S_OK);
      put(u"BrushStyle", I(0));
      put(u"PenStyle", I(0));
      put(u"TextWrap", Variant::Bool(false));
      put(u"TextTransPercent", I(0));
    }
  }
}

TEST_F(InteropKeptTransparency, DrawingOnAKeptAlphaChannelLeavesTheChannelAsItIs) {
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  const std::string source = dir.file("rgba.png");
  RunOk(std::string("convert ") + kAlphaCircle + " " + vltest::Quote(source));
  const std::string alpha = AlphaOf(source);
  for (const Paint& p : Paints()) {
    SCOPED_TRACE(p.name);
    Read(*this, source);
    put(u"KeepAlpha", Variant::Bool(true));
    p.draw(*this);
    EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"True");
    Write(*this, dir.file("drawn.png"));
    EXPECT_EQ(AlphaDifference(AlphaOf(dir.file("drawn.png")), alpha), "");
  }
}

TEST_F(InteropKeptTransparency, AGifOfAnAlphaChannelIsFlattenedOntoTheBackground) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("gifsicle");
  Sources s;
  // The channel PaletteToAlpha builds of a GIF's index, and one of a PNG (alpha 0 and 255 only):
  // PNG keeps it; GIF output flattens it for good, so no pixel is transparent there. (The
  // transparent colour stays a setting: the smiley's, black, would then name its eyes, which the
  // plain GIF's colour names no pixel of the flattened image.)
  for (const std::string& source : {s.smiley, s.plain}) {
    SCOPED_TRACE(source);
    const std::string expected = AlphaOf(source);
    Read(*this, source);
    ASSERT_EQ(call(u"PaletteToAlpha").hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"True");
    const std::string png = s.dir.file("alpha.png"), gif = s.dir.file("alpha.gif");
    Write(*this, png);
    EXPECT_EQ(AlphaDifference(AlphaOf(png), expected), "");
    if (source == s.smiley) continue;
    Read(*this, source);
    ASSERT_EQ(call(u"PaletteToAlpha").hr, com::S_OK);
    Write(*this, gif);
    EXPECT_EQ(Clear(AlphaOf(gif)), 0u);
    EXPECT_EQ(GifsicleTransparentIndex(gif), -1);
    EXPECT_EQ(vltest::Text(get(u"HasAlpha").value), u"False");
  }
  const std::string rgba = s.dir.file("rgba.png"), ours = s.dir.file("ours.gif");
  RunOk(std::string("convert ") + kAlphaCircle + " " + vltest::Quote(rgba));
  Read(*this, rgba);
  put(u"BackgroundColor", Variant::String(u"FF8000"));
  Write(*this, ours);
  EXPECT_EQ(Clear(AlphaOf(ours)), 0u);
  EXPECT_EQ(GifsicleTransparentIndex(ours), -1);
  // The clear ground shows the background colour, as ImageMagick flattens it onto that colour.
  const std::string flat = Magick(rgba, "-background '#FF8000' -flatten");
  EXPECT_EQ(Magick(ours, "-alpha off"), flat);
}

}  // namespace kept_transparency
}  // namespace vl::server
