// One object through many files and writes, as a gallery loop drives it, each result read by
// ImageMagick (and Pillow where the PNG's own chunks matter), on pictures Pillow makes in the test:
// - palette alpha that a file brought ends with the next read; the script's own stays, and a file
//   with a transparent colour turns it off;
// - CombineAlphaWithBG blends palette alpha into the same colours as a drawing or an export;
// - a write never changes what the next write shows: the first GIF of a masked photo decides for
//   every later GIF and PNG, and a pixel the mask showed whole stays shown, whatever its colour.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/transparency_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace transparency_lifecycle {

using com::Variant;
using namespace vltest::transparency;

// The pictures are those of the transparency tests (transparency_testing.h): alpha.png, whose
// tRNS makes its 600 green pixels half clear, plain.png, the same without tRNS, half.gif, whose
// left half (1,200 pixels) is its transparent colour, photo.png, with an opaque FF00FF block of
// 10 x 10 in its right half, and mask.bmp, clear on the left half.
struct InteropTransparencyLifecycle : InteropFixture {};

constexpr Pixel kMagenta{255, 0, 255, 255};

Variant S(const std::u16string& text) { return Variant::String(text); }

// What Pillow reads of a PNG's own transparency: its tRNS as a list, or None.
std::string PillowTransparency(const Pictures& p, const std::string& png) {
  const std::string check = p.dir.file("trns.py");
  vltest::WriteBytes(check, vltest::BytesOf("import sys\nfrom PIL import Image\n"
                                            "t = Image.open(sys.argv[1]).info.get('transparency')\n"
                                            "print(list(t) if isinstance(t, bytes) else t)\n"));
  const auto r = vltest::Run(std::string(kPython) + " " + vltest::Quote(check) + " " + vltest::Quote(png));
  EXPECT_EQ(r.status, 0) << r.output;
  return r.output;
}

// ---- Palette alpha and the next read -------------------------------------------------------

TEST_F(InteropTransparencyLifecycle, PaletteAlphaAFileBroughtEndsWithTheNextRead) {
  Pictures p;
  // After the tRNS PNG, the GIF's own transparent colour decides: its left half clear, nothing
  // half clear, and no trace of the PNG's array.
  Read(*this, p.alpha);
  ASSERT_EQ(Value(*this, u"TransparentPalette"), "True");
  Read(*this, p.gif);
  EXPECT_EQ(Value(*this, u"Transparent"), "True");
  EXPECT_EQ(Value(*this, u"TransparentPalette"), "False");
  EXPECT_EQ(Value(*this, u"HasAlpha"), "False");
  const std::string keyed = p.dir.file("after-gif.png");
  Write(*this, keyed);
  const std::string gif = Rgba(p.gif);
  EXPECT_EQ(Mismatches(Rgba(keyed), [&](int x, int y, Pixel q) { return x < 30 ? q.a == 0 : q == At(gif, x, y); }), "");
  // A palette PNG without transparency after it comes out opaque.
  Read(*this, p.alpha);
  Read(*this, p.plain);
  EXPECT_EQ(Value(*this, u"TransparentPalette"), "False");
  const std::string plain = p.dir.file("after-plain.png");
  Write(*this, plain);
  EXPECT_EQ(Mismatches(Rgba(plain), [](int, int, Pixel q) { return q.a == 255; }), "");
  EXPECT_EQ(PillowTransparency(p, plain), "None\n");
}

TEST_F(InteropTransparencyLifecycle, ThePalettesTransparencyTheScriptSetStaysUntilAFileNamesAColour) {
  Pictures p;
  // The script turns it on itself (the array keeps what the PNG put in it): a plain palette PNG
  // read next is written with that array, as the script asked. A put of True alone, the value it
  // reads, would change nothing: the palette transparency would still be the file's.
  Read(*this, p.alpha);
  put(u"TransparentPalette", Variant::Bool(false));
  put(u"TransparentPalette", Variant::Bool(true));
  Read(*this, p.plain);
  EXPECT_EQ(Value(*this, u"TransparentPalette"), "True");
  const std::string out = p.dir.file("script.png");
  Write(*this, out);
  EXPECT_EQ(PillowTransparency(p, out), "[255, 128]\n");
  EXPECT_EQ(Mismatches(Rgba(out), [](int x, int, Pixel q) { return q.a == (x % 4 == 1 ? 128 : 255); }), "");
  // A file whose transparent colour decides turns it off: the two exclude each other.
  Read(*this, p.gif);
  EXPECT_EQ(Value(*this, u"TransparentPalette"), "False");
  EXPECT_EQ(Value(*this, u"Transparent"), "True");
  const std::string gif = p.dir.file("script-then-gif.png");
  Write(*this, gif);
  EXPECT_EQ(Mismatches(Rgba(gif), [](int x, int, Pixel q) { return q.a == (x < 30 ? 0 : 255); }), "");
}

// ---- CombineAlphaWithBG --------------------------------------------------------------------

// Entry 1, (0, 255, 0) at alpha 128, onto the white background: 255 - 255 * 128 / 255 = 127 in
// red and blue. CombineAlphaWithBG, a Pixel put and a BMP export give that colour alike, and the
// PNG written after each is opaque.
TEST_F(InteropTransparencyLifecycle, CombineAlphaWithBGBlendsPaletteAlphaAsEveryFlatteningDoes) {
  Pictures p;
  const struct {
    const char* name;
    std::function<void(vltest::ManageFixture&)> flatten;
    const char* file;
  } roads[] = {
      {"CombineAlphaWithBG", [](auto& t) { Do(t, u"CombineAlphaWithBG"); }, "combined.png"},
      {"Pixel put", [](auto& t) { PutPixel(t, 0, 0, u"FF0000"); }, "pixel.png"},
      {"BMP export", [&](auto& t) { Write(t, p.dir.file("export.bmp")); }, "export.png"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    Read(*this, p.alpha);
    put(u"BackgroundColor", S(u"FFFFFF"));
    road.flatten(*this);
    EXPECT_EQ(Value(*this, u"TransparentPalette"), "False");
    const std::string out = p.dir.file(road.file);
    Write(*this, out);
    EXPECT_EQ(Mismatches(Rgba(out),
                         [](int x, int, Pixel q) { return x % 4 != 1 || q == Pixel{127, 255, 127, 255}; }),
              "");
    EXPECT_EQ(Mismatches(Rgba(out), [](int, int, Pixel q) { return q.a == 255; }), "");
  }
}

// ---- Writes one after another --------------------------------------------------------------

// The mask clears the left half; the photo's own FF00FF block lies in the right half, shown whole.
// Flattened onto FF00FF, its transparent colour, every output has exactly the 1,200 pixels of the
// left half clear and shows the block: the first write decides, the later ones do not find the
// colour again.
TEST_F(InteropTransparencyLifecycle, AWriteNeverChangesWhatTheNextWriteShows) {
  Pictures p;
  const std::string photo = Rgba(p.photo);
  ASSERT_EQ(At(photo, 45, 30), kMagenta);
  Read(*this, p.photo);
  put(u"Transparent", Variant::Bool(true));
  put(u"TransparentColor", S(u"FF00FF"));
  put(u"BackgroundColor", S(u"FF00FF"));
  Do(*this, u"LoadAlphaAsBMP", {S(W(p.mask))});
  for (const char* name : {"1.gif", "2.gif", "3.png", "4.jpg", "5.gif", "6.png"}) {
    SCOPED_TRACE(name);
    const std::string out = p.dir.file(name);
    Write(*this, out);
    if (std::string(name).ends_with(".jpg")) continue;
    EXPECT_EQ(Mismatches(Rgba(out), [&](int x, int y, Pixel q) { return x < 30 ? q.a == 0 : q == At(photo, x, y); }),
              "");
    if (std::string(name).ends_with(".gif")) {
      EXPECT_GE(GifsicleTransparentIndex(out), 0);
    }
  }
  // The transparency stays the image's through an edit too: a Pixel put elsewhere leaves it.
  PutPixel(*this, 35, 5, u"000000");
  const std::string edited = p.dir.file("edited.gif");
  Write(*this, edited);
  EXPECT_EQ(Mismatches(Rgba(edited),
                       [&](int x, int y, Pixel q) {
                         if (x == 35 && y == 5) return q == Pixel{0, 0, 0, 255};
                         return x < 30 ? q.a == 0 : q == At(photo, x, y);
                       }),
            "");
}

// Without an alpha channel the transparent colour names every pixel of its colour, the block
// included, in each output alike.
TEST_F(InteropTransparencyLifecycle, AnImageThatNeverHadAnAlphaChannelKeepsTheColourRule) {
  Pictures p;
  const std::string photo = Rgba(p.photo);
  Read(*this, p.photo);
  put(u"Transparent", Variant::Bool(true));
  put(u"TransparentColor", S(u"FF00FF"));
  for (const char* name : {"1.gif", "2.gif", "3.png"}) {
    SCOPED_TRACE(name);
    const std::string out = p.dir.file(name);
    Write(*this, out);
    EXPECT_EQ(Mismatches(Rgba(out),
                         [&](int x, int y, Pixel q) {
                           const bool block = x >= 40 && x < 50 && y >= 25 && y < 35;
                           return block ? q.a == 0 : q == At(photo, x, y);
                         }),
              "");
  }
}

}  // namespace transparency_lifecycle
}  // namespace vl::server
