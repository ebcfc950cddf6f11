// What the transparency tests of the object share: pictures made by Pillow in the test, and what
// ImageMagick and gifsicle read of a file, its alpha above all.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/testing.h"

namespace vltest::transparency {

inline const char* const kPython = "/usr/bin/python3";

inline void RunOk(const std::string& command) {
  const auto r = Run(command);
  ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
}

// Runs a Pillow script with the folder as its one argument.
inline void Pillow(const TempDir& dir, const std::string& script) {
  const std::string path = dir.file("make.py");
  WriteBytes(path, BytesOf(script));
  RunOk(std::string(kPython) + " " + Quote(path) + " " + Quote(dir.path().string()));
}

// One byte a pixel as ImageMagick reads the image (after the options given): its alpha, or its
// colours (rgb, three bytes a pixel).
inline std::string Magick(const std::string& image, const std::string& what) {
  const auto r = Run(
      "convert " + Quote(image) + " " + what + " -depth 8 " + (what.ends_with("-alpha extract") ? "gray:-" : "rgb:-"),
      false);
  EXPECT_EQ(r.status, 0) << image;
  return r.output;
}
inline std::string AlphaOf(const std::string& image) { return Magick(image, "-alpha extract"); }

// The number of fully clear pixels of an alpha.
inline size_t Clear(const std::string& alpha) { return size_t(std::count(alpha.begin(), alpha.end(), '\0')); }

// Nothing when two alphas are the same; else how they differ, in a few words: how many pixels,
// the first of them, and how many fully clear pixels each has.
inline std::string AlphaDifference(const std::string& actual, const std::string& expected) {
  if (actual == expected) return {};
  if (actual.size() != expected.size())
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size());
  size_t count = 0, first = actual.size();
  for (size_t p = 0; p < actual.size(); ++p)
    if (actual[p] != expected[p]) {
      ++count;
      first = std::min(first, p);
    }
  return std::to_string(count) + " pixels differ, the first at " + std::to_string(first) + " (" +
         std::to_string(uint8_t(actual[first])) + " for " + std::to_string(uint8_t(expected[first])) + "); " +
         std::to_string(Clear(actual)) + " clear for " + std::to_string(Clear(expected));
}

// The transparent index gifsicle reads in the first image, -1 when it has none.
inline int GifsicleTransparentIndex(const std::string& gif) {
  const auto r = Run("gifsicle --info " + Quote(gif));
  EXPECT_EQ(r.status, 0) << r.output;
  const size_t at = r.output.find("transparent ");
  return at == std::string::npos ? -1 : std::atoi(r.output.c_str() + at + 12);
}

// ---- The pictures ----------------------------------------------------------------------------

// A test of what ImageMagick and Pillow read of the files the object writes.
struct InteropFixture : ManageFixture {
  void SetUp() override {
    REQUIRE_TOOL(kPython);
    REQUIRE_TOOL("convert");
    ManageFixture::SetUp();
  }
};

// The pictures the transparency tests start from, made by Pillow. half.png and half.gif are the two of the header;
// repeated.gif is half.gif whose palette holds the transparent colour a second time, at an entry
// that 300 pixels of the bottom right show; four.png is 24-bit of four colours, one a quadrant;
// red10.png is 10 x 10 opaque red, the image MergeBack places; ground.png is 24-bit, one opaque
// brown, the ground of MergeFront; mask.bmp is 8-bit grey, 0 on the left half and 255 on the right.
// full.gif uses all 256 entries of its palette: the left half is entry 255, white and transparent,
// the right half the other 255 entries, none of them lighter than 200 in any channel; full16.gif
// and full2.gif are the same with 16 entries (15 dark ones) and with black and white;
// near-white.png and near-green.png are 12 x 12 patches of (250, 250, 250) and (5, 195, 5);
// alpha.png is 8-bit with the tRNS [255, 128, 255, 255]: red, green, blue and white, in columns;
// plain.png is the same without tRNS. photo.png is four.png with an opaque FF00FF block of 10 x 10
// in its right half (x 40..49, y 25..34). The header of the rules test tells half.png and half.gif:
// an RGBA PNG whose left half is clear, a GIF whose left half is its transparent colour 00FF00 and
// whose right half is red above and blue below.
inline const char* const kPictures = R"(
import sys
from PIL import Image
d = sys.argv[1]
W, H = 60, 40
im = Image.new('RGBA', (W, H))
px = im.load()
for y in range(H):
    for x in range(W):
        px[x, y] = (0, 0, 0, 0) if x < 30 else (255, 165, 0, 255)
im.save(d + '/half.png')

def gif(name, repeat):
    im = Image.new('P', (W, H))
    im.putpalette([0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 255, 0] + [0] * 756)
    px = im.load()
    for y in range(H):
        for x in range(W):
            if x < 30:
                px[x, y] = 0
            elif y < 20:
                px[x, y] = 1
            else:
                px[x, y] = 3 if repeat and x < 45 else 2
    im.save(d + '/' + name, transparency=0, optimize=False, interlace=False)
gif('half.gif', False)
gif('repeated.gif', True)

im = Image.new('RGB', (W, H))
px = im.load()
quads = [(200, 30, 40), (30, 160, 60), (20, 40, 230), (250, 220, 10)]
for y in range(H):
    for x in range(W):
        px[x, y] = quads[(1 if x >= 30 else 0) + (2 if y >= 20 else 0)]
im.save(d + '/four.png')
Image.new('RGB', (10, 10), (255, 0, 0)).save(d + '/red10.png')
Image.new('RGB', (W, H), (128, 96, 64)).save(d + '/ground.png')
im = Image.new('L', (W, H))
im.paste(255, (30, 0, W, H))
im.save(d + '/mask.bmp')

palette = []
for i in range(255):
    palette += [(i * 37) % 200, (i * 91) % 200, (i * 53) % 200]
for name, n in (('full.gif', 256), ('full16.gif', 16), ('full2.gif', 2)):
    im = Image.new('P', (W, H))
    im.putpalette(palette[:3 * (n - 1)] + [255, 255, 255])
    px = im.load()
    for y in range(H):
        for x in range(W):
            px[x, y] = n - 1 if x < 30 else ((x - 30) + 30 * y) % (n - 1)
    im.save(d + '/' + name, transparency=n - 1, optimize=False)
Image.new('RGB', (12, 12), (250, 250, 250)).save(d + '/near-white.png')
Image.new('RGB', (12, 12), (5, 195, 5)).save(d + '/near-green.png')

im = Image.new('P', (W, H))
im.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
px = im.load()
for y in range(H):
    for x in range(W):
        px[x, y] = x % 4
im.save(d + '/alpha.png', transparency=bytes([255, 128, 255, 255]))
im.save(d + '/plain.png')

im = Image.open(d + '/four.png')
px = im.load()
for y in range(25, 35):
    for x in range(40, 50):
        px[x, y] = (255, 0, 255)
im.save(d + '/photo.png')
)";

struct Pictures {
  vltest::TempDir dir;
  std::string png, gif, repeated, four, red10, ground, mask, full, full16, full2, nearWhite, nearGreen, alpha, plain,
      photo;
  Pictures() {
    Pillow(dir, kPictures);
    png = dir.file("half.png");
    gif = dir.file("half.gif");
    repeated = dir.file("repeated.gif");
    four = dir.file("four.png");
    red10 = dir.file("red10.png");
    ground = dir.file("ground.png");
    mask = dir.file("mask.bmp");
    full = dir.file("full.gif");
    full16 = dir.file("full16.gif");
    full2 = dir.file("full2.gif");
    nearWhite = dir.file("near-white.png");
    nearGreen = dir.file("near-green.png");
    alpha = dir.file("alpha.png");
    plain = dir.file("plain.png");
    photo = dir.file("photo.png");
  }
};


// ---- Pictures read as RGBA ------------------------------------------------------------------

// The size of the pictures the transparency tests make with Pillow.
inline constexpr int kW = 60, kH = 40;
inline constexpr size_t kPixels = size_t(kW) * kH;

// Four bytes a pixel, red, green, blue and alpha, as ImageMagick reads the file.
inline std::string Rgba(const std::string& image) {
  const auto r = Run("convert " + Quote(image) + " -depth 8 rgba:-", false);
  EXPECT_EQ(r.status, 0) << image;
  return r.output;
}

struct Pixel {
  uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};
inline Pixel At(const std::string& rgba, int x, int y) {
  const size_t p = (size_t(y) * kW + size_t(x)) * 4;
  if (p + 4 > rgba.size()) return {0, 0, 0, 0};
  return {uint8_t(rgba[p]), uint8_t(rgba[p + 1]), uint8_t(rgba[p + 2]), uint8_t(rgba[p + 3])};
}
inline std::string Show(Pixel p) {
  return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a);
}

// The pixels of a read (of a kW x kH picture) that differ from what the check expects of (x, y),
// with the first of them; empty when there is none.
inline std::string Mismatches(const std::string& rgba, const std::function<bool(int, int, Pixel)>& ok) {
  if (rgba.size() != kPixels * 4) return "read " + std::to_string(rgba.size()) + " bytes";
  size_t count = 0;
  std::string first;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (!ok(x, y, At(rgba, x, y)) && count++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + Show(At(rgba, x, y));
  return count == 0 ? std::string() : std::to_string(count) + " pixels differ, the first " + first;
}

// ---- Driving the object ----------------------------------------------------------------------

inline void Do(ManageFixture& t, const std::u16string& member, std::vector<vl::com::Variant> args = {}) {
  ASSERT_EQ(t.call(member, std::move(args)).hr, vl::com::S_OK) << vl::U8(member);
}
// What a property reads, as text.
inline std::string Value(ManageFixture& t, const std::u16string& name, std::vector<vl::com::Variant> args = {}) {
  const auto r = t.get(name, std::move(args));
  EXPECT_EQ(r.hr, vl::com::S_OK) << vl::U8(name);
  return vl::U8(Text(r.value));
}
inline void PutPixel(ManageFixture& t, int x, int y, const std::u16string& colour) {
  ASSERT_EQ(Put(t.object.get(), u"Pixel", vl::com::Variant::String(colour),
                {vl::com::Variant::Int32(x), vl::com::Variant::Int32(y)})
                .hr,
            vl::com::S_OK);
}

inline void Read(ManageFixture& t, const std::string& file) {
  ASSERT_EQ(t.call(u"ReadFile", {vl::com::Variant::String(vl::W(file))}).hr, vl::com::S_OK) << file;
}
inline void Write(ManageFixture& t, const std::string& file) {
  ASSERT_EQ(t.call(u"WriteFile", {vl::com::Variant::String(vl::W(file))}).hr, vl::com::S_OK) << file;
}

}  // namespace vltest::transparency
