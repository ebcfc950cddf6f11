// One object driven through seeded random sequences of the transparency members, as scripts drive
// it: reads of files with and without transparency, masks, geometry, merges, depth changes,
// puts of the transparency settings, drawing in and out of the transparent colour, colour edits
// and writes of every type. After most steps the object writes PNG, GIF, a second GIF and a
// second PNG, and Pillow reads them all. The rules checked:
// - a GIF, a second GIF and a PNG written from one state show the same transparent pixels, and
//   the second PNG is the first one's bytes when the state had no alpha to flatten;
// - a flip, a quarter turn or a crop inside the image moves the transparent pixels with it;
// - a read gives the file's own transparency;
// - a put of the value a property already has, and ClearAlpha without an alpha channel, change
//   nothing;
// - drawing in the transparent colour makes every pixel it paints transparent, drawing in another
//   colour every pixel it paints visible but one it left in the colour it had (on an image without
//   an alpha channel);
// - a colour edit at 24 bits keeps which pixels are transparent (marks: a file's transparent
//   index, the pixels a flattening settled), or, where the transparent colour decides, leaves
//   transparent exactly the pixels that show it.
// A failure prints its seed and the steps up to it as the lines of a script. More seeds and
// longer sequences run with VELMORA_SEQUENCE_SEEDS=first:count and VELMORA_SEQUENCE_STEPS=n.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "imageprocs/bmpimage.h"
#include "platform/core/strings.h"
#include "tests/server/manage_fixture.h"
#include "tests/server/transparency_testing.h"
#include "tests/support/testing.h"

namespace vl::server {
namespace transparency_sequences {

using com::Variant;
using namespace vltest::transparency;

// More pictures, beside those of transparency_testing.h: keyed.png, a palette PNG whose one tRNS
// entry (0, green) is clear, in its left half; key24.png, a 24-bit PNG whose tRNS colour is the
// blue of its bottom half; photo.bmp and photo.jpg, photo.png as BMP and JPEG; grey.png, an 8-bit
// grey ramp.
const char* const kMorePictures = R"(
import sys
from PIL import Image
d = sys.argv[1]
W, H = 60, 40
im = Image.new('P', (W, H))
im.putpalette([0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 0] + [0] * 756)
px = im.load()
for y in range(H):
    for x in range(W):
        px[x, y] = 0 if x < 30 else 1 + (x + y) % 3
im.save(d + '/keyed.png', transparency=bytes([0]))
im = Image.new('RGB', (W, H))
px = im.load()
for y in range(H):
    for x in range(W):
        px[x, y] = (0, 0, 255) if y >= 20 else (200, 10 * (x % 10), 40)
im.save(d + '/key24.png', transparency=(0, 0, 255))
photo = Image.open(d + '/photo.png').convert('RGB')
photo.save(d + '/photo.bmp')
photo.save(d + '/photo.jpg', quality=95)
im = Image.new('L', (W, H))
px = im.load()
for y in range(H):
    for x in range(W):
        px[x, y] = (x * 4 + y) % 256
im.save(d + '/grey.png')
)";

// Pillow reads each file named on standard input (one a line) and writes beside it, in
// <file>.rgba, its width and height as two 32-bit little-endian numbers and then its pixels as
// red, green, blue and alpha bytes; a file it cannot read gets nothing.
const char* const kReader = R"(
import struct, sys
from PIL import Image
for line in sys.stdin:
    name = line.rstrip('\n')
    if not name:
        continue
    try:
        im = Image.open(name)
        im.load()
        rgba = im.convert('RGBA')
    except Exception as e:
        print(name, e, file=sys.stderr)
        continue
    with open(name + '.rgba', 'wb') as f:
        f.write(struct.pack('<II', rgba.width, rgba.height))
        f.write(rgba.tobytes())
)";

// What Pillow read of one file.
struct Seen {
  int width = -1;
  int height = -1;
  std::vector<uint8_t> rgba;
  bool ok() const { return width >= 0; }
  // 1 where the pixel is fully clear.
  std::vector<uint8_t> Clear() const {
    std::vector<uint8_t> clear(size_t(width) * size_t(height));
    for (size_t i = 0; i < clear.size(); ++i) clear[i] = rgba[i * 4 + 3] == 0;
    return clear;
  }
  uint32_t Rgb(int x, int y) const {
    const size_t p = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return uint32_t(rgba[p]) << 16 | uint32_t(rgba[p + 1]) << 8 | rgba[p + 2];
  }
};

Seen LoadSeen(const std::string& file) {
  Seen read;
  std::vector<uint8_t> bytes;
  if (!std::filesystem::exists(file + ".rgba")) return read;
  bytes = vltest::ReadBytes(file + ".rgba");
  if (bytes.size() < 8) return read;
  auto u32 = [&](size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  };
  read.width = int(u32(0));
  read.height = int(u32(4));
  read.rgba.assign(bytes.begin() + 8, bytes.end());
  if (read.rgba.size() != size_t(read.width) * size_t(read.height) * 4) read.width = -1;
  return read;
}

// How the transparent pixels of a picture move under a change of geometry: the pixel (x, y) of
// the result comes from the pixel the function gives of the picture before (width w, height h).
struct Move {
  int width = 0;
  int height = 0;
  std::function<std::pair<int, int>(int, int)> from;
};

// What a step is, for the rules that look at it.
enum class Kind {
  Other,
  Read,       // a file read: its own transparency
  Unchanged,  // a put of the value a property has, or ClearAlpha without a channel
  Geometry,   // a flip, a quarter turn or a crop inside the image
  Draw,       // a filled rectangle in one colour
  ColourEdit, // an edit of the colours (not the size)
};

struct Step {
  std::string script;  // the step as a script's lines
  Kind kind = Kind::Other;
  bool failed = false;
  std::string error;
  // Read: the picture read. Geometry: how the pixels move. Draw: the rectangle and its colour.
  std::string picture;
  std::optional<Move> move;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool inTransparentColour = false;
  // The state before the step, as the object reads it.
  bool hadAlpha = false;        // HasAlpha or TransparentPalette
  bool wasTransparent = false;  // Transparent
  uint32_t colour = 0;          // TransparentColor, as 0xRRGGBB
  bool keepAlpha = false;
  // And after it.
  bool alphaAfter = false;
  bool transparentAfter = false;
  uint32_t colourAfter = 0;
  int depthAfter = 24;
  int width = 0, height = 0;
  // The files written after the step (none when it was not written): PNG, GIF, GIF, PNG.
  std::vector<std::string> files;
};

uint32_t ColourNumber(const std::string& text) { return uint32_t(std::strtoul(text.c_str(), nullptr, 16)); }
std::string ColourText(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFF);
  return text;
}

struct InteropTransparencySequences : InteropFixture {
  std::unique_ptr<Pictures> pictures;
  std::map<std::string, std::string> files;  // picture name -> path
  std::mt19937 rng;
  std::vector<Step> steps;
  std::map<std::string, Seen> pictureReads;
  std::string dir;
  int written = 0;

  int Roll(int below) { return int(std::uniform_int_distribution<int>(0, below - 1)(rng)); }
  int Between(int a, int b) { return int(std::uniform_int_distribution<int>(a, b)(rng)); }
  bool Chance(int percent) { return Roll(100) < percent; }
  template <class T>
  T Pick(const std::vector<T>& from) {
    return from[size_t(Roll(int(from.size())))];
  }

  std::string Text(const std::u16string& name) {
    const auto r = get(name);
    return r.hr == com::S_OK ? vl::U8(vltest::Text(r.value)) : std::string();
  }
  int Number(const std::u16string& name) { return std::atoi(Text(name).c_str()); }
  bool Flag(const std::u16string& name) { return Text(name) == "True"; }

  // Runs one member on the object, as a line of the step's script.
  bool Call(Step& step, const std::u16string& member, std::vector<Variant> args, const std::string& line) {
    step.script += line + "\n";
    const auto r = call(member, std::move(args));
    if (r.hr != com::S_OK) {
      step.failed = true;
      step.error += vl::U8(member) + " failed; ";
    }
    return r.hr == com::S_OK;
  }
  bool PutValue(Step& step, const std::u16string& name, Variant value, const std::string& line,
                std::vector<Variant> args = {}) {
    step.script += line + "\n";
    const auto r = vltest::Put(object.get(), name, std::move(value), std::move(args));
    if (r.hr != com::S_OK) {
      step.failed = true;
      step.error += vl::U8(name) + " put failed; ";
    }
    return r.hr == com::S_OK;
  }

  // A grey mask of the image's size, made here (the mask is the script's input, not the thing
  // under test): clear, half clear and opaque blocks, in a pattern of the roll.
  std::string Mask(int width, int height) {
    const int pattern = Roll(3);
    vl::TBMPImage mask(width, height, vl::pf24bit);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int block = pattern == 0 ? (x * 3 / std::max(width, 1)) : pattern == 1 ? ((x / 7 + y / 5) % 3) : (y < height / 2 ? 0 : 2);
        const uint8_t grey = block == 0 ? 0 : block == 1 ? 128 : 255;
        mask.SetPixelColor(x, y, vl::RGBColor(grey, grey, grey));
      }
    const std::string path = dir + "/mask" + std::to_string(steps.size()) + ".bmp";
    mask.SaveToFile(vl::W(path));
    return path;
  }

  // The colours a step paints or puts: the transparent colour, colours the pictures show, and
  // colours near them.
  uint32_t SomeColour(uint32_t transparent) {
    static const std::vector<uint32_t> colours = {0xFF00FF, 0x00FF00, 0xFFFFFF, 0x000000, 0xFF0000,
                                                  0x0000FF, 0xFFA500, 0x1E28E6, 0x123456, 0xFA00FA};
    return Chance(35) ? transparent : Pick(colours);
  }

  void State(Step& step, bool before) {
    const bool alpha = Flag(u"HasAlpha") || Flag(u"TransparentPalette");
    const bool transparent = Flag(u"Transparent");
    const uint32_t colour = ColourNumber(Text(u"TransparentColor"));
    if (before) {
      step.hadAlpha = alpha;
      step.wasTransparent = transparent;
      step.colour = colour;
      step.keepAlpha = Flag(u"KeepAlpha");
    } else {
      step.alphaAfter = alpha;
      step.transparentAfter = transparent;
      step.colourAfter = colour;
      step.depthAfter = Number(u"ColorDepth");
      step.width = Number(u"Width");
      step.height = Number(u"Height");
    }
  }

  void RandomStep(Step& step) {
    const int width = Number(u"Width"), height = Number(u"Height");
    const bool image = width > 0 && height > 0;
    const int choice = image ? Roll(100) : Roll(8);
    if (choice < 8) {
      static const std::vector<std::string> names = {"half.gif", "repeated.gif", "full.gif", "full16.gif",
                                                     "full2.gif", "keyed.png", "alpha.png", "half.png",
                                                     "plain.png", "four.png", "photo.png", "key24.png",
                                                     "photo.bmp", "photo.jpg", "grey.png"};
      const std::string& name = Pick(names);
      step.kind = Kind::Read;
      step.picture = name;
      Call(step, u"ReadFile", {Variant::String(vl::W(files[name]))}, "m.ReadFile('" + name + "');");
      return;
    }
    const uint32_t colour = step.colour;
    const int x1 = Roll(width), y1 = Roll(height);
    const int x2 = std::min(width, x1 + 1 + Roll(20)), y2 = std::min(height, y1 + 1 + Roll(16));
    switch (choice / 4) {
      case 2: {  // the transparent colour
        const uint32_t c = Chance(40) ? colour : SomeColour(colour);
        if (c == colour) step.kind = Kind::Unchanged;
        PutValue(step, u"TransparentColor", Variant::String(vl::W(ColourText(c))),
                 "m.TransparentColor = '" + ColourText(c) + "';");
        return;
      }
      case 3: {  // the transparent flag
        const bool value = Chance(50) ? step.wasTransparent : Chance(70);
        // The flag's put ends an alpha channel, whatever the value (as the Part has it).
        if (value == step.wasTransparent && !step.hadAlpha) step.kind = Kind::Unchanged;
        PutValue(step, u"Transparent", Variant::Bool(value), std::string("m.Transparent = ") + (value ? "true;" : "false;"));
        return;
      }
      case 4: {  // masks
        const int what = Roll(4);
        if (what == 0) {
          const std::string mask = Mask(width, height);
          Call(step, u"LoadAlphaAsBMP", {Variant::String(vl::W(mask))}, "m.LoadAlphaAsBMP(mask(m.Width, m.Height));");
        } else if (what == 1) {
          const int value = Pick(std::vector<int>{0, 128, 255});
          Call(step, u"NewAlpha", {Variant::Int32(value)}, "m.NewAlpha(" + std::to_string(value) + ");");
        } else if (what == 2) {
          if (!step.hadAlpha) step.kind = Kind::Unchanged;
          Call(step, u"ClearAlpha", {}, "m.ClearAlpha();");
        } else {
          PutValue(step, u"AlphaPixel", Variant::Int32(0), "m.AlphaPixel(" + std::to_string(x1) + ", " + std::to_string(y1) + ") = 0;",
                   {Variant::Int32(x1), Variant::Int32(y1)});
          step.failed = false;  // no channel: an error the Part names
        }
        return;
      }
      case 5: {  // the palette's transparency and alpha
        const int what = Roll(4);
        if (what == 0) {
          Call(step, u"PaletteToAlpha", {}, "m.PaletteToAlpha();");
        } else if (what == 1) {
          Call(step, u"CombineAlphaWithBG", {}, "m.CombineAlphaWithBG();");
        } else if (what == 2) {
          const bool value = Chance(50);
          PutValue(step, u"TransparentPalette", Variant::Bool(value),
                   std::string("m.TransparentPalette = ") + (value ? "true;" : "false;"));
        } else {
          const int index = Roll(4), value = Pick(std::vector<int>{0, 128, 255});
          PutValue(step, u"TransparentArray", Variant::Int32(value),
                   "m.TransparentArray(" + std::to_string(index) + ") = " + std::to_string(value) + ";",
                   {Variant::Int32(index)});
        }
        return;
      }
      case 6: {  // the background and KeepAlpha
        if (Chance(50)) {
          const uint32_t c = SomeColour(colour);
          PutValue(step, u"BackgroundColor", Variant::String(vl::W(ColourText(c))),
                   "m.BackgroundColor = '" + ColourText(c) + "';");
        } else {
          const bool value = Chance(50);
          PutValue(step, u"KeepAlpha", Variant::Bool(value), std::string("m.KeepAlpha = ") + (value ? "true;" : "false;"));
        }
        return;
      }
      case 7:
      case 8: {  // geometry that moves pixels exactly
        const int what = Roll(6);
        step.kind = Kind::Geometry;
        const int w = width, h = height;
        if (what == 0) {
          step.move = Move{w, h, [h](int x, int y) { return std::pair{x, h - 1 - y}; }};
          Call(step, u"FlipX", {}, "m.FlipX();");
        } else if (what == 1) {
          step.move = Move{w, h, [w](int x, int y) { return std::pair{w - 1 - x, y}; }};
          Call(step, u"FlipY", {}, "m.FlipY();");
        } else if (what == 2) {
          // A quarter turn counter-clockwise: the right column becomes the top row.
          step.move = Move{h, w, [w](int x, int y) { return std::pair{w - 1 - y, x}; }};
          Call(step, u"Rotate", {Variant::Float(90)}, "m.Rotate(90);");
        } else if (what == 3) {
          step.move = Move{w, h, [w, h](int x, int y) { return std::pair{w - 1 - x, h - 1 - y}; }};
          Call(step, u"Rotate", {Variant::Float(180)}, "m.Rotate(180);");
        } else if (what == 4) {
          step.move = Move{h, w, [h](int x, int y) { return std::pair{y, h - 1 - x}; }};
          Call(step, u"Rotate", {Variant::Float(270)}, "m.Rotate(270);");
        } else {
          const int cx1 = Roll(std::max(1, w / 2)), cy1 = Roll(std::max(1, h / 2));
          const int cx2 = std::min(w, cx1 + 4 + Roll(w)), cy2 = std::min(h, cy1 + 4 + Roll(h));
          step.move = Move{cx2 - cx1, cy2 - cy1, [cx1, cy1](int x, int y) { return std::pair{x + cx1, y + cy1}; }};
          Call(step, u"Crop", {Variant::Int32(cx1), Variant::Int32(cy1), Variant::Int32(cx2), Variant::Int32(cy2)},
               "m.Crop(" + std::to_string(cx1) + ", " + std::to_string(cy1) + ", " + std::to_string(cx2) + ", " +
                   std::to_string(cy2) + ");");
        }
        return;
      }
      case 9: {  // geometry that resamples or adds area
        const int what = Roll(4);
        if (what == 0) {
          const int nw = Between(20, 80), nh = Between(15, 60);
          Call(step, u"Resize", {Variant::Int32(nw), Variant::Int32(nh)},
               "m.Resize(" + std::to_string(nw) + ", " + std::to_string(nh) + ");");
        } else if (what == 1) {
          Call(step, u"Rotate", {Variant::Float(30)}, "m.Rotate(30);");
        } else if (what == 2) {
          Call(step, u"Crop", {Variant::Int32(-5), Variant::Int32(-3), Variant::Int32(width + 4), Variant::Int32(height + 2)},
               "m.Crop(-5, -3, " + std::to_string(width + 4) + ", " + std::to_string(height + 2) + ");");
        } else {
          const bool value = Chance(50);
          PutValue(step, u"Resample", Variant::Bool(value), std::string("m.Resample = ") + (value ? "true;" : "false;"));
        }
        return;
      }
      case 10: {  // merges
        const int x = Between(-5, width), y = Between(-5, height);
        const std::string args = ", " + std::to_string(x) + ", " + std::to_string(y) + ");";
        if (Chance(60)) {
          const std::string& name = Pick(std::vector<std::string>{"red10.png", "half.gif", "half.png", "keyed.png"});
          Call(step, u"MergeBack", {Variant::String(vl::W(files[name])), Variant::Int32(x), Variant::Int32(y)},
               "m.MergeBack('" + name + "'" + args);
        } else {
          const std::string& name = Pick(std::vector<std::string>{"ground.png", "half.gif", "keyed.png"});
          Call(step, u"MergeFront", {Variant::String(vl::W(files[name])), Variant::Int32(x), Variant::Int32(y)},
               "m.MergeFront('" + name + "'" + args);
        }
        return;
      }
      case 11:
      case 12: {  // depth
        step.kind = Kind::ColourEdit;
        if (Chance(25)) {
          Call(step, u"GrayScale", {}, "m.GrayScale();");
        } else {
          const int depth = Pick(std::vector<int>{1, 4, 8, 24});
          PutValue(step, u"ColorDepth", Variant::Int32(depth), "m.ColorDepth = " + std::to_string(depth) + ";");
        }
        return;
      }
      case 13:
      case 14: {  // colour edits
        step.kind = Kind::ColourEdit;
        const int what = Roll(4);
        if (what == 0) {
          Call(step, u"Brightness", {Variant::Int32(20)}, "m.Brightness(20);");
        } else if (what == 1) {
          Call(step, u"Invert", {}, "m.Invert();");
        } else if (what == 2) {
          Call(step, u"Contrast", {Variant::Int32(30)}, "m.Contrast(30);");
        } else {
          const uint32_t from = SomeColour(colour), to = SomeColour(colour);
          step.kind = Kind::Other;  // it changes chosen colours into others: not a plain edit
          Call(step, u"ColorReplace", {Variant::String(vl::W(ColourText(from))), Variant::String(vl::W(ColourText(to)))},
               "m.ColorReplace('" + ColourText(from) + "', '" + ColourText(to) + "');");
        }
        return;
      }
      case 15:
      case 16:
      case 17: {  // drawing
        const uint32_t c = SomeColour(colour);
        const std::string cs = "'" + ColourText(c) + "'";
        PutValue(step, u"BrushColor", Variant::String(vl::W(ColourText(c))), "m.BrushColor = " + cs + ";");
        PutValue(step, u"PenColor", Variant::String(vl::W(ColourText(c))), "m.PenColor = " + cs + ";");
        const int what = Roll(5);
        if (what <= 1) {
          PutValue(step, u"BrushStyle", Variant::Int32(0), "m.BrushStyle = 0;");
          PutValue(step, u"PenThickness", Variant::Int32(1), "m.PenThickness = 1;");
          PutValue(step, u"Antialias", Variant::Bool(false), "m.Antialias = false;");
          step.kind = Kind::Draw;
          step.x1 = x1, step.y1 = y1, step.x2 = x2, step.y2 = y2;
          step.inTransparentColour = c == colour;
          Call(step, u"Rectangle", {Variant::Int32(x1), Variant::Int32(y1), Variant::Int32(x2), Variant::Int32(y2)},
               "m.Rectangle(" + std::to_string(x1) + ", " + std::to_string(y1) + ", " + std::to_string(x2) + ", " +
                   std::to_string(y2) + ");");
        } else if (what == 2) {
          PutValue(step, u"Pixel", Variant::String(vl::W(ColourText(c))),
                   "m.Pixel(" + std::to_string(x1) + ", " + std::to_string(y1) + ") = " + cs + ";",
                   {Variant::Int32(x1), Variant::Int32(y1)});
        } else if (what == 3) {
          PutValue(step, u"BrushStyle", Variant::Int32(0), "m.BrushStyle = 0;");
          Call(step, u"FloodFill", {Variant::Int32(x1), Variant::Int32(y1)},
               "m.FloodFill(" + std::to_string(x1) + ", " + std::to_string(y1) + ");");
        } else {
          const bool smooth = Chance(50);
          PutValue(step, u"Antialias", Variant::Bool(smooth), std::string("m.Antialias = ") + (smooth ? "true;" : "false;"));
          Call(step, u"Line", {Variant::Int32(x1), Variant::Int32(y1), Variant::Int32(x2), Variant::Int32(y2)},
               "m.Line(" + std::to_string(x1) + ", " + std::to_string(y1) + ", " + std::to_string(x2) + ", " +
                   std::to_string(y2) + ");");
        }
        return;
      }
      case 18: {  // a new image
        const uint32_t c = SomeColour(colour);
        const int nw = Between(10, 70), nh = Between(10, 50);
        Call(step, u"NewImage", {Variant::Int32(nw), Variant::Int32(nh), Variant::String(vl::W(ColourText(c)))},
             "m.NewImage(" + std::to_string(nw) + ", " + std::to_string(nh) + ", '" + ColourText(c) + "');");
        return;
      }
      default: {  // writes of every type
        const std::string& ext = Pick(std::vector<std::string>{"bmp", "jpg", "pcx", "tif", "psd", "wbmp", "gif", "png"});
        const std::string path = dir + "/w" + std::to_string(steps.size()) + "." + ext;
        Call(step, u"WriteFile", {Variant::String(vl::W(path))}, "m.WriteFile('w." + ext + "');");
        return;
      }
    }
  }

  // PNG, GIF, GIF, PNG of the state, as files.
  void WriteOutputs(Step& step) {
    static const char16_t* const members[] = {u"PNGData", u"GifData", u"GifData", u"PNGData"};
    static const char* const names[] = {"a.png", "b.gif", "c.gif", "d.png"};
    for (int i = 0; i < 4; ++i) {
      const auto r = get(members[i]);
      const std::string path = dir + "/s" + std::to_string(steps.size()) + names[i];
      if (r.hr != com::S_OK) {
        step.files.clear();
        step.error += vl::U8(members[i]) + " failed; ";
        return;
      }
      vltest::WriteBytes(path, vltest::ArrayBytes(r.value));
      step.files.push_back(path);
    }
  }

  // The steps up to the one that failed, as a script.
  std::string Script(int seed, size_t upTo) const {
    std::ostringstream out;
    out << "seed " << seed << ", steps 0.." << upTo << ":\n";
    for (size_t i = 0; i <= upTo && i < steps.size(); ++i) {
      out << "// " << i << (steps[i].files.empty() ? "" : " (written)") << (steps[i].failed ? " (" + steps[i].error + ")" : "")
          << "\n" << steps[i].script;
    }
    return out.str();
  }

  void RunSeed(int seed, int count);
  std::string Check(size_t i, const std::vector<std::vector<Seen>>& reads);
};

std::string Positions(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
  size_t differ = 0, first = SIZE_MAX, inA = 0, inB = 0;
  for (size_t p = 0; p < a.size() && p < b.size(); ++p) {
    inA += a[p], inB += b[p];
    if (a[p] != b[p] && differ++ == 0) first = p;
  }
  if (differ == 0) return {};
  return std::to_string(differ) + " pixels differ, the first (" + std::to_string(first % size_t(width)) + ", " +
         std::to_string(first / size_t(width)) + "); " + std::to_string(inA) + " transparent against " +
         std::to_string(inB);
}

std::string InteropTransparencySequences::Check(size_t i, const std::vector<std::vector<Seen>>& reads) {
  const Step& step = steps[i];
  const std::vector<Seen>& out = reads[i];
  for (size_t k = 0; k < 4; ++k)
    if (!out[k].ok()) return "Pillow could not read " + step.files[k];
  const Seen &png1 = out[0], &gif1 = out[1], &gif2 = out[2], &png2 = out[3];
  for (const Seen* r : {&png1, &gif1, &gif2})
    if (r->width != png2.width || r->height != png2.height) return "the outputs differ in size";
  const std::vector<uint8_t> clear = png2.Clear();
  // One state, one answer.
  if (std::string d = Positions(gif1.Clear(), clear, png2.width); !d.empty()) return "GIF and the PNG after it: " + d;
  if (std::string d = Positions(gif2.Clear(), clear, png2.width); !d.empty()) return "second GIF and PNG: " + d;
  if (!step.alphaAfter) {
    if (vltest::ReadBytes(step.files[0]) != vltest::ReadBytes(step.files[3]))
      return "the PNG written after the GIFs differs from the one before them, with no alpha to flatten";
  }
  const Step* before = i > 0 && !steps[i - 1].files.empty() ? &steps[i - 1] : nullptr;
  if (step.failed) return {};
  switch (step.kind) {
    case Kind::Unchanged:
      if (before) {
        if (vltest::ReadBytes(step.files[0]) != vltest::ReadBytes(before->files[3]) ||
            vltest::ReadBytes(step.files[1]) != vltest::ReadBytes(before->files[2]))
          return "a put of the value the property had (or ClearAlpha without a channel) changed the output";
      }
      break;
    case Kind::Geometry:
      if (before && step.move && !before->alphaAfter) {
        const Seen& was = reads[i - 1][3];
        const Move& move = *step.move;
        if (move.width != png2.width || move.height != png2.height) return "the geometry gave another size";
        const std::vector<uint8_t> old = was.Clear();
        std::vector<uint8_t> expected(clear.size());
        for (int y = 0; y < move.height; ++y)
          for (int x = 0; x < move.width; ++x) {
            const auto [fx, fy] = move.from(x, y);
            expected[size_t(y) * size_t(move.width) + size_t(x)] = old[size_t(fy) * size_t(was.width) + size_t(fx)];
          }
        if (std::string d = Positions(clear, expected, png2.width); !d.empty())
          return "the transparent pixels did not move with the image: " + d;
      }
      break;
    case Kind::Read: {
      const Seen& own = pictureReads.at(step.picture);
      if (own.width != png1.width || own.height != png1.height) return "the read gave another size";
      bool ownTransparency = false;
      for (size_t p = 3; p < own.rgba.size(); p += 4) ownTransparency |= own.rgba[p] != 255;
      const std::vector<uint8_t> ownClear = own.Clear();
      if (ownTransparency) {
        for (size_t p = 3; p < own.rgba.size(); p += 4)
          if (own.rgba[p] != png1.rgba[p])
            return "the PNG after the read has another alpha than the file at (" + std::to_string(p / 4 % size_t(own.width)) +
                   ", " + std::to_string(p / 4 / size_t(own.width)) + ")";
        // An alpha channel is flattened into a GIF; its clear pixels stay clear only by the colour.
        if (step.picture != "half.png")
          if (std::string d = Positions(gif1.Clear(), ownClear, own.width); !d.empty())
            return "the GIF after the read: " + d;
      } else if (!step.transparentAfter) {
        for (size_t p = 3; p < png1.rgba.size(); p += 4)
          if (png1.rgba[p] != 255) return "a file without transparency read with Transparent False is not opaque";
      } else if (step.picture != "photo.jpg") {
        std::vector<uint8_t> expected(ownClear.size());
        for (int y = 0; y < own.height; ++y)
          for (int x = 0; x < own.width; ++x) expected[size_t(y) * size_t(own.width) + size_t(x)] = own.Rgb(x, y) == step.colourAfter;
        if (std::string d = Positions(png1.Clear(), expected, own.width); !d.empty())
          return "the pixels of the transparent colour in a file without transparency: " + d;
      }
      break;
    }
    case Kind::Draw:
      // Painted in the transparent colour, a pixel is transparent; a palette that lacks the colour
      // and has no entry to spare gives it the nearest other colour, which shows. Painted in
      // another colour, it shows.
      if (!step.hadAlpha && step.wasTransparent && step.transparentAfter) {
        for (int y = step.y1; y < step.y2; ++y)
          for (int x = step.x1; x < step.x2; ++x) {
            const bool isClear = clear[size_t(y) * size_t(png2.width) + size_t(x)] != 0;
            if (isClear == step.inTransparentColour) continue;
            if (step.inTransparentColour && png2.Rgb(x, y) != step.colour && step.depthAfter != 24) continue;
            // A pixel the paint left in the colour it had (the nearest entry of a small palette)
            // keeps its transparency, as any write that leaves a value as it was.
            // (Without the state before written, that cannot be told.)
            if (!step.inTransparentColour &&
                (!before || reads[i - 1][3].width != png2.width || reads[i - 1][3].height != png2.height ||
                 reads[i - 1][3].Rgb(x, y) == png2.Rgb(x, y)))
              continue;
            return "a pixel the rectangle painted at (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                   (isClear ? "transparent" : "visible");
          }
      }
      break;
    case Kind::ColourEdit:
      // Marks keep which pixels are transparent; the transparent colour makes those of its colour
      // transparent, whatever they were (at 24 bits, where a colour is a pixel's whole value).
      if (before && !before->alphaAfter && step.wasTransparent && step.transparentAfter && step.depthAfter == 24 &&
          reads[i - 1][3].width == png2.width && reads[i - 1][3].height == png2.height) {
        std::vector<uint8_t> ofColour(clear.size());
        for (int y = 0; y < png2.height; ++y)
          for (int x = 0; x < png2.width; ++x)
            ofColour[size_t(y) * size_t(png2.width) + size_t(x)] = png2.Rgb(x, y) == step.colourAfter;
        if (!Positions(clear, reads[i - 1][3].Clear(), png2.width).empty() &&
            !Positions(clear, ofColour, png2.width).empty())
          return "after a colour edit the transparent pixels are neither those they were nor those of the colour";
      }
      break;
    default: break;
  }
  return {};
}

void InteropTransparencySequences::RunSeed(int seed, int count) {
  rng.seed(uint32_t(seed));
  steps.clear();
  // Each sequence starts from a fresh object.
  object = {};
  ManageFixture::SetUp();
  for (int s = 0; s < count; ++s) {
    Step step;
    State(step, true);
    RandomStep(step);
    State(step, false);
    if (!step.failed || Chance(50)) {
      if (step.width > 0 && step.height > 0 && Chance(80)) WriteOutputs(step);
    }
    steps.push_back(std::move(step));
  }
  // Pillow reads every file of the run at once.
  std::string list;
  for (const Step& step : steps)
    for (const std::string& f : step.files) list += f + "\n";
  const std::string reader = dir + "/read.py", listFile = dir + "/list.txt";
  vltest::WriteBytes(reader, vltest::BytesOf(kReader));
  vltest::WriteBytes(listFile, vltest::BytesOf(list));
  const auto r = vltest::Run(std::string(kPython) + " " + vltest::Quote(reader) + " < " + vltest::Quote(listFile));
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::vector<Seen>> reads(steps.size());
  for (size_t i = 0; i < steps.size(); ++i)
    for (const std::string& f : steps[i].files) reads[i].push_back(LoadSeen(f));
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].files.empty()) continue;
    ++written;
    const std::string problem = Check(i, reads);
    if (!problem.empty()) {
      ADD_FAILURE() << "step " << i << ": " << problem << "\n" << Script(seed, i);
      return;
    }
  }
}

TEST_F(InteropTransparencySequences, OneObjectThroughRandomSequencesKeepsEveryRule) {
  pictures = std::make_unique<Pictures>();
  Pillow(pictures->dir, kMorePictures);
  dir = pictures->dir.path().string();
  for (const char* name : {"half.gif", "repeated.gif", "full.gif", "full16.gif", "full2.gif", "keyed.png",
                           "alpha.png", "half.png", "plain.png", "four.png", "photo.png", "key24.png", "photo.bmp",
                           "photo.jpg", "grey.png", "red10.png", "ground.png"})
    files[name] = pictures->dir.file(name);
  // Eight sequences of forty steps in every check; more by hand (see the top of this file).
  int first = 7, count = 8, length = 40;
  if (const char* seeds = std::getenv("VELMORA_SEQUENCE_SEEDS")) std::sscanf(seeds, "%d:%d", &first, &count);
  if (const char* n = std::getenv("VELMORA_SEQUENCE_STEPS")) length = std::atoi(n);
  {
    std::string list;
    for (const auto& [name, path] : files) list += path + "\n";
    const std::string reader = dir + "/read.py", listFile = dir + "/pictures.txt";
    vltest::WriteBytes(reader, vltest::BytesOf(kReader));
    vltest::WriteBytes(listFile, vltest::BytesOf(list));
    const auto r = vltest::Run(std::string(kPython) + " " + vltest::Quote(reader) + " < " + vltest::Quote(listFile));
    ASSERT_EQ(r.status, 0) << r.output;
    for (const auto& [name, path] : files) pictureReads[name] = LoadSeen(path);
  }
  // Every seed runs; each that breaks a rule reports its first broken step.
  for (int seed = first; seed < first + count; ++seed) RunSeed(seed, length);
  std::printf("%d states written and read back\n", written);
}

}  // namespace transparency_sequences
}  // namespace vl::server
