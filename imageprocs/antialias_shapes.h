// The canvas shapes with smoothed edges: the shape is drawn at twice the size on an enlarged copy
// of the box it covers (its corners widened by the pen width), shrunk back with row filterType
// of the resampling kernels, and copied into the image through a mask of the shape drawn the
// same way in black on white. The bitmap's canvas pen (colour, width, style) and brush (colour,
// style, pattern) describe the shape; the bitmap becomes 24-bit.
//
// Only the part of the box near the image (within the pen width and the filter's reach) is
// worked on, a band of rows at a time (see supersample.h), so a shape of any size draws in
// memory for a band. Coordinates more than 2^30 pixels from the box are held there when doubled.
#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace vl {

// Shape kinds of AntialiasShape.
enum TAntialiasKind : uint8_t { akArc, akChord, akEllipse, akPie, akRectangle, akRoundRect, akLine };

// (x1, y1)-(x2, y2) bound the shape; for arcs, chords and pies (x3, y3) and (x4, y4) give the
// radials, for rounded rectangles (x3, y3) the corner ellipse's width and height; a line runs
// from (x1, y1) to (x2, y2).
void AntialiasShape(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, TBitmap& bitmap, uint8_t kind,
                    uint8_t filterType);
void AntialiasArc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, TBitmap& bitmap, uint8_t filterType);
void AntialiasChord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, TBitmap& bitmap, uint8_t filterType);
void AntialiasEllipse(int x1, int y1, int x2, int y2, TBitmap& bitmap, uint8_t filterType);
void AntialiasPie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, TBitmap& bitmap, uint8_t filterType);
void AntialiasRectangle(int x1, int y1, int x2, int y2, TBitmap& bitmap, uint8_t filterType);
void AntialiasRoundRect(int x1, int y1, int x2, int y2, int x3, int y3, TBitmap& bitmap, uint8_t filterType);
void AntialiasLine(int x1, int y1, int x2, int y2, TBitmap& bitmap, uint8_t filterType);
// The canvas polygon of the points, and its Bezier curves (nothing is drawn unless the count is
// one more than a multiple of three). An empty list only turns the bitmap to 24 bits.
void AntialiasPolygon(std::span<const TPoint> points, TBitmap& bitmap, uint8_t filterType);
void AntialiasPolyBezier(std::span<const TPoint> points, TBitmap& bitmap, uint8_t filterType);

// For every pixel of the working bitmaps (one size, 24-bit) whose image pixel (offset + (c, r))
// lies on the image: the background's pixel where the mask is pure white, else the drawn one.
void MergeThroughMask(TBitmap& dest, const TBitmap& background, const TBitmap& drawn, const TBitmap& mask, TPoint offset);

}  // namespace vl
