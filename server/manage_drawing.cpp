// Drawing members of Manage: pen and brush from the settings, pixels, lines and shapes (smoothed
// when Antialias is set), flood fills, the point lists, the brush bitmap, a new blank image, and
// the image and its palette as handles.
#include <algorithm>
#include <memory>

#include "imageprocs/antialias_shapes.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/graphics/handles.h"
#include "server/circle_points.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

int32_t Held(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The platform styles of the interface's pen and fill styles (fsBDiagonal is the falling hatch,
// fsFDiagonal the rising one).
std::optional<TPenStyle> PenStyleOf(TOleEnum style) {
  static constexpr TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear};
  if (style < lsSolid || style > lsClear) return std::nullopt;
  return styles[style];
}

std::optional<TBrushStyle> BrushStyleOf(TOleEnum style) {
  static constexpr TBrushStyle styles[] = {bsSolid,  bsClear,     bsFDiagonal,  bsBDiagonal,
                                           bsCross, bsDiagCross, bsHorizontal, bsVertical};
  if (style < fsSolid || style > fsVertical) return std::nullopt;
  return styles[style];
}

// Runs a smoothed drawing routine, or the canvas's own drawing with the pen (and brush) set.
template <class Smooth, class Plain>
void DrawShape(TManage& m, bool brush, Smooth smooth, Plain plain) {
  m.FlattenAlphaUnlessKept();
  // The pen, set up first, keeps its entry.
  m.EnsurePaletteColour(m.FPenColour);
  if (brush) m.EnsurePaletteColour(m.FBrushColour, m.FPenColour);
  auto tools = [&](TCanvas& canvas) {
    m.ApplyPen(canvas);
    if (brush) m.ApplyBrush(canvas);
  };
  if (m.FAntialias) {
    // Smoothing works at 24 bits.
    m.bmpMemory.Paint(
        [&](TBitmap& image) {
          tools(image.Canvas());
          smooth(image, uint8_t(m.FFilterType));
        },
        true);
    m.UpdateColourDepth();
  } else {
    m.bmpMemory.Paint([&](TBitmap& image) {
      tools(image.Canvas());
      plain(image.Canvas());
    });
  }
}

}  // namespace

void TManage::ApplyPen(TCanvas& canvas) const {
  TPen& pen = canvas.Pen();
  pen.Color = FPenColour;
  pen.Width = FPenThickness;
  if (auto style = PenStyleOf(FPenStyle)) pen.Style = *style;
}

void TManage::ApplyBrush(TCanvas& canvas) const {
  TBrush& brush = canvas.Brush();
  if (bmpBrush->Width() > 0) {
    // A pattern brush: the pattern replaces colour and style, which go back to white and solid.
    // The canvas shares the object's pattern, which is replaced, never changed.
    brush.Pattern = bmpBrush;
    brush.Color = clWhite;
    brush.Style = bsSolid;
    return;
  }
  brush.Pattern.reset();
  brush.Color = FBrushColour;
  if (auto style = BrushStyleOf(FBrushStyle)) brush.Style = *style;
}

WideString TManage::GetPixel(int32_t x, int32_t y) {
  FlattenAlphaUnlessKept();
  // Outside the image the canvas answers its invalid colour, whose colour bytes are all 255.
  return ColourToString(bmpMemory->PixelColor(x, y) & 0xFFFFFF);
}

void TManage::SetPixel(int32_t x, int32_t y, const WideString& colour) {
  try {
    FlattenAlphaUnlessKept();
    const std::optional<TColor> c = StringToColour(colour);
    enforce<EInvalidGraphic>(c.has_value(), msg::kInvalidColour);
    // Writing the colour a pixel has changes nothing, its index and its transparency included.
    const TBitmap& image = *bmpMemory;
    if (x >= 0 && y >= 0 && x < image.Width() && y < image.Height() &&
        (image.PixelColor(x, y) & 0xFFFFFF) == (*c & 0xFFFFFF))
      return;
    EnsurePaletteColour(*c);
    bmpMemory.Paint([&](TBitmap& image) { image.Canvas().SetPixel(x, y, *c); });
  } catch (const std::exception&) {
    throw EInvalidGraphic(msg::kInvalidColour);
  }
}

TManage::BitmapHandle TManage::GetBmpHandle() {
  FlattenAlpha();
  auto copy = std::make_unique<TBitmap>();
  if (HasSelection) {
    const int width = SelectionX2 - SelectionX1, height = SelectionY2 - SelectionY1;
    *copy = TBitmap(width, height, bmpMemory->PixelFormat());
    if (IsIndexed(copy->PixelFormat())) copy->SetColorTable(bmpMemory->Palette());
    copy->Canvas().CopyRect(Rect(0, 0, width, height), *bmpMemory,
                            Rect(SelectionX1, SelectionY1, SelectionX2, SelectionY2));
  } else {
    *copy = *bmpMemory;
  }
  return BitmapHandle(RegisterBitmap(std::move(copy)));
}

void TManage::SetBmpHandle(BitmapHandle handle) {
  // Every failure is swallowed: a handle that holds no bitmap leaves the object without an image.
  try {
    std::unique_ptr<TBitmap> taken;
    try {
      taken = TakeBitmap(handle);
    } catch (const EInvalidGraphic&) {
      taken = std::make_unique<TBitmap>();
    }
    // Another image: it brings no transparency of its own.
    bmpMemory.ReplaceAll(std::move(*taken));
    UpdateColourDepth();
    FCompressionType = ctNone;
    FProgressiveJpeg = FJpegGrayScale = FWasCMYK = false;
    FGIFLoopDecider.ImageReplaced();
    UpdateExifDimensions();
  } catch (const std::exception&) {
  }
}

int32_t TManage::GetPalHandle() {
  // A true-colour image has no palette to hand out: its handle is 0.
  if (!IsIndexed(bmpMemory->PixelFormat())) return 0;
  auto palette = std::make_unique<TPaletteObject>();
  palette->Entries = bmpMemory->Palette();
  return int32_t(RegisterPalette(std::move(palette)));
}

void TManage::SetPalHandle(int32_t handle) {
  try {
    const std::unique_ptr<TPaletteObject> palette = TakePalette(handle);
    // The pixels take the nearest entries; the marked ones (a file's index, or the pixels a
    // flattening settled) stay transparent.
    bmpMemory.EditColours([&](TBitmap& image) { image.ReplacePalette(palette->Entries); });
  } catch (const std::exception&) {
  }
}

void TManage::NewImage(int32_t width, int32_t height, const WideString& colour) {
  const TColor c = StringToColour(colour).value_or(clWhite);
  // Built apart first: a size the bitmap refuses leaves the object as it was. Every pixel starts
  // at palette index 0, so that a colour the palette lacks takes the first entry not in use.
  CheckBitmapSize(width, height, ColourDepthToPixelFormat(), MaxPixels());
  TBitmapBuilder builder(width, height, ColourDepthToPixelFormat());
  builder.Clear();
  // A new image: no transparency but the colour setting.
  bmpMemory.ReplaceAll(builder.Take());
  EnsurePaletteColour(c);
  bmpMemory.Edit().Canvas().FillRect(Rect(0, 0, width, height), c);
  FDPI = 0;
  FYDPI = 0;
  FFileInfo->Clear();
  FExif->Clear();
  FExif->ConvertUTF8 = FExifConvertUTF8;
  FXMP->Clear();
  FICCProfile->Clear();
  FCarriedSegments.clear();
  FPreviewedEdits.reset();
  FPNGChunks.Clear();
  FCompressionType = ctNone;
  FProgressiveJpeg = false;
  FWasCMYK = false;
  FHasBackground = false;
  FBackgroundColour = clWhite;
  HasSelection = false;
  FGIFLoopDecider.ImageReplaced();
}

void TManage::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  DrawShape(
      *this, false, [&](TBitmap& b, uint8_t f) { AntialiasLine(x1, y1, x2, y2, b, f); },
      [&](TCanvas& c) {
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
      });
}

void TManage::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  FlattenAlphaUnlessKept();
  Line(x1, y1, x2, y2);
}

void TManage::Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
  DrawShape(
      *this, false, [&](TBitmap& b, uint8_t f) { AntialiasArc(x1, y1, x2, y2, x3, y3, x4, y4, b, f); },
      [&](TCanvas& c) { c.Arc(x1, y1, x2, y2, x3, y3, x4, y4); });
}

void TManage::Chord(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
  DrawShape(
      *this, true, [&](TBitmap& b, uint8_t f) { AntialiasChord(x1, y1, x2, y2, x3, y3, x4, y4, b, f); },
      [&](TCanvas& c) { c.Chord(x1, y1, x2, y2, x3, y3, x4, y4); });
}

void TManage::Pie(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4) {
  DrawShape(
      *this, true, [&](TBitmap& b, uint8_t f) { AntialiasPie(x1, y1, x2, y2, x3, y3, x4, y4, b, f); },
      [&](TCanvas& c) { c.Pie(x1, y1, x2, y2, x3, y3, x4, y4); });
}

void TManage::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  DrawShape(
      *this, true, [&](TBitmap& b, uint8_t f) { AntialiasEllipse(x1, y1, x2, y2, b, f); },
      [&](TCanvas& c) { c.Ellipse(x1, y1, x2, y2); });
}

void TManage::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  DrawShape(
      *this, true, [&](TBitmap& b, uint8_t f) { AntialiasRectangle(x1, y1, x2, y2, b, f); },
      [&](TCanvas& c) { c.Rectangle(x1, y1, x2, y2); });
}

void TManage::RoundRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  DrawShape(
      *this, true, [&](TBitmap& b, uint8_t f) { AntialiasRoundRect(x1, y1, x2, y2, x3, y3, b, f); },
      [&](TCanvas& c) { c.RoundRect(x1, y1, x2, y2, x3, y3); });
}

void TManage::Arc3XY(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  int32_t left, top, right, bottom, startX, startY, endX, endY;
  if (ArcThrough3Points(left, top, right, bottom, startX, startY, endX, endY, x1, y1, x2, y2, x3, y3))
    Arc(left, top, right, bottom, startX, startY, endX, endY);
}

void TManage::Circle3XY(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  int32_t cx, cy, r;
  bool clockwise;
  if (bmpMemory->Width() > 0 && CircleThrough3Points(cx, cy, r, clockwise, x1, y1, x2, y2, x3, y3)) CircleCR(cx, cy, r);
}

void TManage::CircleCR(int32_t x, int32_t y, int32_t r) {
  Ellipse(Held(int64_t(x) - r), Held(int64_t(y) - r), Held(int64_t(x) + r + 1), Held(int64_t(y) + r + 1));
}

void TManage::FloodFill(int32_t x, int32_t y) {
  FlattenAlphaUnlessKept();
  EnsurePaletteColour(FBrushColour, FPenColour);
  bmpMemory.Paint([&](TBitmap& image) {
    ApplyBrush(image.Canvas());
    image.Canvas().FloodFill(x, y, image.PixelColor(x, y), fsSurface);
  });
}

void TManage::FillToBorder(int32_t x, int32_t y, const WideString& colour) {
  try {
    FlattenAlphaUnlessKept();
    EnsurePaletteColour(FBrushColour, FPenColour);
    const std::optional<TColor> border = StringToColour(colour);
    enforce<EInvalidGraphic>(border.has_value(), msg::kInvalidColour);
    bmpMemory.Paint([&](TBitmap& image) {
      ApplyBrush(image.Canvas());
      image.Canvas().FloodFill(x, y, *border, fsBorder);
    });
  } catch (const std::exception&) {
    throw EInvalidGraphic(msg::kInvalidColour);
  }
}

void TManage::Polygon() {
  FlattenAlphaUnlessKept();
  if (FPoints.empty()) return;
  DrawShape(
      *this, true, [&](TBitmap& b, uint8_t f) { AntialiasPolygon(FPoints, b, f); },
      [&](TCanvas& c) { c.Polygon(FPoints); });
  FPoints.clear();
}

void TManage::PolyBezier() {
  FlattenAlphaUnlessKept();
  if (FBezierPoints.empty()) return;
  DrawShape(
      *this, true, [&](TBitmap& b, uint8_t f) { AntialiasPolyBezier(FBezierPoints, b, f); },
      [&](TCanvas& c) { c.PolyBezier(FBezierPoints); });
  FBezierPoints.clear();
}

void TManage::SetBitmapBrush(const WideString& path) {
  auto loaded = std::make_unique<TBitmap>();
  try {
    loaded->LoadFromFile(path);
  } catch (const std::exception&) {
    throw EInvalidGraphic(msg::kBrushNotLoaded);
  }
  bmpBrush = std::move(loaded);
}

void TManage::SetBitmapBrushHandle(int32_t handle) {
  try {
    bmpBrush = TakeBitmap(handle);
  } catch (const std::exception&) {
    throw EInvalidGraphic(msg::kBrushNotLoaded);
  }
}

void TManage::ClearBitmapBrush() { bmpBrush = std::make_unique<TBitmap>(); }

}  // namespace vl::server
