// The steps of the transparency sequence test as data: what a step runs on the object (members and
// their arguments, each also a line of a script), what it meant to do, and what it did when it ran.
// A step held as data runs again on a fresh object as it ran the first time, which is what
// shrinking a failing sequence and printing it as a script both need.
//
// A step, as it runs: the object's state is read (the reads a script of the steps repeats, in the
// same order: a read is a call like any other); the step is told from what it meant and that state
// (a put of the value the property reads, a quarter turn, ...); the steps the checks compare with
// the state before get a PNG of that state first (a PNG write changes nothing), and a put of the
// value a property reads also a GIF: of the object itself when it has no alpha, else of a twin
// that ran the same steps (a GIF write flattens the alpha for good, which would leave the put
// nothing to change); then its members run, the state is read again, and of the state after
// either a PNG alone is written (which leaves an alpha channel for the next step), or PNG, GIF,
// GIF and PNG (the GIF flattens it), or nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/core/strings.h"
#include "server/manage.h"
#include "server/messages.h"
#include "tests/server/manage_fixture.h"
#include "tests/support/com_testing.h"
#include "tests/support/testing.h"

namespace vl::server::transparency_sequences {

using com::Variant;

inline uint32_t ColourNumber(const std::string& text) { return uint32_t(std::strtoul(text.c_str(), nullptr, 16)); }
inline std::string ColourText(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFF);
  return text;
}

// ---- What a step runs ------------------------------------------------------------------------

// An argument as the object takes it and as a script writes it. A file is named by where it is:
// a picture (or mask) the sequence reads, or a file a step writes; both lie beside the script.
struct Arg {
  enum Where { Value, Picture, Written };
  Variant value;
  std::string js;
  Where where = Value;
  std::string name;  // of the file
};
inline Arg IntArg(int v) { return {Variant::Int32(v), std::to_string(v), Arg::Value, {}}; }
inline Arg AngleArg(int degrees) { return {Variant::Float(float(degrees)), std::to_string(degrees), Arg::Value, {}}; }
inline Arg FlagArg(bool v) { return {Variant::Bool(v), v ? "true" : "false", Arg::Value, {}}; }
inline Arg ColourArg(uint32_t c) { return {Variant::String(W(ColourText(c))), "'" + ColourText(c) + "'", Arg::Value, {}}; }
inline Arg FileArg(Arg::Where where, const std::string& name) {
  return {Variant(), "Server.MapPath('" + name + "')", where, name};
}

// One member a step runs: a method, a put of a value, or a put of the value the property reads.
struct Action {
  enum Type { Method, Put, PutSame };
  Type type = Method;
  std::u16string member;
  std::vector<Arg> args;  // a method's arguments, a put's indexes
  Arg value;              // a put's value

  // The member on the object `m` of a script, as a statement.
  std::string Line() const {
    const std::string name = U8(member);
    std::string list;
    for (const Arg& a : args) list += (list.empty() ? "" : ", ") + a.js;
    if (type == Method) return "m." + name + "(" + list + ");";
    const std::string value = type == Put ? this->value.js : args.empty() ? "m." + name : "m." + name + "(" + list + ")";
    return args.empty() ? "m." + name + " = " + value + ";" : "m." + name + "(" + list + ", " + value + ");";
  }
  // The property's read (with its indexes), as a script writes it.
  std::string Read() const {
    std::string list;
    for (const Arg& a : args) list += (list.empty() ? "" : ", ") + a.js;
    return "m." + U8(member) + (args.empty() ? "" : "(" + list + ")");
  }
};
inline Action MethodOf(std::u16string member, std::vector<Arg> args = {}) {
  return {Action::Method, std::move(member), std::move(args), {}};
}
inline Action PutOf(std::u16string member, Arg value, std::vector<Arg> indexes = {}) {
  return {Action::Put, std::move(member), std::move(indexes), std::move(value)};
}
inline Action PutSameOf(std::u16string member, std::vector<Arg> indexes = {}) {
  return {Action::PutSame, std::move(member), std::move(indexes), {}};
}

// The properties that say how the image is transparent: a put of the value one reads changes
// nothing.
inline bool TransparencyProperty(const std::u16string& member) {
  for (const char16_t* name : {u"Transparent", u"TransparentColor", u"BGColor", u"TransparentPalette",
                               u"TransparentArray", u"BackgroundColor", u"KeepAlpha", u"ColorDepth",
                               u"ExtraAlphaValue"})
    if (member == name) return true;
  return false;
}

// What a step means to do, for the rules that look at it.
enum class Intent { Other, Read, Put, ClearAlpha, AlphaPixel, Geometry, Draw, ColourEdit, Ground };
enum class Turn { FlipX, FlipY, Quarter, Half, ThreeQuarters, Crop };
// What is written of the state after a step: nothing, a PNG, or PNG, GIF, GIF and PNG.
enum class Writes { None, Png, All };

struct Recipe {
  Intent intent = Intent::Other;
  std::vector<Action> actions;
  std::string picture;           // Read: the picture read; Ground: the ground
  Turn turn = Turn::FlipX;       // Geometry
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Geometry: the crop; Draw: the rectangle
  uint32_t paint = 0;            // Draw: its colour
  Writes writes = Writes::None;  // of the state after it
};

// ---- What a step did -------------------------------------------------------------------------

// The state as the object reads it, in the order a script reads it; and whose palette
// transparency is on, which no read tells.
struct State {
  bool hasAlpha = false, palette = false, transparent = false, keepAlpha = false;
  uint32_t colour = 0;
  int depth = 24, width = 0, height = 0;
  // Palette transparency the script turned on itself (a put of TransparentPalette True when it
  // read False), which stays through reads of files without transparency of their own; a file's
  // ends with its image.
  bool ownPalette = false;
  bool Alpha() const { return hasAlpha || palette; }
  bool Image() const { return width > 0 && height > 0; }
};
inline const char* const kStateReads = "[m.HasAlpha, m.TransparentPalette, m.Transparent, m.TransparentColor, "
                                       "m.KeepAlpha, m.ColorDepth, m.Width, m.Height].join(' ')";

// How the pixels of a picture move under a change of geometry: the pixel (x, y) of the result
// comes from the pixel `from` gives of the picture before; `python` says the same of a picture
// before of w x h pixels.
struct Move {
  int width = 0;
  int height = 0;
  std::function<std::pair<int, int>(int, int)> from;
  std::string python;
};

// What the checks take a step for.
enum class Kind {
  Other,
  Read,       // a file read: its own transparency
  Unchanged,  // a put of the value a property reads, or ClearAlpha without alpha
  Geometry,   // a flip, a quarter turn or a crop inside the image
  Draw,       // a filled rectangle in one colour
  ColourEdit, // an edit of the colours (not the size)
  Ground,     // the image merged onto a ground read from a file (MergeFront)
};

struct Done {
  Kind kind = Kind::Other;
  State before, after;
  std::string picture;
  std::optional<Move> move;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool inTransparentColour = false;
  std::vector<std::string> refused;  // a member's error for each action, empty when it ran
  bool failed = false;               // a member refused what the rules do not make it refuse
  // Files of the state before (empty when not written): a PNG, and a GIF (of a twin, when `twin`).
  std::string pngBefore, gifBefore;
  bool twin = false;
  // The PNG, or PNG, GIF, GIF and PNG, of the state after; none when the step was not written or
  // a write failed.
  std::vector<std::string> files;
  std::string writeError;  // a data member that failed where it must not
  char writeErrorAt = 0;   // the letter of the file it was to write
  bool Compared() const {
    return kind == Kind::Unchanged || kind == Kind::Geometry || kind == Kind::Draw || kind == Kind::ColourEdit;
  }
};

// ---- Running steps ---------------------------------------------------------------------------

inline com::ComPtr<com::IDispatch> NewObject() {
  com::ClassFactory factory(Identity().manageClass, [] { return static_cast<com::TAutoObject*>(new TManage); });
  com::ComPtr<com::IDispatch> object;
  factory.CreateInstance(nullptr, com::IDispatch::kIid, object.outVoid());
  return object;
}

inline std::string ReadText(com::IDispatch* m, const std::u16string& name, std::vector<Variant> args = {}) {
  const auto r = vltest::Get(m, name, std::move(args));
  return r.hr == com::S_OK ? U8(vltest::Text(r.value)) : std::string();
}

// The state before a step, after the one given (none: the first).
inline State ReadState(com::IDispatch* m, const Done* previous = nullptr) {
  State s;
  s.ownPalette = previous && previous->after.ownPalette;
  s.hasAlpha = ReadText(m, u"HasAlpha") == "True";
  s.palette = ReadText(m, u"TransparentPalette") == "True";
  s.transparent = ReadText(m, u"Transparent") == "True";
  s.colour = ColourNumber(ReadText(m, u"TransparentColor"));
  s.keepAlpha = ReadText(m, u"KeepAlpha") == "True";
  s.depth = std::atoi(ReadText(m, u"ColorDepth").c_str());
  s.width = std::atoi(ReadText(m, u"Width").c_str());
  s.height = std::atoi(ReadText(m, u"Height").c_str());
  return s;
}

// Where a run finds the pictures it reads and puts the files it writes.
struct Places {
  std::string pictures;
  std::string out;
};

// The name of a file a step writes: s<step><letter>.<type>.
inline std::string OutputName(size_t step, char letter, const char* type) {
  return "s" + std::to_string(step) + letter + "." + type;
}

// Writes the data member's bytes into the file; the member's error when it fails.
inline std::string SaveData(com::IDispatch* m, const std::u16string& member, const std::string& path) {
  const auto r = vltest::Get(m, member);
  if (r.hr != com::S_OK) return U8(member) + ": " + U8(r.description);
  vltest::WriteBytes(path, vltest::ArrayBytes(r.value));
  return {};
}

// The data members after a step, with the files' letters.
inline const std::pair<const char16_t*, char> kOutputs[] = {{u"PNGData", 'a'}, {u"GifData", 'b'}, {u"GifData", 'c'}, {u"PNGData", 'd'}};
inline const char* TypeOf(const char16_t* member) { return member[0] == u'P' ? "png" : "gif"; }

// How the pixels move under the step's flip, turn or crop of a w x h image; nothing for a crop
// that reaches past the image, which adds area no pixel moved into.
inline std::optional<Move> MoveOf(const Recipe& r, int w, int h) {
  switch (r.turn) {
    case Turn::FlipX: return Move{w, h, [h](int x, int y) { return std::pair{x, h - 1 - y}; }, "(x, h - 1 - y)"};
    case Turn::FlipY: return Move{w, h, [w](int x, int y) { return std::pair{w - 1 - x, y}; }, "(w - 1 - x, y)"};
    // A quarter turn counter-clockwise: the right column becomes the top row.
    case Turn::Quarter: return Move{h, w, [w](int x, int y) { return std::pair{w - 1 - y, x}; }, "(w - 1 - y, x)"};
    case Turn::Half:
      return Move{w, h, [w, h](int x, int y) { return std::pair{w - 1 - x, h - 1 - y}; }, "(w - 1 - x, h - 1 - y)"};
    case Turn::ThreeQuarters: return Move{h, w, [h](int x, int y) { return std::pair{y, h - 1 - x}; }, "(y, h - 1 - x)"};
    case Turn::Crop: {
      if (r.x1 < 0 || r.y1 < 0 || r.x2 > w || r.y2 > h || r.x1 >= r.x2 || r.y1 >= r.y2) break;
      const int cx = r.x1, cy = r.y1;
      return Move{r.x2 - r.x1, r.y2 - r.y1, [cx, cy](int x, int y) { return std::pair{x + cx, y + cy}; },
                  "(x + " + std::to_string(cx) + ", y + " + std::to_string(cy) + ")"};
    }
  }
  return std::nullopt;
}

// Tells what the step is from what it meant and the state before; a put of a transparency
// property first reads the property, as the script does.
inline void Classify(com::IDispatch* m, const Recipe& r, Done& d) {
  const State& s = d.before;
  switch (r.intent) {
    case Intent::Read:
      d.kind = Kind::Read;
      d.picture = r.picture;
      break;
    case Intent::Put: {
      const Action& put = r.actions.back();
      bool same = put.type == Action::PutSame;
      if (!same) {
        std::vector<Variant> indexes;
        for (const Arg& a : put.args) indexes.push_back(a.value);
        same = ReadText(m, put.member, indexes) == U8(vltest::Text(put.value.value));
      }
      // A put of Transparent, of either value, ends an alpha channel or palette alpha, and one of
      // TransparentPalette, of either value, an alpha channel (HasAlpha then reads False): on such
      // an image they are changes, whatever the value.
      if (put.member == u"Transparent") same = same && !s.Alpha();
      if (put.member == u"TransparentPalette") same = same && !s.hasAlpha;
      d.kind = same ? Kind::Unchanged : put.member == u"ColorDepth" && s.Image() ? Kind::ColourEdit : Kind::Other;
      break;
    }
    case Intent::ClearAlpha:
      if (!s.Alpha()) d.kind = Kind::Unchanged;
      break;
    case Intent::Geometry:
      if (s.Image()) d.move = MoveOf(r, s.width, s.height);
      if (d.move) d.kind = Kind::Geometry;
      break;
    case Intent::Draw:
      d.x1 = std::max(r.x1, 0), d.y1 = std::max(r.y1, 0);
      d.x2 = std::min(r.x2, s.width), d.y2 = std::min(r.y2, s.height);
      d.inTransparentColour = r.paint == s.colour;
      if (d.x1 < d.x2 && d.y1 < d.y2) d.kind = Kind::Draw;
      break;
    case Intent::ColourEdit:
      if (s.Image()) d.kind = Kind::ColourEdit;
      break;
    case Intent::Ground:
      d.kind = Kind::Ground;
      d.picture = r.picture;
      break;
    default: break;
  }
}

// Of the pictures the steps read, those whose palette entries have alpha values.
inline bool BringsPaletteAlpha(const std::string& picture) {
  return picture == "alpha.png" || picture == "greyalpha.png";
}

// Whether palette transparency on after the step is the script's own.
inline bool OwnPaletteAfter(const Recipe& r, const State& before) {
  if (r.intent == Intent::Read) return before.ownPalette && !BringsPaletteAlpha(r.picture);
  if (r.intent == Intent::Put && r.actions.back().member == u"TransparentPalette" && !before.palette) return true;
  return before.ownPalette;
}

// Runs one member; its error, empty when it ran.
inline std::string RunAction(com::IDispatch* m, const Action& a, const Places& at) {
  auto resolve = [&](const Arg& arg) {
    if (arg.where == Arg::Value) return arg.value;
    return Variant::String(W((arg.where == Arg::Picture ? at.pictures : at.out) + "/" + arg.name));
  };
  std::vector<Variant> args;
  for (const Arg& arg : a.args) args.push_back(resolve(arg));
  vltest::CallResult r;
  if (a.type == Action::Method) {
    r = vltest::Method(m, a.member, std::move(args));
  } else {
    Variant value;
    if (a.type == Action::Put) {
      value = resolve(a.value);
    } else {
      const auto read = vltest::Get(m, a.member, args);
      if (read.hr != com::S_OK) return U8(a.member) + " read: " + U8(read.description);
      value = read.value;
    }
    r = vltest::Put(m, a.member, std::move(value), std::move(args));
  }
  return r.hr == com::S_OK ? std::string() : U8(a.member) + ": " + U8(r.description);
}

// How a step gets the GIF of the state before it from a twin: gives the file's path.
using TwinGif = std::function<std::string()>;

// Runs a step on the object, whose state before it the caller has just read. As a twin, it stops
// once it has written the GIF of the state before.
inline Done Apply(com::IDispatch* m, const Recipe& r, size_t step, const Places& at, const State& before,
                  const TwinGif& twinGif, bool asTwin = false) {
  Done d;
  d.before = before;
  Classify(m, r, d);
  if (d.Compared() && before.Image()) {
    const std::string png = at.out + "/" + OutputName(step, 'p', "png");
    d.writeError = SaveData(m, u"PNGData", png);
    if (d.writeError.empty()) d.pngBefore = png;
    else d.writeErrorAt = 'p';
    if (d.kind == Kind::Unchanged && d.writeError.empty()) {
      const std::string gif = at.out + "/" + OutputName(step, 'q', "gif");
      if (asTwin) {
        if (SaveData(m, u"GifData", gif).empty()) d.gifBefore = gif;
        return d;
      }
      if (before.Alpha()) {
        if (twinGif) d.gifBefore = twinGif(), d.twin = true;
      } else {
        d.writeError = SaveData(m, u"GifData", gif);
        if (d.writeError.empty()) d.gifBefore = gif;
        else d.writeErrorAt = 'q';
      }
    }
  }
  for (const Action& a : r.actions) {
    d.refused.push_back(RunAction(m, a, at));
    if (d.refused.back().empty()) continue;
    // Without an alpha channel the object refuses a put of AlphaPixel ("No alpha channel."), as it
    // must: the step did what the rules ask.
    const bool noChannel = r.intent == Intent::AlphaPixel && !before.hasAlpha &&
                           d.refused.back() == "AlphaPixel: " + U8(msg::kNoAlphaChannel);
    d.failed = d.failed || !noChannel;
  }
  d.after = ReadState(m);
  d.after.ownPalette = d.after.palette && OwnPaletteAfter(r, before);
  return d;
}

// The files of the state after the step. Without an image each data member refuses ("Cannot save
// - PNG image is empty.", and the same of GIF); anything else is a failure to report.
inline void WriteOutputs(com::IDispatch* m, size_t step, const Places& at, Writes writes, Done& d) {
  if (!d.writeError.empty() || writes == Writes::None) return;
  for (const auto& [member, letter] : kOutputs) {
    if (writes == Writes::Png && letter != 'a') break;
    if (!d.after.Image()) {
      const auto r = vltest::Get(m, member);
      const std::u16string empty = std::u16string(u"Cannot save - ") + (member[0] == u'P' ? u"PNG" : u"GIF") + u" image is empty.";
      if (r.hr == com::S_OK || r.description != empty) {
        d.writeError = U8(member) + " without an image: " + (r.hr == com::S_OK ? "succeeded" : U8(r.description));
        d.writeErrorAt = letter;
        return;
      }
      continue;
    }
    const std::string path = at.out + "/" + OutputName(step, letter, TypeOf(member));
    d.writeError = SaveData(m, member, path);
    if (!d.writeError.empty()) {
      d.writeErrorAt = letter;
      d.files.clear();
      return;
    }
    d.files.push_back(path);
  }
}

// Runs the steps on a fresh object, as they ran. A step of `twinsFrom` on that puts the value a
// property reads on an image with alpha gets the GIF of the state before it from a twin.
inline std::vector<Done> Replay(const std::vector<Recipe>& recipes, const Places& at, size_t twinsFrom);

// The GIF of the state before the step, from a fresh object that ran the steps before it.
inline std::string TwinGifOf(const std::vector<Recipe>& recipes, size_t step, const Places& at) {
  const Places twinAt{at.pictures, at.out + "/twin"};
  std::filesystem::create_directories(twinAt.out);
  const auto twin = NewObject();
  std::optional<Done> previous;
  for (size_t i = 0; i < step; ++i) {
    Done d = Apply(twin.get(), recipes[i], i, twinAt, ReadState(twin.get(), previous ? &*previous : nullptr), nullptr);
    WriteOutputs(twin.get(), i, twinAt, recipes[i].writes, d);
    previous = std::move(d);
  }
  return Apply(twin.get(), recipes[step], step, twinAt, ReadState(twin.get(), previous ? &*previous : nullptr), nullptr, true)
      .gifBefore;
}

inline std::vector<Done> Replay(const std::vector<Recipe>& recipes, const Places& at, size_t twinsFrom) {
  const auto object = NewObject();
  std::vector<Done> done;
  for (size_t i = 0; i < recipes.size(); ++i) {
    const State before = ReadState(object.get(), done.empty() ? nullptr : &done.back());
    TwinGif twin;
    if (i >= twinsFrom) twin = [&recipes, i, &at] { return TwinGifOf(recipes, i, at); };
    done.push_back(Apply(object.get(), recipes[i], i, at, before, twin));
    WriteOutputs(object.get(), i, at, recipes[i].writes, done.back());
  }
  return done;
}

}  // namespace vl::server::transparency_sequences
