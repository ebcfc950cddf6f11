#include "platform/text/text_out.h"

#include <ft2build.h>
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <numbers>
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

// Draws the outline loaded in the face's glyph slot, already placed in screen pixels (y upward
// as FreeType counts), inside the area.
void DrawOutline(FT_Face face, TPainter& ink, const TRect& area, bool antialiased) {
  FT_Outline& outline = face->glyph->outline;
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  // The glyph's pixels on the screen (rows downward), within the area.
  const int64_t left = std::max<int64_t>(area.Left, box.xMin >> 6);
  const int64_t right = std::min<int64_t>(area.Right, (box.xMax + 63) >> 6);
  const int64_t top = std::max<int64_t>(area.Top, -((box.yMax + 63) >> 6));
  const int64_t bottom = std::min<int64_t>(area.Bottom, -(box.yMin >> 6));
  if (left >= right || top >= bottom) return;
  if (antialiased) {
    for (int64_t band = left; band < right; band += kBandColumns) {
      FT_Outline_Translate(&outline, -band * 64, 0);
      InkTarget target{&ink, band};
      FT_Raster_Params params{};
      params.source = &outline;
      params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
      params.gray_spans = InkSpans;
      params.user = &target;
      params.clip_box = {0, FT_Pos(-bottom), FT_Pos(std::min(kBandColumns, right - band)), FT_Pos(-top)};
      FT_Outline_Render(face->glyph->library, &outline, &params);
      FT_Outline_Translate(&outline, band * 64, 0);
    }
    return;
  }
  // One colour: FreeType's own rasteriser, which keeps thin stems, into a bitmap of only the
  // visible part of the glyph.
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
  if (error) return;
  for (unsigned r = 0; r < bits.rows; ++r) {
    const unsigned char* row = buffer.data() + size_t(r) * size_t(bits.pitch);
    for (unsigned col = 0; col < bits.width;) {
      if (!(row[col >> 3] & (0x80 >> (col & 7)))) {
        ++col;
        continue;
      }
      const unsigned start = col;
      while (col < bits.width && (row[col >> 3] & (0x80 >> (col & 7)))) ++col;
      ink.Span(top + r, left + start, left + col);
    }
  }
}

void DrawLine(TCanvas& canvas, int x, int y, std::u16string_view text, const TRect& clip) {
  TBitmap& bitmap = canvas.Bitmap();
  const TRect area = IntersectRect(clip, Rect(0, 0, bitmap.Width(), bitmap.Height()));
  if (area.IsEmpty() || text.empty()) return;
  const TFont& font = canvas.Font();
  TSizedFace face(font.Record);
  TLineGlyphs line(face, text);
  LineFrame frame{double(x), double(y), 0, 0};
  Turn(font.Record.Escapement, frame.c, frame.s);
  const double width = double(line.Width()), ascent = face.Ascent();

  if (OpaqueBackground(canvas.Brush())) {
    TPainter back(bitmap, canvas.Brush().Color);
    back.SetClip(area);
    frame.Fill(back, 0, width, 0, face.Height());
  }
  TPainter ink(bitmap, font.Color);
  ink.SetClip(area);
  const bool turned = frame.s != 0 || frame.c != 1;
  const FT_Matrix turn{FT_Fixed(Round(frame.c * 65536)), FT_Fixed(Round(-frame.s * 65536)),
                       FT_Fixed(Round(frame.s * 65536)), FT_Fixed(Round(frame.c * 65536))};
  const double reach = face.Reach();
  for (size_t k = 0; k < line.Count(); ++k) {
    // The glyph's origin on the baseline, corner-based screen pixels.
    const double gx = frame.X(double(line.Pen(k)), ascent), gy = frame.Y(double(line.Pen(k)), ascent);
    if (gx + reach < area.Left || gx - reach > area.Right || gy + reach < area.Top || gy - reach > area.Bottom) continue;
    if (!face.LoadOutline(line.Glyph(k))) continue;
    FT_Outline& outline = face.Face()->glyph->outline;
    if (turned) FT_Outline_Transform(&outline, &turn);
    FT_Outline_Translate(&outline, FT_Pos(Round(gx * 64)), FT_Pos(Round(-gy * 64)));
    DrawOutline(face.Face(), ink, area, face.Antialiased());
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

void TextOut(TCanvas& canvas, int x, int y, std::u16string_view text) {
  DrawLine(canvas, x, y, text, Rect(0, 0, canvas.Bitmap().Width(), canvas.Bitmap().Height()));
}

void TextOut(TCanvas& canvas, int x, int y, std::u16string_view text, const TRect& clip) {
  DrawLine(canvas, x, y, text, clip);
}

}  // namespace vl
