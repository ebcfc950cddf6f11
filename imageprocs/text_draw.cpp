#include "imageprocs/text_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>

#include "imageprocs/merge.h"
#include "imageprocs/resize.h"
#include "imageprocs/supersample.h"
#include "platform/core/numbers.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fill_area.h"
#include "platform/graphics/paint.h"
#include "platform/text/text_out.h"

namespace vl {

namespace {

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The font's escapement as the text routines hold it: degrees in single precision.
float Degrees(const TLogFont& font) { return float(font.Escapement) / 10.0f; }

// The canvas settings a working copy takes: the font, and the brush's colour and style.
void TakeTextSettings(TCanvas& to, const TCanvas& from) {
  to.Font() = from.Font();
  to.Brush().Color = from.Brush().Color;
  to.Brush().Style = from.Brush().Style;
}

// The pixels of a rectangle of a 24-bit bitmap as they were before text was drawn straight onto
// it; afterwards every pixel of the rectangle that the text changed fades. The rectangle holds
// every pixel the text can reach (see TextOutReach), so the fade costs the text's box, not the
// bitmap.
class TFadeBox {
 public:
  TFadeBox(const TBitmap& bitmap, const TRect& reach)
      : rect_(IntersectRect(reach, Rect(0, 0, bitmap.Width(), bitmap.Height()))),
        rowBytes_(size_t(rect_.Width()) * 3) {
    kept_.resize(rowBytes_ * size_t(rect_.Height()));
    for (int y = rect_.Top; y < rect_.Bottom; ++y)
      std::memcpy(Kept(y), bitmap.ScanLine(y) + size_t(rect_.Left) * 3, rowBytes_);
  }

  void Fade(TBitmap& bitmap, uint8_t transPercent) {
    for (int y = rect_.Top; y < rect_.Bottom; ++y) {
      uint8_t* p = bitmap.ScanLine(y) + size_t(rect_.Left) * 3;
      const uint8_t* before = Kept(y);
      for (int64_t x = 0; x < rect_.Width(); ++x, p += 3, before += 3)
        if (p[0] != before[0] || p[1] != before[1] || p[2] != before[2])
          for (int k = 0; k < 3; ++k) p[k] = FadeChannel(before[k], p[k], transPercent);
    }
  }

 private:
  uint8_t* Kept(int y) { return kept_.data() + size_t(y - rect_.Top) * rowBytes_; }

  TRect rect_;
  size_t rowBytes_;
  std::vector<uint8_t> kept_;
};

// Faded text is drawn straight onto the bitmap with its font and its brush's colour and style:
// a pattern of the brush is held aside meanwhile, as the text on its own takes none.
class TPatternAside {
 public:
  explicit TPatternAside(TBrush& brush) : brush_(brush), pattern_(std::exchange(brush.Pattern, nullptr)) {}
  ~TPatternAside() { brush_.Pattern = std::move(pattern_); }
  TPatternAside(const TPatternAside&) = delete;
  TPatternAside& operator=(const TPatternAside&) = delete;

 private:
  TBrush& brush_;
  std::shared_ptr<const TBitmap> pattern_;
};

// Runs `draw` on the bitmap, faded by the percentage where it is 24-bit: only the pixels of
// `reach` (all the text can lay colour on) are kept and looked at again.
template <class Draw>
void DrawFaded(TBitmap& bitmap, uint8_t transPercent, const TRect& reach, Draw draw) {
  TFadeBox box(bitmap, reach);
  {
    const TPatternAside aside(bitmap.Canvas().Brush());
    draw();
  }
  box.Fade(bitmap, transPercent);
}

// Where the smoothed text is worked on, and the font it is drawn with there.
struct SmoothTextPlan {
  int factor = 4;
  TWorkBox box;             // clipped to the image and the filter's reach
  int64_t originX = 0;      // the text's origin in the enlarged box
  int64_t originY = 0;
  TLogFont enlargedFont;
};

// Works the geometry out; false when no box pixel lands on the image. Raises before anything
// changes when the enlarged box would be too large.
bool PlanSmoothText(TBitmap& bitmap, std::u16string_view text, int x, int y, uint8_t filterType, SmoothTextPlan& plan) {
  const TLogFont& font = bitmap.Canvas().Font().Record;
  plan.factor = SmoothTextFactor(font);
  int measuredW = 0, measuredH = 0;
  MultiLineTextExtent(bitmap, text, measuredW, measuredH);
  // The last character measured alone widens the box (a surrogate pair counts as one).
  size_t lastAt = text.size() - 1;
  if (lastAt > 0 && text[lastAt] >= 0xDC00 && text[lastAt] < 0xE000 && text[lastAt - 1] >= 0xD800 && text[lastAt - 1] < 0xDC00)
    --lastAt;
  const int64_t w = int64_t(measuredW) + TextExtent(font, text.substr(lastAt)).Width, h = measuredH;
  const int64_t m = std::abs(int64_t(font.Height)) / 2;
  const float theta = Degrees(font);
  const double t = double(theta);
  int64_t q;
  if (t < 1)
    q = t <= -360 ? 3 - ((-Round(t)) % 360) / 90 : 3 - Round(-t) / 90;
  else if (t > 360)
    q = (Round(t) % 360) / 90;
  else
    q = Round(t) / 90;
  const double rad = t * std::numbers::pi / 180, s = std::sin(rad), c = std::cos(rad);
  const double ws = double(w) * s, wc = double(w) * c, hs = double(h) * s, hc = double(h) * c;
  const int64_t boxW = Round(std::fabs(hs)) + Round(std::fabs(wc)) + 2 * m;
  const int64_t boxH = Round(std::fabs(ws)) + Round(std::fabs(hc)) + 2 * m;
  int64_t ox = 0, oy = 0;
  switch (q) {
    case 0: oy = -Round(ws); break;
    case 1: ox = Round(wc), oy = -Round(std::fabs(ws) + std::fabs(hc)); break;
    case 2: ox = -Round(std::fabs(hs) + std::fabs(wc)), oy = Round(hc); break;
    case 3: ox = Round(hs); break;
    default: break;
  }
  plan.box = {int64_t(x) + ox - m, int64_t(y) + oy - m, boxW, boxH};
  plan.originX = Round(float(plan.factor) * float(m - ox));
  plan.originY = Round(float(plan.factor) * float(m - oy));
  int64_t dx = 0, dy = 0;
  if (!ClipWorkBox(plan.box, bitmap.Width(), bitmap.Height(), FilterReach(filterType), dx, dy)) return false;
  plan.originX -= plan.factor * dx;
  plan.originY -= plan.factor * dy;
  plan.enlargedFont = font;
  plan.enlargedFont.Height = ClampToInt(int64_t(font.Height) * plan.factor);
  plan.enlargedFont.Escapement = ClampToInt(Round(theta * 10.0f));
  return true;
}

// What the box of smoothed text is drawn from: the plan, the text and the canvas settings.
// The lines of a text with their widths in a font, measured once for every band they are drawn in.
struct TextLayout {
  std::vector<std::u16string_view> lines;
  std::vector<int64_t> extents;
  int64_t widest = 0;
  int64_t lineHeight = 0;
};

TextLayout MeasureLines(const TLogFont& font, std::u16string_view text) {
  TextLayout layout;
  layout.lines = SplitTextLines(text);
  for (std::u16string_view line : layout.lines) {
    layout.extents.push_back(TextExtent(font, line).Width);
    layout.widest = std::max(layout.widest, layout.extents.back());
  }
  layout.lineHeight = GetTextMetrics(font).Height;
  return layout;
}

// Where measured lines go in a font with the first line's top-left corner at (x, y): each moved
// along its baseline by its justification within the widest and down the turned column;
// place(px, py, line) for each.
template <class Place>
void PlaceLines(const TLogFont& font, const TextLayout& layout, int x, int y, TTextJustification justification,
                Place place) {
  const double rad = double(Degrees(font)) * std::numbers::pi / 180, c = std::cos(rad), s = std::sin(rad);
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    const int64_t extent = layout.extents[i];
    const int64_t off = justification == tjCentre ? (layout.widest - extent) / 2
                        : justification == tjRight ? layout.widest - extent
                                                   : 0;
    const double down = double(i) * double(layout.lineHeight);
    const int64_t px = int64_t(x) + Round(double(off) * c + down * s);
    const int64_t py = int64_t(y) + Round(down * c - double(off) * s);
    place(ClampToInt(px), ClampToInt(py), layout.lines[i]);
  }
}

// Draws measured lines in the canvas font as PlaceLines places them.
void DrawLines(TCanvas& target, const TextLayout& layout, int x, int y, TTextJustification justification) {
  PlaceLines(target.Font().Record, layout, x, y, justification,
             [&](int px, int py, std::u16string_view line) { TextOut(target, px, py, line); });
}

struct SmoothTextJob {
  const SmoothTextPlan& plan;
  std::u16string_view text;
  TTextJustification justification;
  const TCanvas& canvas;
  uint8_t filterType;
};

// Frees the glyphs the text layer kept while the bands were drawn, on every path out.
struct KeptGlyphs {
  KeptGlyphs() = default;
  KeptGlyphs(const KeptGlyphs&) = delete;
  KeptGlyphs& operator=(const KeptGlyphs&) = delete;
  ~KeptGlyphs() { ForgetKeptGlyphs(); }
};

// The drawing of smoothed text over the box, a band of the enlarged box at a time: the enlarged
// text E on the background, flood-filled from its top-left pixel with the brush up to pixels of
// the brush colour (a clear brush fills nothing), and the mask M, the glyphs (and, behind a
// solid brush, their cells) in black on white. The fill's area is found once on the background
// at the box's size: enlarging repeats each pixel into a block, which keeps the connections
// between pixels, so the area on E is the area found, each pixel a block.
TSupersampling SmoothTextDrawing(const SmoothTextJob& job, const TBitmap& image) {
  const SmoothTextPlan& plan = job.plan;
  const int f = plan.factor;
  TBrush fillBrush;
  fillBrush.Color = job.canvas.Brush().Color;
  fillBrush.Style = job.canvas.Brush().Style;
  auto fill = std::make_shared<std::optional<TFillArea>>();
  if (fillBrush.Style != bsClear) {
    const TColor border = fillBrush.Color;
    const uint8_t bgr[3] = {GetBValue(border), GetGValue(border), GetRValue(border)};
    const TWorkBox box = plan.box;
    fill->emplace(FindFillArea(int(box.width), int(box.height), 0, 0, [&](int x, int y) {
      const uint8_t* p = image.ScanLine(int(std::clamp<int64_t>(box.top + y, 0, image.Height() - 1))) +
                         size_t(std::clamp<int64_t>(box.left + x, 0, image.Width() - 1)) * 3;
      return p[0] != bgr[0] || p[1] != bgr[1] || p[2] != bgr[2];
    }));
  }
  const int originX = ClampToInt(plan.originX), originY = ClampToInt(plan.originY);
  const auto layout = std::make_shared<const TextLayout>(MeasureLines(plan.enlargedFont, job.text));
  TSupersampling s;
  s.Factor = f;
  s.FilterType = job.filterType;
  // Behind a solid brush the cells stay hard-edged: the mask is averaged, not filtered.
  s.MaskFiltered = job.canvas.Brush().Style == bsClear;
  s.DrawPicture = [=, &job](TBitmap& band) {
    TCanvas& e = band.Canvas();
    if (*fill) {
      TPainter painter(band, fillBrush, e.RowBand());
      for (int y = painter.FirstRow(); y < painter.EndRow(); ++y)
        (*fill)->ForEachRun(y / f, [&](int x0, int x1) { painter.Span(y, int64_t(x0) * f, int64_t(x1) * f); });
    }
    TakeTextSettings(e, job.canvas);
    e.Font().Record = plan.enlargedFont;
    DrawLines(e, *layout, originX, originY, job.justification);
  };
  s.DrawMask = [=, &job](TBitmap& band) {
    TCanvas& m = band.Canvas();
    m.Font().Record = plan.enlargedFont;
    m.Font().Color = clBlack;
    m.Brush().Color = clBlack;
    m.Brush().Style = job.canvas.Brush().Style;
    DrawLines(m, *layout, originX, originY, job.justification);
  };
  return s;
}

}  // namespace

int SmoothTextFactor(const TLogFont& font) { return font.Height > 14 ? 2 : 4; }

std::vector<std::u16string_view> SplitTextLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  const size_t n = text.size();
  if (n == 0) return lines;
  // Positions from 0; the last character is looked at only when it is the only one.
  size_t pos = 0, start = 0;
  do {
    if (IsLineEnd(text[pos])) {
      if (pos == n - 1) break;
      const bool pair = IsLineEnd(text[pos + 1]) && text[pos + 1] != text[pos];
      lines.push_back(text.substr(start, pos - start));
      if (pair) ++pos;
      start = pos + 1;
    }
    ++pos;
  } while (pos < n - 1);
  const size_t end = IsLineEnd(text[n - 1]) ? n - 1 : n;
  if (end > 0) lines.push_back(start < end ? text.substr(start, end - start) : std::u16string_view());
  return lines;
}

void DrawMultiLineText(TBitmap& bitmap, std::u16string_view text, int x, int y, int& width, int& height, bool draw,
                       TTextJustification justification, uint8_t transPercent) {
  if (text.empty()) return;
  TCanvas& canvas = bitmap.Canvas();
  const TextLayout layout = MeasureLines(canvas.Font().Record, text);
  width = ClampToInt(layout.widest);
  height = ClampToInt(int64_t(layout.lines.size()) * layout.lineHeight);
  if (!draw) return;

  if (transPercent > 0 && bitmap.PixelFormat() == pf24bit) {
    TRect reach;
    PlaceLines(canvas.Font().Record, layout, x, y, justification, [&](int px, int py, std::u16string_view line) {
      reach = UnionRect(reach, TextOutReach(canvas, px, py, line));
    });
    DrawFaded(bitmap, transPercent, reach, [&] { DrawLines(canvas, layout, x, y, justification); });
    return;
  }
  DrawLines(canvas, layout, x, y, justification);
}

void MultiLineTextOutTrans(TBitmap& bitmap, std::u16string_view text, int x, int y, TTextJustification justification,
                           uint8_t transPercent) {
  int width = 0, height = 0;
  DrawMultiLineText(bitmap, text, x, y, width, height, true, justification, transPercent);
}

void MultiLineTextOut(TBitmap& bitmap, std::u16string_view text, int x, int y, TTextJustification justification) {
  MultiLineTextOutTrans(bitmap, text, x, y, justification, 0);
}

void MultiLineTextExtent(TBitmap& bitmap, std::u16string_view text, int& width, int& height) {
  DrawMultiLineText(bitmap, text, 0, 0, width, height, false, tjLeft, 0);
}

void DrawWrappedText(TBitmap& bitmap, std::u16string_view text, bool, const TRect& rect, uint32_t format,
                     uint8_t transPercent) {
  if (text.empty()) return;
  TCanvas& canvas = bitmap.Canvas();
  if (transPercent > 0 && bitmap.PixelFormat() == pf24bit) {
    DrawFaded(bitmap, transPercent, DrawTextReach(canvas, text, rect, format),
              [&] { DrawText(canvas, text, rect, format); });
    return;
  }
  DrawText(canvas, text, rect, format);
}

void AntialiasText(TBitmap& bitmap, int x, int y, std::u16string_view text, uint8_t filterType,
                   TTextJustification justification, uint8_t transPercent) {
  if (text.empty()) return;
  SmoothTextPlan plan;
  const bool onImage = PlanSmoothText(bitmap, text, x, y, filterType, plan);
  bitmap.SetPixelFormat(pf24bit);
  if (!onImage) return;
  const SmoothTextJob job{plan, text, justification, bitmap.Canvas(), filterType};
  TSupersampling s = SmoothTextDrawing(job, bitmap);
  const TWorkBox& box = plan.box;
  // A paint in the hole colour where the text, or the brush behind it, is in that colour.
  const TCanvas& canvas = bitmap.Canvas();
  const TPaintRecord* record = canvas.PaintRecord();
  const bool inHole = record && (record->InHole(canvas.Font().Color) ||
                                 (canvas.Brush().Style != bsClear && record->InHole(canvas.Brush().Color)));
  s.Composite = [&](int r, int c0, int c1, const uint8_t* background, const uint8_t* drawn, const uint8_t* mask) {
    CompositeRowThroughMask(bitmap, box.left + c0, box.top + r, c1 - c0, background, drawn, mask, transPercent,
                            inHole);
  };
  const KeptGlyphs kept;
  Supersample(bitmap, box, s);
}

namespace {

// One row of smoothed text onto a part of an image with an alpha channel, and the part of the
// channel (see AlphaTextOut); `left` and `py` count in the part.
void AlphaTextRow(TBitmap& dest, TBitmap& channel, int64_t left, int64_t py, int width, const uint8_t* b,
                  const uint8_t* t, const uint8_t* m, const uint8_t ink[3], uint8_t transPercent) {
  if (py < 0 || py >= dest.Height()) return;
  uint8_t* alpha = channel.ScanLine(int(py));
  for (int64_t c = std::max<int64_t>(0, -left); c < std::min<int64_t>(width, dest.Width() - left); ++c) {
    const int px = int(left + c);
    const size_t i = size_t(c) * 3;
    uint8_t& a = alpha[px];
    uint8_t out[3];
    if (a > 0) {
      if (IsWhitePixel(m + i)) continue;
      for (int k = 0; k < 3; ++k) out[k] = transPercent == 0 ? t[i + k] : FadeChannel(b[i + k], t[i + k], transPercent);
      a = 255;
    } else {
      // The grey of the mask, as a greyscale copy of it holds it.
      const uint8_t grey = uint8_t((m[i] + m[i + 1] + m[i + 2]) / 3);
      if (grey > 0 && grey < 255) a = uint8_t(255 - grey);
      if (grey == 0) a = 255;
      if (grey == 255) continue;
      for (int k = 0; k < 3; ++k) out[k] = transPercent == 0 ? ink[k] : FadeChannel(b[i + k], ink[k], transPercent);
    }
    dest.SetPixelColor(px, int(py), RGBColor(out[2], out[1], out[0]));
  }
}

}  // namespace

TAlphaTextPart AlphaTextOut(TBitmap& image, const TAlpha& alpha, int x, int y, std::u16string_view text,
                            uint8_t filterType, TTextJustification justification, uint8_t transPercent,
                            TColor background) {
  TAlphaTextPart part;
  if (text.empty() || alpha.Width() != image.Width() || alpha.Height() != image.Height()) return part;
  SmoothTextPlan plan;
  if (!PlanSmoothText(image, text, x, y, filterType, plan)) return part;
  // Only the part of the image under the box is worked on: its pixels and channel values, and the
  // background the text is smoothed over, which is that part flattened onto the background colour
  // (flattening and the change to 24 bits work pixel by pixel, so the part of the flattened image
  // is the flattened part). Beyond the image the box repeats the part's edge, which is the image's.
  const TRect on = IntersectRect(Rect(int(plan.box.left), int(plan.box.top), int(plan.box.left + plan.box.width),
                                      int(plan.box.top + plan.box.height)),
                                 Rect(0, 0, image.Width(), image.Height()));
  if (on.IsEmpty()) return part;
  part.left = on.Left;
  part.top = on.Top;
  part.pixels = CopyPart(image, on);
  TAlpha partAlpha;
  partAlpha.SetTransparencyType(alpha.TransparencyType());
  partAlpha.AlphaChannel() = CopyPart(alpha.AlphaChannel(), on);
  TBitmap flat = part.pixels;
  CombineAlphaWithBackground(flat, partAlpha, background);
  flat.SetPixelFormat(pf24bit);
  part.channel = std::move(partAlpha.AlphaChannel());

  SmoothTextPlan local = plan;
  local.box.left -= on.Left;
  local.box.top -= on.Top;
  const SmoothTextJob job{local, text, justification, image.Canvas(), filterType};
  TSupersampling s = SmoothTextDrawing(job, flat);
  const TColor ink = image.Canvas().Font().Color;
  const uint8_t inkBgr[3] = {GetBValue(ink), GetGValue(ink), GetRValue(ink)};
  const TWorkBox& box = local.box;
  s.Composite = [&](int r, int c0, int c1, const uint8_t* b, const uint8_t* t, const uint8_t* m) {
    AlphaTextRow(part.pixels, part.channel, box.left + c0, box.top + r, c1 - c0, b, t, m, inkBgr, transPercent);
  };
  const KeptGlyphs kept;
  Supersample(flat, box, s);
  return part;
}

}  // namespace vl
