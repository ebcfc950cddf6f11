// Drawing and text on a frame's canvas with the image's drawing settings: each colour drawn is
// put into the frame's table first when an index is free.
#include <algorithm>

#include "codecs/gif/gif_image.h"
#include "imageprocs/colour_depth.h"
#include "imageprocs/palettes.h"
#include "imageprocs/text_draw.h"
#include "platform/core/numbers.h"
#include "platform/graphics/canvas.h"
#include "platform/text/text_out.h"

namespace vl {

TCanvas& TvlGIFImage::PrepareCanvas(int index) {
  CheckFrameIndex(index);
  // Pen and brush colours enter the frame's table before the canvas takes them, while an index is
  // still free.
  EnsureColourInTable(index, PenColour);
  EnsureColourInTable(index, BrushColour);
  TCanvas& canvas = Frame(index).Bitmap().Canvas();
  canvas.Pen().Color = PenColour;
  canvas.Pen().Width = PenThickness;
  // Styles beyond the last known ones are clamped to psClear and bsDiagCross.
  canvas.Pen().Style = TPenStyle(std::min<int>(PenStyle, psClear));
  canvas.Brush().Color = BrushColour;
  canvas.Brush().Style = TBrushStyle(std::min<int>(BrushStyle, bsDiagCross));
  // A pattern left from earlier drawing is dropped, so the brush style and colour alone decide
  // fills.
  canvas.Brush().Pattern.reset();
  return canvas;
}

void TvlGIFImage::FillToBorder(int x, int y, TColor colour, int index) {
  PrepareCanvas(index).FloodFill(x, y, colour, fsBorder);
}

void TvlGIFImage::FloodFill(int x, int y, int index) {
  TCanvas& canvas = PrepareCanvas(index);
  // The seed pixel's own colour is the surface, so the fill spreads over the connected area of
  // that colour.
  canvas.FloodFill(x, y, canvas.Pixel(x, y), fsSurface);
}

void TvlGIFImage::DrawPolygon(int index) {
  CheckFrameIndex(index);
  std::vector<TPoint> points;
  points.swap(FPoints);  // the points are used once, drawn or not
  if (!points.empty()) PrepareCanvas(index).Polygon(points);
}

TLogFont TvlGIFImage::TextFont() const {
  TLogFont font = Font.Record;
  // Weight snaps to bold or normal: 600 gives 400, 800 gives 700.
  font.Weight = Font.Record.Weight >= 700 ? 700 : 400;
  font.CharSet = 1;
  // TextAngle in degrees becomes tenths: 45.5 gives 455.
  font.Escapement = int32_t(Round(double(TextAngle) * 10));
  font.Orientation = font.Escapement;
  font.Quality = Antialias ? 4 : 0;
  return font;
}

void TvlGIFImage::DrawText(int x, int y, int index, const WideString& text) {
  CheckFrameIndex(index);
  if (text.empty()) return;
  PrepareCanvas(index);
  TGIFFrame& frame = Frame(index);
  // Both are read before the table is rebuilt, which replaces the transparent index.
  const TColor trans = GetTransTColour(index);
  const bool wasTransparent = frame.IsTransparent;
  TBitmap wide;
  // With antialiasing the text goes onto a 24-bit copy, so smoothed edges can take colours outside
  // the palette; the copy is reduced back at the end.
  if (Antialias) ConvertKeepPalette(frame.Bitmap(), wide, pf24bit);
  TBitmap& target = Antialias ? wide : frame.Bitmap();
  TCanvas& canvas = target.Canvas();
  if (Antialias) {
    // The copy's canvas takes the pen and brush that PrepareCanvas set on the frame's canvas.
    const TCanvas& prepared = frame.Bitmap().Canvas();
    canvas.Pen() = prepared.Pen();
    canvas.Brush() = prepared.Brush();
  }
  canvas.Font().Record = TextFont();
  canvas.Font().Color = PenColour;
  if (TextWrap) {
    // The wrap width runs from x: TextRectX when set, else the bitmap width. With x 10 on a
    // 100-wide bitmap, right is 110.
    const int right = x + (TextRectX != 0 ? TextRectX : target.Width());
    uint32_t format = kDtWordBreak;
    // A zero TextRectY gives a rectangle of no height, so clipping is turned off.
    if (TextRectY == 0) format |= kDtNoClip;
    if (TextJustify == tjCentre) format |= kDtCentre;
    if (TextJustify == tjRight) format |= kDtRight;
    DrawWrappedText(target, text, false, TRect{x, y, right, y + TextRectY}, format, 0);
  } else {
    MultiLineTextOut(target, text, x, y, TextJustify);
  }
  if (!Antialias) return;
  TBitmap reduced;
  ReduceColours(wide, reduced, PixelFormatOf(FGIFColourDepth));
  TakeReducedBitmap(index, std::move(reduced), trans);
  // Transparent still only where the former transparent colour stands exactly in the new table.
  const int exact = ColourIndex(trans, index);
  frame.IsTransparent = wasTransparent && exact >= 0;
  if (exact >= 0) frame.TransColour = uint8_t(exact);
}

int TvlGIFImage::TextWidth(const WideString& text) const {
  // A 1x1 bitmap only carries the font for measuring; nothing is drawn on it.
  TBitmap scratch(1, 1, pf24bit);
  scratch.Canvas().Font().Record = TextFont();
  int width = 0, height = 0;
  MultiLineTextExtent(scratch, text, width, height);
  return width;
}

int TvlGIFImage::TextHeight(const WideString& text) const {
  TBitmap scratch(1, 1, pf24bit);
  scratch.Canvas().Font().Record = TextFont();
  int width = 0, height = 0;
  MultiLineTextExtent(scratch, text, width, height);
  return height;
}

}  // namespace vl
