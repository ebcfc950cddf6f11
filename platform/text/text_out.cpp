#include "platform/text/text_out.h"

#include <ft2build.h>
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/numbers.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/paint.h"
#include "platform/graphics/raster.h"
#include "platform/text/font_faces.h"
#include "platform/text/text_layout.h"

namespace vl {

namespace {

// cos and sin of an angle in tenths of a degree, exact for the quarter turns.
void Turn(int32_t tenths, double& c, double& s) {
  const int64_t t = ((int64_t(tenths) % 3600) + 3600) % 3600;
  switch (t) {
    case 0: c = 1, s = 0; return;
    case 900: c = 0, s = 1; return;
    case 1800: c = -1, s = 0; return;
    case 2700: c = 0, s = -1; return;
    default: {
      const double a = double(t) / 10 * std::numbers::pi / 180;
      c = std::cos(a);
      s = std::sin(a);
    }
  }
}

// Places in a line's own frame: u along the baseline direction, v down the cell, from the cell's
// top-left corner at (x, y).
struct LineFrame {
  double x, y, c, s;
  // The screen point of (u, v), corner-based.
  double X(double u, double v) const { return x + u * c + v * s; }
  double Y(double u, double v) const { return y - u * s + v * c; }
  // The area u0..u1 by v0..v1 filled (pixel centres lie half a pixel in from corners).
  void Fill(TPainter& painter, double u0, double u1, double v0, double v1) const {
    if (!(u1 > u0) || !(v1 > v0)) return;
    const TPointF corners[] = {{X(u0, v0) - 0.5, Y(u0, v0) - 0.5},
                               {X(u1, v0) - 0.5, Y(u1, v0) - 0.5},
                               {X(u1, v1) - 0.5, Y(u1, v1) - 0.5},
                               {X(u0, v1) - 0.5, Y(u0, v1) - 0.5}};
    FillPolygon(painter, corners);
  }
};

struct InkTarget {
  TPainter* ink;
  int64_t left;
};

// Spans of the antialiasing rasteriser, rows counted upward from the band's origin.
void InkSpans(int y, int count, const FT_Span* spans, void* user) {
  const InkTarget& t = *static_cast<const InkTarget*>(user);
  const int64_t row = -int64_t(y) - 1;
  for (int i = 0; i < count; ++i) {
    const int64_t x0 = t.left + spans[i].x, x1 = x0 + spans[i].len;
    if (spans[i].coverage == 255) {
      t.ink->Span(row, x0, x1);
    } else {
      for (int64_t x = x0; x < x1; ++x) t.ink->Blend(x, row, spans[i].coverage);
    }
  }
}

// Columns per pass of the antialiasing rasteriser, whose spans count columns in 16 bits.
constexpr int64_t kBandColumns = 16384;

// The glyph's pixels on the screen (rows downward) within a rectangle; empty when it misses it.
struct PixelBox {
  int64_t left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

PixelBox GlyphPixels(const FT_BBox& box, const TRect& within) {
  return {std::max<int64_t>(within.Left, box.xMin >> 6), std::max<int64_t>(within.Top, -((box.yMax + 63) >> 6)),
          std::min<int64_t>(within.Right, (box.xMax + 63) >> 6), std::min<int64_t>(within.Bottom, -(box.yMin >> 6))};
}

// A glyph drawn in one colour, as runs of pixels row by row from row `top` on.
struct MonoRuns {
  int64_t top = 0;
  std::vector<uint32_t> rowStart{0};  // row r's runs are [rowStart[r], rowStart[r + 1])
  std::vector<std::pair<int32_t, int32_t>> runs;
  size_t Bytes() const { return rowStart.size() * sizeof(uint32_t) + runs.size() * sizeof(runs[0]) + 64; }
};

// The outline loaded in the face's glyph slot, placed in screen pixels, rendered in one colour by
// FreeType's own rasteriser, which keeps thin stems, into a bitmap of the glyph's part of the
// surface.
MonoRuns RenderMono(FT_Face face, const TRect& surface) {
  MonoRuns out;
  FT_Outline& outline = face->glyph->outline;
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  const PixelBox pixels = GlyphPixels(box, surface);
  if (pixels.Empty()) return out;
  const int64_t left = pixels.left, right = pixels.right, top = pixels.top, bottom = pixels.bottom;
  FT_Bitmap bits;
  FT_Bitmap_Init(&bits);
  bits.rows = unsigned(bottom - top);
  bits.width = unsigned(right - left);
  bits.pitch = int((right - left + 7) / 8);
  bits.pixel_mode = FT_PIXEL_MODE_MONO;
  bits.num_grays = 2;
  std::vector<unsigned char> buffer(size_t(bits.pitch) * bits.rows);
  bits.buffer = buffer.data();
  FT_Outline_Translate(&outline, -left * 64, bottom * 64);
  const FT_Error error = FT_Outline_Get_Bitmap(face->glyph->library, &outline, &bits);
  FT_Outline_Translate(&outline, left * 64, -bottom * 64);
  if (error) return out;
  out.top = top;
  for (unsigned r = 0; r < bits.rows; ++r) {
    const unsigned char* row = buffer.data() + size_t(r) * size_t(bits.pitch);
    for (unsigned col = 0; col < bits.width;) {
      if (!(row[col >> 3] & (0x80 >> (col & 7)))) {
        ++col;
        continue;
      }
      const unsigned start = col;
      while (col < bits.width && (row[col >> 3] & (0x80 >> (col & 7)))) ++col;
      out.runs.emplace_back(int32_t(left + start), int32_t(left + col));
    }
    out.rowStart.push_back(uint32_t(out.runs.size()));
  }
  return out;
}

void PaintRuns(const MonoRuns& glyph, TPainter& ink, const TRect& area) {
  const int64_t rows = int64_t(glyph.rowStart.size()) - 1;
  const int64_t first = std::max<int64_t>(0, area.Top - glyph.top), end = std::min<int64_t>(rows, area.Bottom - glyph.top);
  for (int64_t r = first; r < end; ++r)
    for (uint32_t k = glyph.rowStart[size_t(r)]; k < glyph.rowStart[size_t(r) + 1]; ++k)
      ink.Span(glyph.top + r, glyph.runs[k].first, glyph.runs[k].second);
}

// One-colour glyphs kept between the bands of a surface drawn a band at a time, so that each is
// rendered once, not once a band. Keyed by everything the rendered pixels depend on.
class MonoGlyphCache {
 public:
  struct Key {
    uint64_t face;
    int em;
    int style;  // made bold, slanted
    uint32_t glyph;
    FT_Matrix turn;
    FT_Pos dx, dy;
    TRect surface;
    bool operator==(const Key& o) const {
      return face == o.face && em == o.em && style == o.style && glyph == o.glyph && turn.xx == o.turn.xx && turn.xy == o.turn.xy &&
             turn.yx == o.turn.yx && turn.yy == o.turn.yy && dx == o.dx && dy == o.dy && surface.Left == o.surface.Left &&
             surface.Top == o.surface.Top && surface.Right == o.surface.Right && surface.Bottom == o.surface.Bottom;
    }
  };
  struct Hash {
    size_t operator()(const Key& k) const {
      uint64_t h = k.face * 0x9E3779B97F4A7C15ull;
      for (int64_t v : {int64_t(k.em), int64_t(k.style), int64_t(k.glyph), int64_t(k.turn.xx), int64_t(k.turn.xy), int64_t(k.dx),
                        int64_t(k.dy), int64_t(k.surface.Right), int64_t(k.surface.Bottom)})
        h = (h ^ uint64_t(v)) * 0x100000001B3ull;
      return size_t(h);
    }
  };

  static MonoGlyphCache& Get() {
    thread_local MonoGlyphCache cache;
    return cache;
  }
  const MonoRuns* Find(const Key& key) const {
    auto it = glyphs_.find(key);
    return it == glyphs_.end() ? nullptr : &it->second;
  }
  void Clear() {
    glyphs_ = {};
    bytes_ = 0;
  }
  const MonoRuns& Keep(const Key& key, MonoRuns runs) {
    // Past the budget the cache starts again: a glyph is then rendered once more, never wrongly.
    if (bytes_ + runs.Bytes() > kBudget) {
      glyphs_.clear();
      bytes_ = 0;
    }
    bytes_ += runs.Bytes();
    return glyphs_.insert_or_assign(key, std::move(runs)).first->second;
  }

 private:
  static constexpr size_t kBudget = size_t(16) << 20;
  std::unordered_map<Key, MonoRuns, Hash> glyphs_;
  size_t bytes_ = 0;
};

// Draws the outline loaded in the face's glyph slot, already placed in screen pixels (y upward
// as FreeType counts), inside the area, which lies within the whole drawable surface.
void DrawOutline(FT_Face face, TPainter& ink, const TRect& area, const TRect& surface, bool antialiased) {
  FT_Outline& outline = face->glyph->outline;
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  if (GlyphPixels(box, area).Empty()) return;
  // Antialiased coverage is exact for any clip, so only the area is rendered. One colour goes
  // through FreeType's own rasteriser, whose drop-out control looks at the edge of the bitmap it
  // renders into: that bitmap covers the glyph on the whole surface, so a band of the surface
  // gets exactly the pixels the whole surface would.
  if (antialiased) {
    const PixelBox pixels = GlyphPixels(box, area);
    const int64_t left = pixels.left, right = pixels.right, top = pixels.top, bottom = pixels.bottom;
    for (int64_t from = left; from < right; from += kBandColumns) {
      FT_Outline_Translate(&outline, -from * 64, 0);
      InkTarget target{&ink, from};
      FT_Raster_Params params{};
      params.source = &outline;
      params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
      params.gray_spans = InkSpans;
      params.user = &target;
      params.clip_box = {0, FT_Pos(-bottom), FT_Pos(std::min(kBandColumns, right - from)), FT_Pos(-top)};
      FT_Outline_Render(face->glyph->library, &outline, &params);
      FT_Outline_Translate(&outline, from * 64, 0);
    }
    return;
  }
  PaintRuns(RenderMono(face, surface), ink, area);
}

void DrawLine(TCanvas& canvas, int x, int y, std::u16string_view text, const TRect& clip) {
  TBitmap& bitmap = canvas.Bitmap();
  const TRowBand& band = canvas.RowBand();
  // The clip on the whole surface, and its part in the rows the bitmap holds.
  const TRect surface = IntersectRect(clip, Rect(0, 0, bitmap.Width(), canvas.SurfaceHeight()));
  const int64_t bandTop = band.Height < 0 ? 0 : band.Top;
  const TRect area = IntersectRect(
      surface, Rect(0, int(std::clamp<int64_t>(bandTop, INT32_MIN, INT32_MAX)),
                    bitmap.Width(), int(std::clamp<int64_t>(bandTop + bitmap.Height(), INT32_MIN, INT32_MAX))));
  if (area.IsEmpty() || text.empty()) return;
  const TFont& font = canvas.Font();
  TSizedFace face(font.Record);
  LineFrame frame{double(x), double(y), 0, 0};
  Turn(font.Record.Escapement, frame.c, frame.s);
  const bool turned = frame.s != 0 || frame.c != 1;
  const double ascent = face.Ascent();
  // A level line whose rows miss this band draws nothing in it: passed over before it is laid
  // out, so that text of many lines drawn band by band is laid out about once, not once a band.
  // The rows counted reach past the glyphs, the background and the lines under and through it.
  if (!turned) {
    const double reach = std::max<double>(face.Reach(), ascent + face.Height()) + 1;
    if (y + ascent + reach < area.Top || y + ascent - reach > area.Bottom) return;
  }
  TLineGlyphs line(face, text);
  const double width = double(line.Width());

  if (OpaqueBackground(canvas.Brush())) {
    TPainter back(bitmap, canvas.Brush().Color, band, canvas.PaintRecord());
    back.SetClip(area);
    frame.Fill(back, 0, width, 0, face.Height());
  }
  TPainter ink(bitmap, font.Color, band, canvas.PaintRecord());
  ink.SetClip(area);
  const FT_Matrix turn{FT_Fixed(Round(frame.c * 65536)), FT_Fixed(Round(-frame.s * 65536)),
                       FT_Fixed(Round(frame.s * 65536)), FT_Fixed(Round(frame.c * 65536))};
  const double reach = face.Reach();
  // A band of a taller surface keeps its one-colour glyphs for the next band.
  const bool keepGlyphs = !face.Antialiased() && (area.Top != surface.Top || area.Bottom != surface.Bottom);
  for (size_t k = 0; k < line.Count(); ++k) {
    // The glyph's origin on the baseline, corner-based screen pixels.
    const double gx = frame.X(double(line.Pen(k)), ascent), gy = frame.Y(double(line.Pen(k)), ascent);
    if (gx + reach < area.Left || gx - reach > area.Right || gy + reach < area.Top || gy - reach > area.Bottom) continue;
    if (keepGlyphs) {
      const MonoGlyphCache::Key key{face.Id(), face.Em(), int(face.Emboldened()) | int(face.Slanted()) << 1,
                                    line.Glyph(k), turned ? turn : FT_Matrix{0x10000, 0, 0, 0x10000},
                                    FT_Pos(Round(gx * 64)), FT_Pos(Round(-gy * 64)), surface};
      MonoGlyphCache& cache = MonoGlyphCache::Get();
      const MonoRuns* runs = cache.Find(key);
      if (!runs) {
        if (!face.LoadOutline(line.Glyph(k))) continue;
        FT_Outline& outline = face.Face()->glyph->outline;
        if (turned) FT_Outline_Transform(&outline, &turn);
        FT_Outline_Translate(&outline, key.dx, key.dy);
        runs = &cache.Keep(key, RenderMono(face.Face(), surface));
      }
      PaintRuns(*runs, ink, area);
      continue;
    }
    if (!face.LoadOutline(line.Glyph(k))) continue;
    FT_Outline& outline = face.Face()->glyph->outline;
    if (turned) FT_Outline_Transform(&outline, &turn);
    FT_Outline_Translate(&outline, FT_Pos(Round(gx * 64)), FT_Pos(Round(-gy * 64)));
    DrawOutline(face.Face(), ink, area, surface, face.Antialiased());
  }
  int offset = 0, thickness = 0;
  if (font.Record.Underline) {
    face.UnderlinePlace(offset, thickness);
    frame.Fill(ink, 0, width, ascent + offset, ascent + offset + thickness);
  }
  if (font.Record.StrikeOut) {
    face.StrikeOutPlace(offset, thickness);
    frame.Fill(ink, 0, width, ascent + offset, ascent + offset + thickness);
  }
}

}  // namespace

TRect LineReach(const TCanvas& canvas, TSizedFace& face, int x, int y, std::u16string_view text, const TRect& clip) {
  const TRect surface = IntersectRect(clip, Rect(0, 0, canvas.Bitmap().Width(), canvas.SurfaceHeight()));
  if (surface.IsEmpty() || text.empty()) return {};
  LineFrame frame{double(x), double(y), 0, 0};
  Turn(canvas.Font().Record.Escapement, frame.c, frame.s);
  const double width = double(TLineGlyphs(face, text).Width()), height = double(face.Height());
  // The cell, turned, holds the background, the lines under and through the text and the glyphs'
  // origins; a glyph reaches no farther from its origin than the face's reach, and the lines
  // under and through the text no farther from the cell than a line's height: the bounds by which
  // DrawLine passes over glyphs and lines a band does not hold.
  const double margin = std::max<double>(face.Reach(), face.Ascent() + height) + 2;
  double left = frame.X(0, 0), right = left, top = frame.Y(0, 0), bottom = top;
  for (const double u : {0.0, width})
    for (const double v : {0.0, height}) {
      left = std::min(left, frame.X(u, v));
      right = std::max(right, frame.X(u, v));
      top = std::min(top, frame.Y(u, v));
      bottom = std::max(bottom, frame.Y(u, v));
    }
  const auto held = [](double v) { return int(std::clamp(v, double(INT32_MIN), double(INT32_MAX))); };
  return IntersectRect(Rect(held(std::floor(left - margin)), held(std::floor(top - margin)),
                            held(std::ceil(right + margin)), held(std::ceil(bottom + margin))),
                       surface);
}

TLineGlyphs::TLineGlyphs(TSizedFace& face, std::u16string_view text) {
  ForEachCodePoint(text, [&](char32_t c) {
    const uint32_t g = face.GlyphIndex(c);
    glyphs_.push_back(g);
    pens_.push_back(width_);
    width_ += face.Advance(g);
  });
}

int32_t SaturatedPixels(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

TTextMetric GetTextMetrics(const TLogFont& font) {
  TSizedFace face(font);
  return {face.Height(), face.Ascent(), face.Descent(), face.Height() - face.Em()};
}

TTextExtent TextExtent(const TLogFont& font, std::u16string_view text) {
  TSizedFace face(font);
  int64_t width = 0;
  ForEachCodePoint(text, [&](char32_t c) { width += face.Advance(face.GlyphIndex(c)); });
  return {SaturatedPixels(width), face.Height()};
}

void ForgetKeptGlyphs() { MonoGlyphCache::Get().Clear(); }

void TextOut(TCanvas& canvas, int x, int y, std::u16string_view text) {
  DrawLine(canvas, x, y, text, Rect(0, 0, canvas.Bitmap().Width(), canvas.SurfaceHeight()));
}

void TextOut(TCanvas& canvas, int x, int y, std::u16string_view text, const TRect& clip) {
  DrawLine(canvas, x, y, text, clip);
}

TRect TextOutReach(const TCanvas& canvas, int x, int y, std::u16string_view text) {
  TSizedFace face(canvas.Font().Record);
  return LineReach(canvas, face, x, y, text, Rect(0, 0, canvas.Bitmap().Width(), canvas.SurfaceHeight()));
}

}  // namespace vl
