// What Pillow reads of the files a sequence step wrote, and the rules the sequence test checks of
// them. A broken rule comes with a command that counts, in the folder of the files, what the
// rule compared.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/server/transparency_sequence_testing.h"
#include "tests/support/resident_python.h"
#include "tests/support/testing.h"

namespace vl::server::transparency_sequences {

// A grey mask of w x h pixels in one of three patterns of clear, half-clear and opaque blocks.
inline const char* const kMaskFunction = R"(
from PIL import Image
def mask(w, h, pattern, out):
    im = Image.new('L', (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            if pattern == 0:
                block = x * 3 // max(w, 1)
            elif pattern == 1:
                block = (x // 7 + y // 5) % 3
            else:
                block = 0 if y < h // 2 else 2
            px[x, y] = (0, 128, 255)[block]
    im.save(out)
)";

// The resident reader: "read FILE" writes beside the file, in FILE.rgba, its width and height as
// two 32-bit little-endian numbers and then its pixels as red, green, blue and alpha bytes, and
// answers "ok" (or what Pillow said of a file it cannot read); "mask W H PATTERN FILE" makes a mask.
inline std::string PillowServer() {
  return std::string(kMaskFunction) + R"(
import struct, sys
for line in sys.stdin:
    words = line.rstrip('\n').split('\t')
    try:
        if words[0] == 'read':
            im = Image.open(words[1])
            im.load()
            if im.mode.startswith('I') and im.format == 'PNG':
                # 16-bit grey: Pillow clips it to 8 bits and leaves its tRNS grey unapplied.
                t = im.info.get('transparency')
                rgba = Image.new('RGBA', im.size)
                rgba.putdata([(v // 257,) * 3 + (0 if v == t else 255,) for v in im.getdata()])
            else:
                rgba = im.convert('RGBA')
            with open(words[1] + '.rgba', 'wb') as f:
                f.write(struct.pack('<II', rgba.width, rgba.height))
                f.write(rgba.tobytes())
        else:
            mask(int(words[1]), int(words[2]), int(words[3]), words[4])
        print('ok')
    except Exception as e:
        print(str(e).replace('\n', ' '))
)";
}

// What Pillow read of one file.
struct Seen {
  int width = -1;
  int height = -1;
  std::vector<uint8_t> rgba;
  std::string error;  // what Pillow said when it could not read the file
  bool ok() const { return width >= 0; }
  // 1 where the pixel is fully clear.
  std::vector<uint8_t> Clear() const {
    std::vector<uint8_t> clear(size_t(width) * size_t(height));
    for (size_t i = 0; i < clear.size(); ++i) clear[i] = rgba[i * 4 + 3] == 0;
    return clear;
  }
  std::vector<uint8_t> Alpha() const {
    std::vector<uint8_t> alpha(size_t(width) * size_t(height));
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = rgba[i * 4 + 3];
    return alpha;
  }
  uint32_t Rgb(int x, int y) const {
    const size_t p = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return uint32_t(rgba[p]) << 16 | uint32_t(rgba[p + 1]) << 8 | rgba[p + 2];
  }
};

class PillowReader {
 public:
  PillowReader(const std::string& python, const std::string& folder) : pillow_(python, Written(folder)) {}

  Seen Read(const std::string& file) {
    Seen seen;
    const std::string rgba = file + ".rgba";
    std::error_code ec;
    std::filesystem::remove(rgba, ec);
    const auto answer = pillow_.Ask("read\t" + file);
    if (!answer || *answer != "ok") {
      seen.error = answer ? *answer : "Pillow has ended";
      return seen;
    }
    const std::vector<uint8_t> bytes = vltest::ReadBytes(rgba);
    if (bytes.size() < 8) return seen;
    auto u32 = [&](size_t at) {
      return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
             uint32_t(bytes[at + 3]) << 24;
    };
    seen.rgba.assign(bytes.begin() + 8, bytes.end());
    if (seen.rgba.size() == size_t(u32(0)) * size_t(u32(4)) * 4) seen.width = int(u32(0)), seen.height = int(u32(4));
    return seen;
  }
  // Makes the mask; false when Pillow could not.
  bool Mask(int width, int height, int pattern, const std::string& file) {
    const auto answer = pillow_.Ask("mask\t" + std::to_string(width) + "\t" + std::to_string(height) + "\t" +
                                    std::to_string(pattern) + "\t" + file);
    return answer && *answer == "ok";
  }

 private:
  static std::string Written(const std::string& folder) {
    const std::string script = folder + "/pillow_server.py";
    vltest::WriteBytes(script, vltest::BytesOf(PillowServer()));
    return script;
  }
  vltest::ResidentPython pillow_;
};

// What Pillow read of a step's files: the PNG and GIF of the state before, and the PNG, or PNG,
// GIF, GIF and PNG, of the state after.
struct Outputs {
  Seen pngBefore, gifBefore;
  std::vector<Seen> after;
};
inline Outputs ReadOutputs(PillowReader& pillow, const Done& d) {
  Outputs o;
  if (!d.pngBefore.empty()) o.pngBefore = pillow.Read(d.pngBefore);
  if (!d.gifBefore.empty()) o.gifBefore = pillow.Read(d.gifBefore);
  for (const std::string& f : d.files) o.after.push_back(pillow.Read(f));
  return o;
}

// A broken rule: which (the same rule broken again is the same failure), how, and a command that
// counts what it compared.
struct Problem {
  std::string rule;
  std::string detail;
  std::string count;
  bool broken() const { return !rule.empty(); }
};

// ---- Commands that count what a rule compared ------------------------------------------------

inline std::string Base(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Pillow on the files, as a, b, ... in RGBA, then the body.
inline std::string PillowLine(const std::vector<std::string>& files, const std::string& body) {
  std::string names, list;
  for (size_t i = 0; i < files.size(); ++i) {
    names += (i ? ", " : "") + std::string(1, char('a' + i));
    list += (i ? ", '" : "'") + Base(files[i]) + "'";
  }
  return "/usr/bin/python3 -c \"from PIL import Image; " + names + (files.size() == 1 ? "," : "") +
         " = (Image.open(f).convert('RGBA') for f in (" + list + (files.size() == 1 ? "," : "") + ")); " + body + "\"";
}
inline std::string CountClear(const std::string& x, const std::string& y) {
  return PillowLine({x, y}, "print(sum((p[3] == 0) != (q[3] == 0) for p, q in zip(a.getdata(), b.getdata())), "
                            "'pixels differ in being clear;', sum(p[3] == 0 for p in a.getdata()), 'clear in " +
                                Base(x) + ",', sum(q[3] == 0 for q in b.getdata()), 'in " + Base(y) + "')");
}
inline std::string CountAlpha(const std::string& x, const std::string& y) {
  return PillowLine({x, y}, "print(sum(p[3] != q[3] for p, q in zip(a.getdata(), b.getdata())), 'pixels differ in alpha')");
}
inline std::string CountBytes(const std::string& x, const std::string& y) { return "cmp " + Base(x) + " " + Base(y); }
inline std::string RgbPython(uint32_t c) {
  return "(" + std::to_string(c >> 16 & 255) + ", " + std::to_string(c >> 8 & 255) + ", " + std::to_string(c & 255) + ")";
}

// ---- The rules -------------------------------------------------------------------------------

inline std::string Positions(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
  size_t differ = 0, first = SIZE_MAX, inA = 0, inB = 0;
  for (size_t p = 0; p < a.size() && p < b.size(); ++p) {
    inA += a[p] != 0, inB += b[p] != 0;
    if (a[p] != b[p] && differ++ == 0) first = p;
  }
  if (differ == 0) return {};
  return std::to_string(differ) + " pixels differ, the first (" + std::to_string(first % size_t(width)) + ", " +
         std::to_string(first / size_t(width)) + "); " + std::to_string(inA) + " against " + std::to_string(inB);
}

// The pictures a sequence reads, as Pillow read them, and where they are.
struct OwnPictures {
  std::map<std::string, Seen> seen;
  std::map<std::string, std::string> path;
};

// The rules one written state keeps, whatever the step was.
inline Problem CheckOutputs(const Done& d, const Outputs& o) {
  if (!d.writeError.empty()) return {"write", d.writeError, "the script ends with the error of the data member"};
  auto unreadable = [](const std::string& file, const Seen& s) {
    return Problem{"unreadable", "Pillow could not read " + Base(file) + ": " + s.error,
                   PillowLine({file}, "print(a.size)")};
  };
  if (!d.pngBefore.empty() && !o.pngBefore.ok()) return unreadable(d.pngBefore, o.pngBefore);
  if (!d.gifBefore.empty() && !o.gifBefore.ok()) return unreadable(d.gifBefore, o.gifBefore);
  if (d.files.empty()) return {};
  for (size_t k = 0; k < d.files.size(); ++k)
    if (!o.after[k].ok()) return unreadable(d.files[k], o.after[k]);
  if (d.files.size() < 4) return {};
  const Seen &png1 = o.after[0], &gif1 = o.after[1], &gif2 = o.after[2], &png2 = o.after[3];
  for (const Seen* r : {&png1, &gif1, &gif2})
    if (r->width != png2.width || r->height != png2.height)
      return {"size", "the outputs differ in size", PillowLine(d.files, "print(a.size, b.size, c.size, d.size)")};
  // One state, one answer.
  const std::vector<uint8_t> clear = png2.Clear();
  if (std::string s = Positions(gif1.Clear(), clear, png2.width); !s.empty())
    return {"gif-png", "the GIF and the PNG after it: " + s + " clear", CountClear(d.files[1], d.files[3])};
  if (std::string s = Positions(gif2.Clear(), clear, png2.width); !s.empty())
    return {"gif2-png", "the second GIF and the PNG after it: " + s + " clear", CountClear(d.files[2], d.files[3])};
  // Palette alpha that applies (on, at 8 bits or fewer) is flattened by the GIF but for its fully
  // clear entries, which stay clear: the PNG before it has exactly those clear.
  if (d.after.palette && d.after.depth <= 8)
    if (std::string s = Positions(png1.Clear(), gif1.Clear(), png2.width); !s.empty())
      return {"png-gif", "the PNG and the GIF after it, with palette alpha: " + s + " clear",
              CountClear(d.files[0], d.files[1])};
  // Writing never changes what the next write gives: the second GIF is the first one's bytes.
  if (vltest::ReadBytes(d.files[1]) != vltest::ReadBytes(d.files[2]))
    return {"gif-again", "the second GIF of one state differs from the first", CountBytes(d.files[1], d.files[2])};
  if (!d.after.Alpha() && vltest::ReadBytes(d.files[0]) != vltest::ReadBytes(d.files[3]))
    return {"png-again", "the PNG written after the GIFs differs from the one before them, with no alpha to flatten",
            CountBytes(d.files[0], d.files[3])};
  return {};
}

inline Problem CheckUnchanged(const Done& d, const Outputs&) {
  const State &b = d.before, &a = d.after;
  if (b.hasAlpha != a.hasAlpha || b.palette != a.palette || b.transparent != a.transparent)
    return {"unchanged-reads",
            "a put of the value the property reads (or ClearAlpha without alpha) changed HasAlpha, "
            "TransparentPalette or Transparent",
            "the first three values of the lines the script prints before and after the step"};
  if (d.files.empty()) return {};
  if (!d.pngBefore.empty() && vltest::ReadBytes(d.pngBefore) != vltest::ReadBytes(d.files[0]))
    return {"unchanged-png", "a put of the value the property reads (or ClearAlpha without alpha) changed the PNG",
            CountBytes(d.pngBefore, d.files[0]) + "; " + CountAlpha(d.pngBefore, d.files[0])};
  if (!d.gifBefore.empty() && d.files.size() == 4 && vltest::ReadBytes(d.gifBefore) != vltest::ReadBytes(d.files[1]))
    return {"unchanged-gif", "a put of the value the property reads (or ClearAlpha without alpha) changed the GIF",
            CountBytes(d.gifBefore, d.files[1]) + "; " + CountClear(d.gifBefore, d.files[1])};
  return {};
}

// Counts the pixels of the PNG after a change of geometry whose alpha is not that of the pixel of
// the PNG before that moved there.
inline std::string CountMoved(const Done& d) {
  return PillowLine({d.pngBefore, d.files[0]},
                    "w, h = a.size; f = lambda x, y: " + d.move->python +
                        "; print(sum(b.getpixel((x, y))[3] != a.getpixel(f(x, y))[3] for y in range(b.height) for x in "
                        "range(b.width)), 'pixels whose alpha did not move with the image')");
}

// A flip, a quarter turn or a crop inside the image moves the alpha with the pixels, an alpha
// channel's as a transparent colour's.
inline Problem CheckGeometry(const Done& d, const Outputs& o) {
  if (d.files.empty() || d.pngBefore.empty() || !d.move) return {};
  const Seen &was = o.pngBefore, &now = o.after[0];
  const Move& move = *d.move;
  if (move.width != now.width || move.height != now.height)
    return {"geometry-size", "the geometry gave another size", PillowLine({d.pngBefore, d.files[0]}, "print(a.size, b.size)")};
  const std::vector<uint8_t> old = was.Alpha();
  std::vector<uint8_t> expected(old.size() == 0 ? 0 : size_t(move.width) * size_t(move.height));
  for (int y = 0; y < move.height; ++y)
    for (int x = 0; x < move.width; ++x) {
      const auto [fx, fy] = move.from(x, y);
      expected[size_t(y) * size_t(move.width) + size_t(x)] = old[size_t(fy) * size_t(was.width) + size_t(fx)];
    }
  const std::vector<uint8_t> alpha = now.Alpha();
  size_t differ = 0, first = 0;
  for (size_t p = 0; p < alpha.size(); ++p)
    if (alpha[p] != expected[p] && differ++ == 0) first = p;
  if (differ == 0) return {};
  return {"geometry",
          "the alpha did not move with the image: " + std::to_string(differ) + " pixels differ, the first (" +
              std::to_string(first % size_t(move.width)) + ", " + std::to_string(first / size_t(move.width)) + ")",
          CountMoved(d)};
}

// A read gives the file's own transparency.
// Whether a picture has transparency of its own: a pixel that is not opaque.
inline bool HasOwnTransparency(const Seen& picture) {
  for (size_t p = 3; p < picture.rgba.size(); p += 4)
    if (picture.rgba[p] != 255) return true;
  return false;
}

inline Problem CheckRead(const Done& d, const Outputs& o, const OwnPictures& own) {
  if (d.files.empty()) return {};
  const Seen& picture = own.seen.at(d.picture);
  const Seen& png1 = o.after[0];
  if (picture.width != png1.width || picture.height != png1.height)
    return {"read-size", "the read gave another size", PillowLine({d.picture, d.files[0]}, "print(a.size, b.size)")};
  const std::vector<uint8_t> ownClear = picture.Clear();
  if (HasOwnTransparency(picture)) {
    for (size_t p = 3; p < picture.rgba.size(); p += 4)
      if (picture.rgba[p] != png1.rgba[p])
        return {"read-alpha",
                "the PNG after the read has another alpha than the file at (" + std::to_string(p / 4 % size_t(picture.width)) +
                    ", " + std::to_string(p / 4 / size_t(picture.width)) + ")",
                CountAlpha(d.picture, d.files[0])};
    // An alpha channel (half.png's, corner.png's) is flattened into a GIF; its clear pixels stay
    // clear only by the colour.
    if (d.picture != "half.png" && d.picture != "corner.png" && d.files.size() == 4)
      if (std::string s = Positions(o.after[1].Clear(), ownClear, picture.width); !s.empty())
        return {"read-gif", "the GIF after the read: " + s + " clear", CountClear(d.picture, d.files[1])};
  } else if (d.after.palette) {
    // Palette transparency the script turned on itself stays through reads of files without
    // transparency of their own; a file's ends with its image.
    if (!d.after.ownPalette)
      return {"read-palette",
              "palette transparency a file brought outlived the file's image (TransparentPalette reads True after the read)",
              PillowLine({d.files[0]}, "print(sum(p[3] != 255 for p in a.getdata()), 'pixels not opaque')")};
  } else if (!d.after.transparent) {
    for (size_t p = 3; p < png1.rgba.size(); p += 4)
      if (png1.rgba[p] != 255)
        return {"read-opaque", "a file without transparency read with Transparent False is not opaque",
                PillowLine({d.files[0]}, "print(sum(p[3] != 255 for p in a.getdata()), 'pixels not opaque')")};
  } else if (d.picture != "photo.jpg") {
    std::vector<uint8_t> expected(ownClear.size());
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x)
        expected[size_t(y) * size_t(picture.width) + size_t(x)] = picture.Rgb(x, y) == d.after.colour;
    if (std::string s = Positions(png1.Clear(), expected, picture.width); !s.empty())
      return {"read-colour", "the pixels of the transparent colour in a file without transparency: " + s,
              PillowLine({d.picture, d.files[0]}, "print(sum((p[:3] == " + RgbPython(d.after.colour) +
                                                      ") != (q[3] == 0) for p, q in zip(a.getdata(), b.getdata())), "
                                                      "'pixels differ from those of the colour')")};
  }
  return {};
}

// Painted in the transparent colour, a pixel is transparent; a palette that lacks the colour and
// has no entry to spare gives it the nearest other colour, which shows. Painted in another colour,
// it shows, but for a pixel the paint left in the colour it had (the nearest entry of a small
// palette): that keeps its transparency, as any write that leaves a value as it was.
inline Problem CheckDraw(const Done& d, const Outputs& o) {
  if (d.files.empty() || d.pngBefore.empty()) return {};
  if (d.before.Alpha() || !d.before.transparent || !d.after.transparent) return {};
  const Seen &was = o.pngBefore, &png2 = o.after.back();
  const std::vector<uint8_t> clear = png2.Clear();
  for (int y = d.y1; y < d.y2; ++y)
    for (int x = d.x1; x < d.x2; ++x) {
      const bool isClear = clear[size_t(y) * size_t(png2.width) + size_t(x)] != 0;
      if (isClear == d.inTransparentColour) continue;
      if (d.inTransparentColour && png2.Rgb(x, y) != d.before.colour && d.after.depth != 24) continue;
      if (!d.inTransparentColour &&
          (was.width != png2.width || was.height != png2.height || was.Rgb(x, y) == png2.Rgb(x, y)))
        continue;
      return {"draw",
              "a pixel the rectangle painted at (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                  (isClear ? "transparent" : "visible"),
              PillowLine({d.files.back()}, "print(sum(a.getpixel((x, y))[3] == 0 for y in range(" + std::to_string(d.y1) + ", " +
                                           std::to_string(d.y2) + ") for x in range(" + std::to_string(d.x1) + ", " +
                                           std::to_string(d.x2) + ")), 'of the painted pixels are clear')")};
    }
  return {};
}

// Marks keep which pixels are transparent; the transparent colour makes those of its colour
// transparent, whatever they were (at 24 bits, where a colour is a pixel's whole value).
inline Problem CheckColourEdit(const Done& d, const Outputs& o) {
  if (d.files.empty() || d.pngBefore.empty()) return {};
  const Seen &was = o.pngBefore, &png2 = o.after.back();
  if (d.before.Alpha() || !d.before.transparent || !d.after.transparent || d.after.depth != 24 ||
      was.width != png2.width || was.height != png2.height)
    return {};
  const std::vector<uint8_t> clear = png2.Clear();
  std::vector<uint8_t> ofColour(clear.size());
  for (int y = 0; y < png2.height; ++y)
    for (int x = 0; x < png2.width; ++x) ofColour[size_t(y) * size_t(png2.width) + size_t(x)] = png2.Rgb(x, y) == d.after.colour;
  if (Positions(clear, was.Clear(), png2.width).empty() || Positions(clear, ofColour, png2.width).empty()) return {};
  return {"colour-edit", "after a colour edit the transparent pixels are neither those they were nor those of the colour",
          PillowLine({d.pngBefore, d.files.back()},
                     "print(sum((p[3] == 0) != (q[3] == 0) for p, q in zip(a.getdata(), b.getdata())), 'differ from before;', "
                     "sum((q[:3] == " + RgbPython(d.after.colour) +
                         ") != (q[3] == 0) for q in b.getdata()), 'from those of the colour')")};
}

// The result of a merge takes the ground's transparency: a ground with a transparent colour or an
// alpha channel of its own ends the palette transparency, as a read of it does.
inline Problem CheckGround(const Done& d, const OwnPictures& own) {
  if (!HasOwnTransparency(own.seen.at(d.picture)) || !d.after.palette) return {};
  return {"ground-palette",
          "a merge onto " + d.picture + ", which has transparency of its own, left TransparentPalette True",
          "the second value of the line the script prints after the step"};
}

// Every rule of one step.
inline Problem Check(const Done& d, const Outputs& o, const OwnPictures& own) {
  if (Problem p = CheckOutputs(d, o); p.broken()) return p;
  if (d.failed) return {};
  switch (d.kind) {
    case Kind::Unchanged: return CheckUnchanged(d, o);
    case Kind::Geometry: return CheckGeometry(d, o);
    case Kind::Read: return CheckRead(d, o, own);
    case Kind::Draw: return CheckDraw(d, o);
    case Kind::ColourEdit: return CheckColourEdit(d, o);
    case Kind::Ground: return CheckGround(d, own);
    default: return {};
  }
}

}  // namespace vl::server::transparency_sequences
