// One answer to which pixels are transparent, read back by Pillow from the GIF and PNG files one
// object writes, on the pictures of the transparency tests (transparency_testing.h):
// - a GIF and a PNG written from one state show the same transparent pixels;
// - a put of the value a property has, and ClearAlpha without a channel, change nothing;
// - drawing in the transparent colour makes every pixel it paints transparent, after the pixels
//   were settled by a GIF as before;
// - edits never change the transparent colour setting;
// - palette alpha's clear pixels stay clear in every write after the first GIF;
// - colour edits keep marked pixels, and follow the colour once the script names one;
// - palette transparency is one fact: TransparentPalette, HasAlpha and every output agree, before
//   and after a put of the value it reads, on a grey palette as on a colour one; a put of
//   Transparent ends it, and so does a merge onto a ground with an alpha channel;
// - a put of the depth the image has keeps its alpha channel, and two GIFs of one state are one
//   file.
// Every expected count is worked out by hand from the pictures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/transparency_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace transparency_answer {

using com::Variant;
using namespace vltest::transparency;

struct InteropTransparencyAnswer : InteropFixture {};

Variant S(const std::u16string& text) { return Variant::String(text); }

// The clear pixels of a file as Pillow reads it, one byte a pixel (1 clear), with its size.
std::vector<uint8_t> PillowClear(const Pictures& p, const std::string& file, int& width) {
  const std::string script = p.dir.file("clear.py");
  vltest::WriteBytes(script, vltest::BytesOf("import sys\nfrom PIL import Image\n"
                                             "im = Image.open(sys.argv[1]).convert('RGBA')\n"
                                             "print(im.width)\n"
                                             "print(''.join('1' if a == 0 else '0' for a in im.getchannel('A').getdata()))\n"));
  const auto r = vltest::Run(std::string(kPython) + " " + vltest::Quote(script) + " " + vltest::Quote(file));
  EXPECT_EQ(r.status, 0) << r.output;
  const size_t line = r.output.find('\n');
  width = std::atoi(r.output.c_str());
  std::vector<uint8_t> clear;
  for (size_t i = line + 1; i < r.output.size() && r.output[i] != '\n'; ++i) clear.push_back(r.output[i] == '1');
  return clear;
}

// Nothing when the clear pixels of the file are those `expected` says; else how they differ.
std::string ClearDifference(const Pictures& p, const std::string& file, const std::function<bool(int, int)>& expected) {
  int width = 0;
  const std::vector<uint8_t> clear = PillowClear(p, file, width);
  if (width <= 0) return "Pillow read no width";
  size_t differ = 0, count = 0;
  std::string first;
  for (size_t i = 0; i < clear.size(); ++i) {
    const int x = int(i % size_t(width)), y = int(i / size_t(width));
    count += clear[i];
    if (bool(clear[i]) != expected(x, y) && differ++ == 0)
      first = " the first (" + std::to_string(x) + ", " + std::to_string(y) + ")";
  }
  return differ == 0 ? std::string() : std::to_string(differ) + " pixels differ," + first + "; " + std::to_string(count) + " clear";
}

// GIF, a second GIF and PNG, each read back: every one shows exactly the expected clear pixels.
void ExpectEveryOutput(InteropTransparencyAnswer& t, const Pictures& p, const std::string& name,
                       const std::function<bool(int, int)>& expected) {
  for (const char* ext : {".gif", "-2.gif", ".png"}) {
    const std::string out = p.dir.file(name + ext);
    Write(t, out);
    EXPECT_EQ(ClearDifference(p, out, expected), "") << name << ext;
  }
}

bool LeftHalf(int x, int) { return x < 30; }

// ---- One state, one answer --------------------------------------------------------------------

TEST_F(InteropTransparencyAnswer, APaletteImageWritesItsTransparentPixelsAlikeToGifAndPng) {
  Pictures p;
  const struct {
    const char* name;
    std::function<void(InteropTransparencyAnswer&)> make;
    std::function<bool(int, int)> expected;
  } cases[] = {
      // half.gif: its left half is its transparent entry 0 (00FF00), which no other entry holds.
      {"keyed GIF, ClearAlpha", [&](auto& t) {
         Read(t, p.gif);
         Do(t, u"ClearAlpha");
       },
       LeftHalf},
      {"keyed GIF, CombineAlphaWithBG (the colour decides: its first entry)", [&](auto& t) {
         Read(t, p.gif);
         Do(t, u"CombineAlphaWithBG");
       },
       LeftHalf},
      {"NewImage in the transparent colour, 8 bits", [&](auto& t) {
         t.put(u"Transparent", Variant::Bool(true));
         t.put(u"TransparentColor", S(u"FF00FF"));
         Do(t, u"NewImage", {Variant::Int32(30), Variant::Int32(20), S(u"FF00FF")});
         t.put(u"ColorDepth", Variant::Int32(8));
       },
       [](int, int) { return true; }},
      // grey.png: pixel (x, y) is the grey (4x + y) mod 256; 16 is (0..4 at y 16, 12, 8, 4, 0) and
      // 272 - 256 at (59, 36): six pixels. The PNG names the grey level, the GIF the index.
      {"grey PNG, a grey transparent colour", [&](auto& t) {
         Read(t, p.dir.file("grey.png"));
         t.put(u"Transparent", Variant::Bool(true));
         t.put(u"TransparentColor", S(u"101010"));
       },
       [](int x, int y) { return (4 * x + y) % 256 == 16; }},
  };
  Pillow(p.dir, "import sys\nfrom PIL import Image\n"
                "im = Image.new('L', (60, 40))\n"
                "im.putdata([(4 * x + y) % 256 for y in range(40) for x in range(60)])\n"
                "im.save(sys.argv[1] + '/grey.png')\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(*this);
    ExpectEveryOutput(*this, p, "one-state", c.expected);
  }
}

// ---- Puts that change nothing ---------------------------------------------------------------

// The photo under the mask, flattened onto FF00FF, its transparent colour, by a GIF: the left half
// clear, the photo's own FF00FF block (x 40..49, y 25..34) shown whole.
void Settle(InteropTransparencyAnswer& t, const Pictures& p) {
  Read(t, p.photo);
  t.put(u"Transparent", Variant::Bool(true));
  t.put(u"TransparentColor", S(u"FF00FF"));
  t.put(u"BackgroundColor", S(u"FF00FF"));
  Do(t, u"LoadAlphaAsBMP", {S(W(p.mask))});
  Write(t, p.dir.file("settled.gif"));
}

bool InBlock(int x, int y) { return x >= 40 && x < 50 && y >= 25 && y < 35; }

TEST_F(InteropTransparencyAnswer, APutOfTheValueAPropertyHasChangesNothing) {
  Pictures p;
  Settle(*this, p);
  ASSERT_EQ(ClearDifference(p, p.dir.file("settled.gif"), LeftHalf), "");
  const auto png = [&] { return vltest::ArrayBytes(get(u"PNGData").value); };
  const auto gif = [&] { return vltest::ArrayBytes(get(u"GifData").value); };
  const std::vector<uint8_t> pngBefore = png(), gifBefore = gif();
  const struct {
    const char* name;
    std::function<void()> put;
  } puts[] = {
      {"TransparentColor", [&] { put(u"TransparentColor", S(u"FF00FF")); }},
      {"BGColor", [&] { put(u"BGColor", S(u"ff00ff")); }},
      {"Transparent", [&] { put(u"Transparent", Variant::Bool(true)); }},
      {"TransparentPalette", [&] { put(u"TransparentPalette", Variant::Bool(false)); }},
      {"ClearAlpha without a channel", [&] { Do(*this, u"ClearAlpha"); }},
  };
  for (const auto& c : puts) {
    SCOPED_TRACE(c.name);
    c.put();
    EXPECT_EQ(png(), pngBefore);
    EXPECT_EQ(gif(), gifBefore);
  }
  ExpectEveryOutput(*this, p, "after-puts", LeftHalf);
  // A GIF's own index, put back as the colour it has: a colour edit keeps the marked pixels.
  Read(*this, p.gif);
  put(u"TransparentColor", S(u"00FF00"));
  Do(*this, u"Brightness", {Variant::Int32(20)});
  ExpectEveryOutput(*this, p, "keyed-brightness", LeftHalf);
}

// ---- Drawing in the transparent colour --------------------------------------------------------

TEST_F(InteropTransparencyAnswer, DrawingInTheTransparentColourMakesEveryPixelItPaintsTransparent) {
  Pictures p;
  Settle(*this, p);
  // 35..44 x 20..29, a quarter of it over the shown FF00FF block (40..44 x 25..29).
  put(u"BrushStyle", Variant::Int32(0));
  put(u"BrushColor", S(u"FF00FF"));
  put(u"PenColor", S(u"FF00FF"));
  Do(*this, u"Rectangle", {Variant::Int32(35), Variant::Int32(20), Variant::Int32(45), Variant::Int32(30)});
  const auto painted = [](int x, int y) { return x >= 35 && x < 45 && y >= 20 && y < 30; };
  ExpectEveryOutput(*this, p, "painted", [&](int x, int y) { return x < 30 || painted(x, y); });
  // Another colour over clear pixels shows them.
  put(u"BrushColor", S(u"0000FF"));
  put(u"PenColor", S(u"0000FF"));
  Do(*this, u"Rectangle", {Variant::Int32(0), Variant::Int32(0), Variant::Int32(10), Variant::Int32(10)});
  ExpectEveryOutput(*this, p, "shown", [&](int x, int y) { return (x < 30 && !(x < 10 && y < 10)) || painted(x, y); });
}

// ---- The setting stays the script's ----------------------------------------------------------

TEST_F(InteropTransparencyAnswer, EditsNeverChangeTheTransparentColourSetting) {
  Pictures p;
  Settle(*this, p);
  Do(*this, u"GrayScale");
  EXPECT_EQ(Value(*this, u"TransparentColor"), "FF00FF");
  ExpectEveryOutput(*this, p, "grey", LeftHalf);
  // The next image, a BMP, which names no transparent colour: the colour decides, the block.
  RunOk("convert " + vltest::Quote(p.photo) + " -type TrueColor " + vltest::Quote(p.dir.file("photo.bmp")));
  Read(*this, p.dir.file("photo.bmp"));
  ExpectEveryOutput(*this, p, "bmp", InBlock);
  // A GIF's colour, after edits of its palette, is still the one the file named.
  Read(*this, p.gif);
  Do(*this, u"Invert");
  Do(*this, u"GrayScale");
  EXPECT_EQ(Value(*this, u"TransparentColor"), "00FF00");
  ExpectEveryOutput(*this, p, "gif-edited", LeftHalf);
}

// ---- Palette alpha's clear pixels ---------------------------------------------------------------

TEST_F(InteropTransparencyAnswer, PaletteAlphasClearPixelsStayClearAfterTheFirstGif) {
  Pictures p;
  // Columns of red, green, blue and white, the red ones clear, the green half clear.
  Pillow(p.dir, "import sys\nfrom PIL import Image\n"
                "im = Image.open(sys.argv[1] + '/plain.png')\n"
                "im.save(sys.argv[1] + '/clear-red.png', transparency=bytes([0, 128, 255, 255]))\n");
  Read(*this, p.dir.file("clear-red.png"));
  // The clear entry flattens to the background: navy, which no entry shows.
  put(u"BackgroundColor", S(u"000080"));
  ASSERT_EQ(Value(*this, u"TransparentPalette"), "True");
  ASSERT_EQ(Value(*this, u"Transparent"), "False");
  // The first GIF flattens for good; it and every later output show the red column clear.
  ExpectEveryOutput(*this, p, "clear-red", [](int x, int) { return x % 4 == 0; });
  EXPECT_EQ(Value(*this, u"TransparentPalette"), "False");
  EXPECT_EQ(Value(*this, u"HasAlpha"), "False");
  // They are the image's own: turning the transparent colour on names pixels by it instead
  // (white, the default, is the fourth column).
  put(u"Transparent", Variant::Bool(true));
  ExpectEveryOutput(*this, p, "clear-red-colour", [](int x, int) { return x % 4 == 3; });
}

// ---- Colour edits -------------------------------------------------------------------------------

TEST_F(InteropTransparencyAnswer, ColourEditsKeepMarkedPixelsAndFollowTheColourTheScriptNames) {
  Pictures p;
  // four.png: quadrants of (200, 30, 40), (30, 160, 60), (20, 40, 230) and (250, 220, 10).
  Read(*this, p.four);
  put(u"Transparent", Variant::Bool(true));
  put(u"TransparentColor", S(u"C81E28"));
  const auto topLeft = [](int x, int y) { return x < 30 && y < 20; };
  ExpectEveryOutput(*this, p, "named", topLeft);
  // Inverted, no pixel shows the colour; inverted back, the quadrant does again.
  Do(*this, u"Invert");
  ExpectEveryOutput(*this, p, "inverted", [](int, int) { return false; });
  Do(*this, u"Invert");
  ExpectEveryOutput(*this, p, "back", topLeft);
  // The GIF's marked pixels stay through Invert and a change to 4 bits.
  Read(*this, p.gif);
  Do(*this, u"Invert");
  put(u"ColorDepth", Variant::Int32(4));
  ExpectEveryOutput(*this, p, "marked", LeftHalf);
  // At 24 bits, the script names a new colour: the marks end, and the pixels of that colour
  // decide. After Invert none is red; inverted back, the red quadrant (top right) is.
  Read(*this, p.gif);
  put(u"ColorDepth", Variant::Int32(24));
  Do(*this, u"Invert");
  put(u"TransparentColor", S(u"FF0000"));
  ExpectEveryOutput(*this, p, "named-after", [](int, int) { return false; });
  Do(*this, u"Invert");
  ExpectEveryOutput(*this, p, "named-back", [](int x, int y) { return x >= 30 && y < 20; });
}

// ---- Palette transparency, one fact ---------------------------------------------------------

// The pixels of a palette PNG that hold the index, as Pillow reads them.
std::function<bool(int, int)> PillowIndex(const Pictures& p, const std::string& file, int index) {
  const std::string script = p.dir.file("index.py");
  vltest::WriteBytes(script, vltest::BytesOf("import sys\nfrom PIL import Image\n"
                                             "im = Image.open(sys.argv[1])\nassert im.mode == 'P'\n"
                                             "print(im.width)\n"
                                             "print(''.join('1' if i == int(sys.argv[2]) else '0' for i in im.getdata()))\n"));
  const auto r = vltest::Run(std::string(kPython) + " " + vltest::Quote(script) + " " + vltest::Quote(file) + " " +
                             std::to_string(index));
  EXPECT_EQ(r.status, 0) << r.output;
  const int width = std::atoi(r.output.c_str());
  const std::string bits = r.output.substr(r.output.find('\n') + 1);
  return [width, bits](int x, int y) {
    const size_t i = size_t(y) * size_t(width) + size_t(x);
    return width > 0 && i < bits.size() && bits[i] == '1';
  };
}

// What TransparentPalette, HasAlpha and every output say agree, and a put of the value
// TransparentPalette reads changes none of them.
void ExpectPaletteState(InteropTransparencyAnswer& t, const Pictures& p, const std::string& name, bool on, bool hasAlpha,
                        const std::function<bool(int, int)>& expected) {
  for (int put = 0; put < 2; ++put) {
    SCOPED_TRACE(put ? "after a put of the value it reads" : "as it was");
    EXPECT_EQ(Value(t, u"TransparentPalette"), on ? "True" : "False");
    EXPECT_EQ(Value(t, u"HasAlpha"), hasAlpha ? "True" : "False");
    // A GIF flattens palette alpha for good: the PNG is written first, then the GIFs.
    for (const char* ext : {".png", ".gif", "-2.gif"}) {
      const std::string out = p.dir.file(name + std::to_string(put) + ext);
      Write(t, out);
      EXPECT_EQ(ClearDifference(p, out, expected), "") << name << ext;
      if (put == 0) break;
    }
    if (put == 0) t.put(u"TransparentPalette", Variant::Bool(on));
  }
}

TEST_F(InteropTransparencyAnswer, PaletteTransparencyIsOneFactThatHasAlphaAndEveryOutputTell) {
  Pictures p;
  // On before an alpha channel: the channel applies at 24 bits; flattened for 8 bits, the palette
  // alpha applies again. One colour, one entry: every pixel is entry 0, transparent.
  put(u"TransparentPalette", Variant::Bool(true));
  Do(*this, u"NewImage", {Variant::Int32(8), Variant::Int32(8), S(u"FF0000")});
  Do(*this, u"NewAlpha", {Variant::Int32(255)});
  EXPECT_EQ(Value(*this, u"TransparentPalette"), "True");
  put(u"ColorDepth", Variant::Int32(8));
  ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(0), {Variant::Int32(0)}).hr, com::S_OK);
  ExpectPaletteState(*this, p, "new-alpha", true, true, [](int, int) { return true; });

  // An RGBA PNG read brings an alpha channel of its own, which takes the place of the palette
  // transparency, as a file's transparent colour does: flattened for 8 bits, the image has no
  // transparency left, whatever the array says.
  ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(255), {Variant::Int32(0)}).hr, com::S_OK);
  put(u"TransparentPalette", Variant::Bool(true));
  Read(*this, p.png);
  EXPECT_EQ(Value(*this, u"TransparentPalette"), "False");
  put(u"ColorDepth", Variant::Int32(8));
  ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(0), {Variant::Int32(0)}).hr, com::S_OK);
  ExpectPaletteState(*this, p, "rgba-png", false, false, [](int, int) { return false; });
  ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(255), {Variant::Int32(0)}).hr, com::S_OK);

  // Turned on by the script once the RGBA PNG is read and flattened for 8 bits: exactly the pixels
  // of entry 0, as Pillow reads the indexes, are transparent.
  Read(*this, p.png);
  put(u"ColorDepth", Variant::Int32(8));
  const std::string indexes = p.dir.file("indexes.png");
  Write(*this, indexes);
  const auto entry0 = PillowIndex(p, indexes, 0);
  ASSERT_EQ(ClearDifference(p, indexes, [](int, int) { return false; }), "");
  put(u"TransparentPalette", Variant::Bool(true));
  ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(0), {Variant::Int32(0)}).hr, com::S_OK);
  ExpectPaletteState(*this, p, "rgba-png-on", true, true, entry0);
  ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(255), {Variant::Int32(0)}).hr, com::S_OK);
  size_t shown = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) shown += entry0(x, y);
  EXPECT_GT(shown, 0u);

  // On, then a 24-bit image read: the palette alpha waits, and nothing says it applies; at 8 bits
  // it does again.
  Read(*this, p.plain);
  ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(0), {Variant::Int32(1)}).hr, com::S_OK);
  put(u"TransparentPalette", Variant::Bool(true));
  const std::string bmp = p.dir.file("four.bmp");
  RunOk("convert " + vltest::Quote(p.four) + " -type TrueColor BMP3:" + vltest::Quote(bmp));
  Read(*this, bmp);
  ExpectPaletteState(*this, p, "bmp", true, false, [](int, int) { return false; });
}

// The palette index a pixel holds, as ColorIndex of the colour Pixel reads there.
int IndexAt(InteropTransparencyAnswer& t, int x, int y) {
  const auto colour = t.get(u"Pixel", {Variant::Int32(x), Variant::Int32(y)});
  EXPECT_EQ(colour.hr, com::S_OK);
  const auto index = t.call(u"ColorIndex", {colour.value});
  EXPECT_EQ(index.hr, com::S_OK);
  return std::atoi(U8(Text(index.value)).c_str());
}

TEST_F(InteropTransparencyAnswer, PaletteAlphaOnAGreyPaletteGoesIntoEveryOutput) {
  // photo.png's greys, (R + G + B) div 3 by GrayScale and ITU-R 601 luma by Pillow's grey PNG:
  // 90 and 82 top left, 83 and 110 top right, 96 and 56 bottom left, 160 and 205 bottom right,
  // 170 and 105 in the FF00FF block. No grey is another quadrant's, so the entry of (0, 0) is
  // the 600 pixels of the top-left quadrant and that of (45, 5) the top right outside the block.
  REQUIRE_TOOL("pngcheck");
  Pictures p;
  Pillow(p.dir, "import sys\nfrom PIL import Image\n"
                "Image.open(sys.argv[1] + '/photo.png').convert('L').save(sys.argv[1] + '/grey.png')\n");
  const struct {
    const char* name;
    std::function<void()> make;
    int topLeft, topRight;
  } greys[] = {
      {"GrayScale", [&] { Read(*this, p.photo); Do(*this, u"GrayScale"); }, 90, 83},
      {"grey PNG", [&] { Read(*this, p.dir.file("grey.png")); }, 82, 110},
  };
  for (const auto& g : greys) {
    SCOPED_TRACE(g.name);
    g.make();
    ASSERT_EQ(Value(*this, u"ColorDepth"), "8");
    const int clear = IndexAt(*this, 0, 0), half = IndexAt(*this, 45, 5);
    ASSERT_EQ(clear, g.topLeft);
    ASSERT_EQ(half, g.topRight);
    ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(0), {Variant::Int32(clear)}).hr, com::S_OK);
    ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(128), {Variant::Int32(half)}).hr, com::S_OK);
    put(u"TransparentPalette", Variant::Bool(true));
    // The PNG keeps the grey and the alpha of every pixel: the half-clear entry too, which a GIF
    // cannot hold.
    const std::string png = p.dir.file(std::string(g.name) + ".png");
    Write(*this, png);
    const auto check = vltest::Run("pngcheck -v " + vltest::Quote(png));
    EXPECT_EQ(check.status, 0) << check.output;
    const std::string rgba = Rgba(png);
    EXPECT_EQ(Mismatches(rgba,
                         [&](int x, int y, Pixel q) {
                           if (y >= 20) return q.a == 255 && q.r == q.g && q.g == q.b;
                           const uint8_t level = uint8_t(x < 30 ? g.topLeft : g.topRight);
                           return q == Pixel{level, level, level, uint8_t(x < 30 ? 0 : 128)};
                         }),
              "");
    // The quadrant of the clear entry, and nothing else, is clear in the PNG and in every GIF after
    // it, and HasAlpha says so.
    ExpectPaletteState(*this, p, std::string(g.name) + "-state", true, true, [](int x, int y) { return x < 30 && y < 20; });
    put(u"TransparentPalette", Variant::Bool(false));
    ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(255), {Variant::Int32(clear)}).hr, com::S_OK);
    ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(255), {Variant::Int32(half)}).hr, com::S_OK);
  }
}

TEST_F(InteropTransparencyAnswer, AGroundWithAnAlphaChannelEndsPaletteTransparency) {
  // An RGBA ground, clear on its left third and half clear in a band: without KeepAlpha its
  // channel is flattened, and the result is as opaque as a read of the flattened ground would
  // be. The palette transparency the script turned on before ends with the merge: made 8 bits
  // later, with the entries of two of its pixels clear, no pixel is transparent.
  Pictures p;
  Pillow(p.dir, "import sys\nfrom PIL import Image\n"
                "im = Image.new('RGBA', (60, 40))\n"
                "px = im.load()\n"
                "for y in range(40):\n"
                "    for x in range(60):\n"
                "        px[x, y] = (30 + x, 90, 200 - 3 * y, 0 if x < 20 else 128 if 10 <= y < 14 else 255)\n"
                "im.save(sys.argv[1] + '/groundA.png')\n");
  Read(*this, p.photo);
  put(u"TransparentPalette", Variant::Bool(true));
  Do(*this, u"MergeFront", {S(W(p.dir.file("groundA.png"))), Variant::Int32(3), Variant::Int32(3)});
  ExpectPaletteState(*this, p, "merged", false, false, [](int, int) { return false; });
  put(u"ColorDepth", Variant::Int32(8));
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{30, 20}})
    ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(0), {Variant::Int32(IndexAt(*this, x, y))}).hr,
              com::S_OK);
  ExpectPaletteState(*this, p, "merged-8", false, false, [](int, int) { return false; });
}

TEST_F(InteropTransparencyAnswer, APutOfTransparentEndsPaletteTransparency) {
  Pictures p;
  for (bool value : {false, true}) {
    SCOPED_TRACE(value);
    put(u"Transparent", Variant::Bool(false));
    put(u"TransparentPalette", Variant::Bool(true));
    Do(*this, u"NewImage", {Variant::Int32(8), Variant::Int32(8), S(u"FF0000")});
    Do(*this, u"NewAlpha", {Variant::Int32(128)});
    Write(*this, p.dir.file("a.gif"));
    put(u"Transparent", Variant::Bool(value));
    EXPECT_EQ(Value(*this, u"TransparentPalette"), "False");
    EXPECT_EQ(Value(*this, u"HasAlpha"), "False");
    // At 8 bits the palette alpha stays off: no pixel is transparent.
    put(u"ColorDepth", Variant::Int32(8));
    ASSERT_EQ(Put(object.get(), u"TransparentArray", Variant::Int32(0), {Variant::Int32(0)}).hr, com::S_OK);
    ExpectPaletteState(*this, p, value ? "transparent-on" : "transparent-off", false, false,
                       [](int, int) { return false; });
  }
}

TEST_F(InteropTransparencyAnswer, APutOfTheDepthTheImageHasKeepsItsAlphaChannel) {
  Pictures p;
  Read(*this, p.png);
  put(u"ColorDepth", Variant::Int32(24));
  EXPECT_EQ(Value(*this, u"HasAlpha"), "True");
  const std::string out = p.dir.file("same-depth.png");
  Write(*this, out);
  EXPECT_EQ(ClearDifference(p, out, LeftHalf), "");
}

TEST_F(InteropTransparencyAnswer, TwoGifsOfOneStateAreTheSameBytes) {
  Pictures p;
  // A 16-bit grey ramp whose tRNS grey, 0x1234, no 8-bit grey stands for: its pixels are kept by a
  // key channel, flattened for good by the first GIF.
  Pillow(p.dir, "import sys, struct, zlib\n"
                "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
                "rows = b''.join(b'\\0' + b''.join(struct.pack('>H', 0x1234 if x < 30 else 0x1235 + 256 * (x + y))\n"
                "                                   for x in range(60)) for y in range(40))\n"
                "png = (b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 60, 40, 16, 0, 0, 0, 0))\n"
                "       + chunk(b'tRNS', struct.pack('>H', 0x1234)) + chunk(b'IDAT', zlib.compress(rows))\n"
                "       + chunk(b'IEND', b''))\n"
                "open(sys.argv[1] + '/grey16.png', 'wb').write(png)\n");
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent);
    put(u"Transparent", Variant::Bool(transparent));
    put(u"TransparentColor", S(u"FF00FF"));
    Read(*this, p.dir.file("grey16.png"));
    const std::string first = p.dir.file("first.gif"), second = p.dir.file("second.gif");
    Write(*this, first);
    Write(*this, second);
    EXPECT_EQ(vltest::ReadBytes(first), vltest::ReadBytes(second));
    EXPECT_EQ(ClearDifference(p, second, LeftHalf), "");
  }
}

TEST_F(InteropTransparencyAnswer, ATurnOfATwoColourImageKeepsTheMarksItsFlatteningSet) {
  // Every pixel clear, flattened onto white, the transparent colour, for 1 bit: all are marked.
  // The turn puts the two colours in order (black first), which moves the pixels to the other
  // index; they stay the marked ones.
  Pictures p;
  for (int turn : {180, 270, 90}) {
    SCOPED_TRACE(turn);
    put(u"Transparent", Variant::Bool(true));
    put(u"TransparentColor", S(u"FFFFFF"));
    put(u"BackgroundColor", S(u"FFFFFF"));
    Do(*this, u"NewImage", {Variant::Int32(60), Variant::Int32(40), S(u"3366CC")});
    Do(*this, u"NewAlpha", {Variant::Int32(0)});
    put(u"ColorDepth", Variant::Int32(1));
    const std::string before = p.dir.file("two-colours.png");
    Write(*this, before);
    ASSERT_EQ(ClearDifference(p, before, [](int, int) { return true; }), "");
    Do(*this, u"Rotate", {Variant::Double(turn)});
    const std::string after = p.dir.file("turned.png");
    Write(*this, after);
    EXPECT_EQ(ClearDifference(p, after, [](int, int) { return true; }), "");
  }
}

}  // namespace transparency_answer
}  // namespace vl::server
