// Random steps of the transparency sequence test: reads of files with and without transparency,
// masks, geometry, merges, depth changes, puts of the transparency settings (of other values and
// of the values they read), drawing in and out of the transparent colour, colour edits and
// writes of every type, in the shares a script might use them.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/server/transparency_sequence_testing.h"

namespace vl::server::transparency_sequences {

// The pictures a step reads; transparency_testing.h and the sequence test tell what each shows.
inline const std::vector<std::string> kReadPictures = {"half.gif", "repeated.gif", "full.gif", "full16.gif",
                                                       "full2.gif", "keyed.png", "alpha.png", "half.png",
                                                       "plain.png", "four.png", "photo.png", "key24.png",
                                                       "photo.bmp", "photo.jpg", "grey.png", "grey16.png",
                                                       "greyalpha.png", "corner.png"};

class RandomSteps {
 public:
  // `mask` makes a grey mask of the size in one of three patterns and gives its file's name.
  RandomSteps(int seed, std::function<std::string(int, int, int)> mask) : mask_(std::move(mask)) {
    rng_.seed(uint32_t(seed));
  }

  int Roll(int below) { return int(std::uniform_int_distribution<int>(0, below - 1)(rng_)); }
  int Between(int a, int b) { return int(std::uniform_int_distribution<int>(a, b)(rng_)); }
  bool Chance(int percent) { return Roll(100) < percent; }
  template <class T>
  T Pick(const std::vector<T>& from) {
    return from[size_t(Roll(int(from.size())))];
  }

  // The next step, for the state the object reads before it.
  Recipe Next(const State& s, size_t step) {
    Recipe r;
    const bool image = s.Image();
    // On an image with alpha, often a step whose rules look at the alpha: geometry, a depth, a
    // merge, a put of the value a property reads.
    static const std::vector<int> kForAlpha = {28, 32, 40, 44, 48, 76, 80};
    const int choice = !image ? Roll(8) : s.Alpha() && Chance(40) ? Pick(kForAlpha) : Roll(100);
    if (choice < 8) {
      r.intent = Intent::Read;
      r.picture = Pick(kReadPictures);
      r.actions = {MethodOf(u"ReadFile", {FileArg(Arg::Picture, r.picture)})};
      return r;
    }
    const int x1 = Roll(s.width), y1 = Roll(s.height);
    const int x2 = std::min(s.width, x1 + 1 + Roll(20)), y2 = std::min(s.height, y1 + 1 + Roll(16));
    // Each kind of step has 4 in 100 of the rolls, or a multiple of 4.
    switch (choice / 4) {
      case 2: {  // the transparent colour
        const uint32_t c = Chance(40) ? s.colour : SomeColour(s.colour);
        Put(r, u"TransparentColor", ColourArg(c));
        break;
      }
      case 3:  // the transparent flag
        Put(r, u"Transparent", FlagArg(Chance(50) ? s.transparent : Chance(70)));
        break;
      case 4: Masks(r, s, x1, y1); break;
      case 5: Palette(r); break;
      case 6: Background(r, s); break;
      case 7:
      case 8: Geometry(r, s); break;
      case 9: Resampling(r, s); break;
      case 10: Merge(r, s); break;
      case 11:
      case 12:  // depth
        if (Chance(25)) {
          r.intent = Intent::ColourEdit;
          r.actions = {MethodOf(u"GrayScale")};
        } else {
          Put(r, u"ColorDepth", IntArg(Pick(std::vector<int>{1, 4, 8, 24})));
        }
        break;
      case 13:
      case 14: ColourEdit(r, s); break;
      case 15:
      case 16:
      case 17: Draw(r, s, x1, y1, x2, y2); break;
      case 18: {  // a new image
        const uint32_t c = SomeColour(s.colour);
        const int nw = Between(10, 70), nh = Between(10, 50);
        r.actions = {MethodOf(u"NewImage", {IntArg(nw), IntArg(nh), ColourArg(c)})};
        break;
      }
      case 19:
      case 20: PutWhatItReads(r); break;
      case 21: Alpha(r, s); break;
      default: {  // writes of every type
        const std::string ext = Pick(std::vector<std::string>{"bmp", "jpg", "pcx", "tif", "psd", "wbmp", "gif", "png"});
        r.actions = {MethodOf(u"WriteFile", {FileArg(Arg::Written, "w" + std::to_string(step) + "." + ext)})};
        break;
      }
    }
    return r;
  }

 private:
  // The colours a step paints or puts: the transparent colour, colours the pictures show, and
  // colours near them.
  uint32_t SomeColour(uint32_t transparent) {
    static const std::vector<uint32_t> colours = {0xFF00FF, 0x00FF00, 0xFFFFFF, 0x000000, 0xFF0000,
                                                  0x0000FF, 0xFFA500, 0x1E28E6, 0x123456, 0xFA00FA};
    return Chance(35) ? transparent : Pick(colours);
  }

  static void Put(Recipe& r, const std::u16string& member, Arg value, std::vector<Arg> indexes = {}) {
    r.intent = Intent::Put;
    r.actions = {PutOf(member, std::move(value), std::move(indexes))};
  }

  void Masks(Recipe& r, const State& s, int x, int y) {
    const int what = Roll(4);
    if (what == 0) {
      const int pattern = Roll(3);
      r.actions = {MethodOf(u"LoadAlphaAsBMP", {FileArg(Arg::Picture, mask_(s.width, s.height, pattern))})};
    } else if (what == 1) {
      r.actions = {MethodOf(u"NewAlpha", {IntArg(Pick(std::vector<int>{0, 128, 255}))})};
    } else if (what == 2) {
      r.intent = Intent::ClearAlpha;
      r.actions = {MethodOf(u"ClearAlpha")};
    } else {
      r.intent = Intent::AlphaPixel;
      r.actions = {PutOf(u"AlphaPixel", IntArg(0), {IntArg(x), IntArg(y)})};
    }
  }

  // Alpha again, which writes of a GIF and most edits flatten: the rules that matter most for an
  // image with alpha need steps that start from one.
  void Alpha(Recipe& r, const State& s) {
    const int what = Roll(4);
    if (what == 0) {
      r.actions = {MethodOf(u"NewAlpha", {IntArg(Pick(std::vector<int>{0, 128, 255}))})};
    } else if (what == 1) {
      const int pattern = Roll(3);
      r.actions = {MethodOf(u"LoadAlphaAsBMP", {FileArg(Arg::Picture, mask_(s.width, s.height, pattern))})};
    } else if (what == 2) {
      r.intent = Intent::Read;
      r.picture = Pick(std::vector<std::string>{"half.png", "alpha.png", "corner.png"});
      r.actions = {MethodOf(u"ReadFile", {FileArg(Arg::Picture, r.picture)})};
    } else {
      Put(r, u"TransparentPalette", FlagArg(true));
    }
  }

  void Palette(Recipe& r) {
    const int what = Roll(4);
    if (what == 0) {
      r.actions = {MethodOf(u"PaletteToAlpha")};
    } else if (what == 1) {
      r.actions = {MethodOf(u"CombineAlphaWithBG")};
    } else if (what == 2) {
      Put(r, u"TransparentPalette", FlagArg(Chance(50)));
    } else {
      // Low entries, which the palettes the depth changes make hold pixels; or an entry of a grey
      // that photo.png's quadrants or its block show once GrayScale made it grey, or any (a grey
      // ramp's pixels hold most).
      const int index = Chance(50) ? Roll(4) : Pick(std::vector<int>{90, 83, 96, 160, 170, Roll(256)});
      const int value = Pick(std::vector<int>{0, 128, 255});
      Put(r, u"TransparentArray", IntArg(value), {IntArg(index)});
    }
  }

  void Background(Recipe& r, const State& s) {
    const int what = Roll(4);
    if (what == 0)
      Put(r, u"BackgroundColor", ColourArg(SomeColour(s.colour)));
    else if (what == 1)
      Put(r, u"KeepAlpha", FlagArg(Chance(50)));
    else if (what == 2)
      Put(r, u"ExtraAlphaValue", IntArg(Pick(std::vector<int>{0, 128, 255})));
    else
      Put(r, u"BGColor", ColourArg(Chance(40) ? s.colour : SomeColour(s.colour)));
  }

  // Geometry that resamples or adds area.
  void Resampling(Recipe& r, const State& s) {
    const int what = Roll(4);
    if (what == 0) {
      const int nw = Between(20, 80), nh = Between(15, 60);
      r.actions = {MethodOf(u"Resize", {IntArg(nw), IntArg(nh)})};
    } else if (what == 1) {
      r.actions = {MethodOf(u"Rotate", {AngleArg(30)})};
    } else if (what == 2) {
      r.actions = {MethodOf(u"Crop", {IntArg(-5), IntArg(-3), IntArg(s.width + 4), IntArg(s.height + 2)})};
    } else {
      r.actions = {PutOf(u"Resample", FlagArg(Chance(50)))};
    }
  }

  void Merge(Recipe& r, const State& s) {
    const int x = Between(-5, s.width), y = Between(-5, s.height);
    if (Chance(60)) {
      const std::string name = Pick(std::vector<std::string>{"red10.png", "half.gif", "half.png", "keyed.png"});
      r.actions = {MethodOf(u"MergeBack", {FileArg(Arg::Picture, name), IntArg(x), IntArg(y)})};
    } else {
      // Grounds opaque, keyed, and with an alpha channel of their own.
      const std::string name =
          Pick(std::vector<std::string>{"ground.png", "half.gif", "keyed.png", "half.png", "corner.png"});
      r.intent = Intent::Ground;
      r.picture = name;
      r.actions = {MethodOf(u"MergeFront", {FileArg(Arg::Picture, name), IntArg(x), IntArg(y)})};
    }
  }

  // Geometry that moves pixels exactly.
  void Geometry(Recipe& r, const State& s) {
    r.intent = Intent::Geometry;
    const int what = Roll(6), w = s.width, h = s.height;
    r.turn = Turn(what);
    if (r.turn == Turn::FlipX) {
      r.actions = {MethodOf(u"FlipX")};
    } else if (r.turn == Turn::FlipY) {
      r.actions = {MethodOf(u"FlipY")};
    } else if (r.turn == Turn::Crop) {
      r.x1 = Roll(std::max(1, w / 2)), r.y1 = Roll(std::max(1, h / 2));
      r.x2 = std::min(w, r.x1 + 4 + Roll(w)), r.y2 = std::min(h, r.y1 + 4 + Roll(h));
      r.actions = {MethodOf(u"Crop", {IntArg(r.x1), IntArg(r.y1), IntArg(r.x2), IntArg(r.y2)})};
    } else {
      const int degrees = r.turn == Turn::Quarter ? 90 : r.turn == Turn::Half ? 180 : 270;
      r.actions = {MethodOf(u"Rotate", {AngleArg(degrees)})};
    }
  }

  void ColourEdit(Recipe& r, const State& s) {
    r.intent = Intent::ColourEdit;
    const int what = Roll(4);
    if (what == 0) {
      r.actions = {MethodOf(u"Brightness", {IntArg(20)})};
    } else if (what == 1) {
      r.actions = {MethodOf(u"Invert")};
    } else if (what == 2) {
      r.actions = {MethodOf(u"Contrast", {IntArg(30)})};
    } else {
      // It changes chosen colours into others: not a plain edit.
      r.intent = Intent::Other;
      const uint32_t from = SomeColour(s.colour), to = SomeColour(s.colour);
      r.actions = {MethodOf(u"ColorReplace", {ColourArg(from), ColourArg(to)})};
    }
  }

  void Draw(Recipe& r, const State& s, int x1, int y1, int x2, int y2) {
    const uint32_t c = SomeColour(s.colour);
    r.actions = {PutOf(u"BrushColor", ColourArg(c)), PutOf(u"PenColor", ColourArg(c))};
    const int what = Roll(5);
    if (what <= 1) {
      r.intent = Intent::Draw;
      r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2, r.paint = c;
      r.actions.push_back(PutOf(u"BrushStyle", IntArg(0)));
      r.actions.push_back(PutOf(u"PenThickness", IntArg(1)));
      r.actions.push_back(PutOf(u"Antialias", FlagArg(false)));
      r.actions.push_back(MethodOf(u"Rectangle", {IntArg(x1), IntArg(y1), IntArg(x2), IntArg(y2)}));
    } else if (what == 2) {
      r.actions.push_back(PutOf(u"Pixel", ColourArg(c), {IntArg(x1), IntArg(y1)}));
    } else if (what == 3) {
      r.actions.push_back(PutOf(u"BrushStyle", IntArg(0)));
      r.actions.push_back(MethodOf(u"FloodFill", {IntArg(x1), IntArg(y1)}));
    } else {
      r.actions.push_back(PutOf(u"Antialias", FlagArg(Chance(50))));
      r.actions.push_back(MethodOf(u"Line", {IntArg(x1), IntArg(y1), IntArg(x2), IntArg(y2)}));
    }
  }

  // A put of the value a property reads (`m.X = m.X`), of each transparency property; or
  // ClearAlpha, which changes nothing on an image without alpha.
  void PutWhatItReads(Recipe& r) {
    static const std::vector<std::u16string> properties = {
        u"Transparent", u"TransparentColor", u"BGColor",         u"TransparentPalette", u"TransparentArray",
        u"BackgroundColor", u"KeepAlpha",    u"ColorDepth",      u"ExtraAlphaValue",    u"ClearAlpha"};
    const std::u16string& member = Pick(properties);
    if (member == u"ClearAlpha") {
      r.intent = Intent::ClearAlpha;
      r.actions = {MethodOf(member)};
      return;
    }
    r.intent = Intent::Put;
    r.actions = {member == u"TransparentArray" ? PutSameOf(member, {IntArg(Roll(4))}) : PutSameOf(member)};
  }

  std::mt19937 rng_;
  std::function<std::string(int, int, int)> mask_;
};

}  // namespace vl::server::transparency_sequences
