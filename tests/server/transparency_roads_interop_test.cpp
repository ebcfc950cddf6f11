// What ImageMagick, Pillow and gifsicle read of the transparency the object writes after edits:
// a GIF whose transparent index repeats a colour that other pixels show keeps exactly its
// transparent pixels through every geometry member, through leaving its palette and through a
// merge; palette alpha is flattened as an alpha channel is; a 16-bit transparent colour stays
// transparent in GIF. The source files are made by Pillow and ImageMagick in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/transparency_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace transparency_roads {

using com::Variant;
using InteropTransparencyRoads = vltest::ManageFixture;

using namespace vltest::transparency;

// 107 x 76 pixels, as the GIF of a graphics toolkit's test set: entry 21 (transparent) repeats
// the colour of entry 16, which the left of an ellipse shows; the background outside the
// ellipse is the transparent index.
const char* const kRepeatedColourGif = R"(
import sys
from PIL import Image
W, H = 107, 76
im = Image.new('P', (W, H))
pal = []
for i in range(256):
    pal += [(i * 37) % 256, (i * 91) % 256, (i * 13) % 256]
pal[21 * 3:21 * 3 + 3] = pal[16 * 3:16 * 3 + 3]
im.putpalette(pal)
px = im.load()
for y in range(H):
    for x in range(W):
        if (x - 53) ** 2 / 40 ** 2 + (y - 38) ** 2 / 28 ** 2 > 1:
            px[x, y] = 21
        elif x < 60:
            px[x, y] = 16
        else:
            px[x, y] = 1 + (x * 7 + y * 3) % 5
im.save(sys.argv[1] + '/repeated.gif', transparency=21, optimize=False, interlace=False)
)";

// The alpha a drop-or-repeat resize makes of an alpha: destination (x, y) shows source
// (x * W div w, y * H div h).
std::string Sampled(const std::string& alpha, int W, int H, int w, int h) {
  std::string out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(alpha[size_t(y * H / h) * W + size_t(x * W / w)]);
  return out;
}

TEST_F(InteropTransparencyRoads, ARepeatedTransparentColourStaysOnItsPixelsThroughEveryGeometryMember) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("gifsicle");
  vltest::TempDir dir;
  Pillow(dir, kRepeatedColourGif);
  const std::string source = dir.file("repeated.gif");
  ASSERT_EQ(GifsicleTransparentIndex(source), 21);
  const std::string alpha = AlphaOf(source);
  ASSERT_EQ(alpha.size(), size_t(107 * 76));
  ASSERT_GT(Clear(alpha), 4000u);
  const std::string sampled = Sampled(alpha, 107, 76, 52, 38);
  // What ImageMagick makes of the same file by the same member, where it has one.
  auto magick = [&](const std::string& ops) {
    return vltest::Run("convert " + vltest::Quote(source) + " " + ops + " -alpha extract -depth 8 gray:-", false).output;
  };
  const struct {
    const char* name;
    std::u16string member;
    std::vector<Variant> args;
    std::string expected;
  } cases[] = {
      {"Resize", u"Resize", {Variant::Int32(52), Variant::Int32(38)}, sampled},
      {"ResizeFit", u"ResizeFit", {Variant::Int32(52), Variant::Int32(52)}, Sampled(alpha, 107, 76, 52, 36)},
      {"Scale", u"Scale", {Variant::Int32(50)}, Sampled(alpha, 107, 76, 53, 38)},
      {"Rotate 90", u"Rotate", {Variant::Float(90)}, magick("-rotate -90")},
      {"Rotate 180", u"Rotate", {Variant::Float(180)}, magick("-rotate 180")},
      {"FlipX", u"FlipX", {}, magick("-flip")},
      {"FlipY", u"FlipY", {}, magick("-flop")},
      {"Crop", u"Crop", {Variant::Int32(5), Variant::Int32(4), Variant::Int32(65), Variant::Int32(50)},
       magick("-crop 60x46+5+4 +repage")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read(*this, source);
    ASSERT_EQ(call(c.member, c.args).hr, com::S_OK);
    const std::string png = dir.file("out.png"), gif = dir.file("out.gif");
    Write(*this, png);
    Write(*this, gif);
    ASSERT_GT(Clear(c.expected), 0u);
    EXPECT_EQ(AlphaOf(png), c.expected);
    EXPECT_EQ(AlphaOf(gif), c.expected);
    EXPECT_GE(GifsicleTransparentIndex(gif), 0);
  }
  // Turned by 45 degrees and extended past its sides (BGColor is the transparent colour after
  // the read): the corners and the border added are transparent too, the ellipse's middle not.
  for (const auto& [member, args] : std::vector<std::pair<std::u16string, std::vector<Variant>>>{
           {u"Rotate", {Variant::Float(45)}},
           {u"Crop", {Variant::Int32(-10), Variant::Int32(-10), Variant::Int32(117), Variant::Int32(86)}}}) {
    SCOPED_TRACE(U8(member));
    Read(*this, source);
    ASSERT_EQ(call(member, args).hr, com::S_OK);
    const std::string gif = dir.file("extended.gif");
    Write(*this, gif);
    const std::string extended = AlphaOf(gif);
    const int w = std::atoi(vltest::Run("identify -format %w " + vltest::Quote(gif)).output.c_str());
    const int h = std::atoi(vltest::Run("identify -format %h " + vltest::Quote(gif)).output.c_str());
    ASSERT_EQ(extended.size(), size_t(w) * size_t(h));
    EXPECT_EQ(extended.front(), '\0');
    EXPECT_EQ(extended.back(), '\0');
    EXPECT_EQ(extended[size_t(h / 2) * size_t(w) + size_t(w / 2)], '\xFF');
    EXPECT_GT(Clear(extended), Clear(alpha));
  }
}

// 12 x 8 pixels: the top half is entry 1, transparent; the bottom half entry 0, shown; both red.
const char* const kRedTwiceGif = R"(
import sys
from PIL import Image
im = Image.new('P', (12, 8))
im.putpalette([255, 0, 0, 255, 0, 0, 0, 0, 255] + [0] * 759)
px = im.load()
for y in range(8):
    for x in range(12):
        px[x, y] = 1 if y < 4 else 0
im.save(sys.argv[1] + '/red.gif', transparency=1, optimize=False)
)";

std::string Rows(int count, const std::string& row) {
  std::string out;
  for (int i = 0; i < count; ++i) out += row;
  return out;
}

TEST_F(InteropTransparencyRoads, TheFilesIndexDecidesOnceTheImageLeavesItsPalette) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  Pillow(dir, kRedTwiceGif);
  const std::string source = dir.file("red.gif");
  const std::string topClear = Rows(48, std::string(1, '\0')) + Rows(48, std::string(1, '\xFF'));
  ASSERT_EQ(AlphaOf(source), topClear);
  const std::string red = Rows(48, std::string("\xFF\0\0", 3));
  const struct {
    const char* name;
    std::u16string member;
    std::vector<Variant> args;
    bool gif;  // the result is also written as GIF (PaletteToAlpha leaves an alpha channel)
  } cases[] = {
      {"ColorDepth", u"", {}, true},
      {"Sharpen", u"Sharpen", {}, true},
      {"Blur", u"Blur", {}, true},
      {"PaletteToAlpha", u"PaletteToAlpha", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read(*this, source);
    if (c.member.empty())
      put(u"ColorDepth", Variant::Int32(24));
    else
      ASSERT_EQ(call(c.member, c.args).hr, com::S_OK);
    EXPECT_EQ(vltest::Text(get(u"ColorDepth").value), u"24");
    std::vector<std::string> outputs = {dir.file("out.png")};
    if (c.gif) outputs.push_back(dir.file("out.gif"));
    for (const std::string& out : outputs) {
      Write(*this, out);
      EXPECT_EQ(AlphaOf(out), topClear) << out;
      EXPECT_EQ(Magick(out, "-alpha off").substr(48 * 3), red) << out;
    }
  }
  // The index a resampling resize leaves: transparent pixels stay where they were, none added.
  Read(*this, source);
  put(u"Resample", Variant::Bool(true));
  ASSERT_EQ(call(u"Resize", {Variant::Int32(24), Variant::Int32(16)}).hr, com::S_OK);
  put(u"Resample", Variant::Bool(false));
  Write(*this, dir.file("resampled.png"));
  EXPECT_EQ(AlphaOf(dir.file("resampled.png")), Rows(192, std::string(1, '\0')) + Rows(192, std::string(1, '\xFF')));

  // A transparent colour the script gives decides as a colour: every red pixel. (The colour the
  // file named, put again, changes nothing: the script names another first.)
  Read(*this, source);
  put(u"TransparentColor", Variant::String(u"FE0000"));
  put(u"TransparentColor", Variant::String(u"FF0000"));
  ASSERT_EQ(call(u"PaletteToAlpha").hr, com::S_OK);
  Write(*this, dir.file("colour.png"));
  EXPECT_EQ(Clear(AlphaOf(dir.file("colour.png"))), 96u);
}

TEST_F(InteropTransparencyRoads, AGifLogoMergedShowsItsPixelsOfTheTransparentColour) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  vltest::TempDir dir;
  Pillow(dir, kRedTwiceGif);
  const std::string logo = dir.file("red.gif"), back = dir.file("back.bmp");
  RunOk("convert -size 20x12 xc:white -type TrueColor " + vltest::Quote(back));
  // ImageMagick's own merge: the 48 red pixels of the bottom half, the rest white.
  RunOk("convert " + vltest::Quote(back) + " " + vltest::Quote(logo) + " -geometry +3+2 -composite " +
        vltest::Quote(dir.file("magick.bmp")));
  const std::string expected = Magick(dir.file("magick.bmp"), "-alpha off");
  ASSERT_EQ(size_t(std::count(expected.begin(), expected.end(), '\0')) / 2, 48u);
  for (const bool front : {false, true}) {
    SCOPED_TRACE(front);
    if (front) {
      // The logo as the current image, placed onto the background.
      Read(*this, logo);
      ASSERT_EQ(call(u"MergeFront", {Variant::String(W(back)), Variant::Int32(3), Variant::Int32(2)}).hr, com::S_OK);
    } else {
      Read(*this, back);
      ASSERT_EQ(call(u"MergeBack", {Variant::String(W(logo)), Variant::Int32(3), Variant::Int32(2)}).hr, com::S_OK);
    }
    Write(*this, dir.file("merged.bmp"));
    EXPECT_EQ(Magick(dir.file("merged.bmp"), "-alpha off"), expected);
  }
}

// 16 x 12 pixels of four colours in a palette, with alpha 0, 128, 255 and 200: the left quarter
// fully clear, the rest partly or not at all.
const char* const kPaletteAlphaPng = R"(
import sys
from PIL import Image
im = Image.new('P', (16, 12))
im.putpalette([200, 30, 40, 10, 220, 30, 20, 40, 230, 250, 250, 10] + [0] * 756)
px = im.load()
for y in range(12):
    for x in range(16):
        px[x, y] = x // 4
im.save(sys.argv[1] + '/alpha.png', transparency=bytes([0, 128, 255, 200]))
)";

TEST_F(InteropTransparencyRoads, PaletteAlphaIsFlattenedAsAnAlphaChannelIs) {
  REQUIRE_TOOL(kPython);
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("compare");
  REQUIRE_TOOL("pngcheck");
  REQUIRE_TOOL("gifsicle");
  vltest::TempDir dir;
  Pillow(dir, kPaletteAlphaPng);
  const std::string source = dir.file("alpha.png");
  const auto check = vltest::Run("pngcheck -v " + vltest::Quote(source));
  ASSERT_NE(check.output.find("tRNS"), std::string::npos) << check.output;
  ASSERT_NE(check.output.find("palette"), std::string::npos) << check.output;
  // ImageMagick flattens the picture onto the background colour.
  const std::string flat = dir.file("flat.bmp");
  RunOk("convert " + vltest::Quote(source) + " -background '#336699' -flatten -type TrueColor " + vltest::Quote(flat));
  for (const char* name : {"out.bmp", "out.pcx", "out.gif"}) {
    SCOPED_TRACE(name);
    Read(*this, source);
    put(u"BackgroundColor", Variant::String(u"336699"));
    Write(*this, dir.file(name));
    // The colours alone (a GIF's transparent entry shows the background under it).
    const std::string colours = dir.file(std::string(name) + ".bmp");
    RunOk("convert " + vltest::Quote(dir.file(name)) + " -alpha off -type TrueColor " + vltest::Quote(colours));
    EXPECT_LE(vltest::PeakChannelDifference(colours, flat), 1.0);
  }
  // The GIF: the fully clear quarter (48 pixels) is transparent, nothing else.
  std::string clearQuarter;
  for (int p = 0; p < 16 * 12; ++p) clearQuarter.push_back(p % 16 < 4 ? '\0' : '\xFF');
  EXPECT_EQ(AlphaOf(dir.file("out.gif")), clearQuarter);
  EXPECT_EQ(GifsicleTransparentIndex(dir.file("out.gif")), 0);
  // The JPEG, within what its compression changes, in the middle of each of the four columns
  // (their edges blur in its subsampled colour).
  Read(*this, source);
  put(u"BackgroundColor", Variant::String(u"336699"));
  put(u"JpegQuality", Variant::Int32(100));
  Write(*this, dir.file("out.jpg"));
  const std::string jpeg = Magick(dir.file("out.jpg"), "-alpha off"), expected = Magick(flat, "-alpha off");
  ASSERT_EQ(jpeg.size(), expected.size());
  for (int column : {2, 6, 10, 14})
    for (int c = 0; c < 3; ++c) {
      const size_t at = (size_t(6) * 16 + size_t(column)) * 3 + size_t(c);
      EXPECT_LE(std::abs(int(uint8_t(jpeg[at])) - int(uint8_t(expected[at]))), 8) << column << " " << c;
    }
}

TEST_F(InteropTransparencyRoads, ASixteenBitTransparentColourStaysTransparentInGif) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("pngcheck");
  REQUIRE_TOOL("gifsicle");
  vltest::TempDir dir;
  // 48-bit RGB with a tRNS colour, as ImageMagick writes it; the 8-bit twin beside it.
  const std::string wide = dir.file("rgb16.png"), narrow = dir.file("rgb8.png");
  const std::string picture =
      "-size 30x20 xc:'#102030' -fill '#405060' -draw 'rectangle 0,0 14,19' -transparent '#102030' "
      "-define png:color-type=2 ";
  RunOk("convert " + picture + "-define png:bit-depth=16 " + vltest::Quote(wide));
  RunOk("convert " + picture + "-define png:bit-depth=8 " + vltest::Quote(narrow));
  for (const std::string& png : {wide, narrow}) {
    SCOPED_TRACE(png);
    const auto check = vltest::Run("pngcheck -v " + vltest::Quote(png));
    ASSERT_NE(check.output.find("tRNS"), std::string::npos) << check.output;
    const std::string expected = AlphaOf(png);
    ASSERT_EQ(Clear(expected), 300u);
    Read(*this, png);
    const std::string gif = dir.file("out.gif");
    Write(*this, gif);
    EXPECT_EQ(AlphaOf(gif), expected);
    EXPECT_GE(GifsicleTransparentIndex(gif), 0);
  }
  ASSERT_NE(vltest::Run("pngcheck -v " + vltest::Quote(wide)).output.find("48-bit RGB"), std::string::npos);
}

}  // namespace transparency_roads
}  // namespace vl::server
