// Writing colours into a bitmap's pixels for the shape, fill and text routines: one colour, a
// hatch of one colour over the pixels already there, or a tiled pattern. Every write is clipped
// to the bitmap; on an indexed bitmap a colour becomes its nearest palette entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/drawing_tools.h"

namespace vl {

// What a drawing leaves on a bitmap whose transparency lies beside its pixels, as a canvas
// records it while it holds one (see TCanvas::SetPaintRecord): every pixel the drawing lays
// colour on is marked in a channel, so that the pixels painted become opaque, and one palette
// index, which stands for transparency, is kept out of the colours laid.
struct TPaintRecord {
  // 8 bits per pixel, the size of the bitmap drawn on (a channel of another size is left alone).
  // A pixel painted becomes 255. A pixel only partly covered (the edge of smoothed text or
  // shapes) rises to its coverage when Graded, and otherwise becomes 255 once its coverage is at
  // least half, as an indexed pixel takes the colour.
  TBitmap* Channel = nullptr;
  bool Graded = false;
  // An index no pixel drawn on an indexed bitmap takes, though its colour be the nearest: the
  // nearest of the other entries stands in. -1: none.
  int ReservedIndex = -1;

  // Whether the channel is there to mark for this bitmap (8 bits, the bitmap's size).
  bool MarksFor(const TBitmap& bitmap) const;
  // Marks pixels [x0, x1) of row y, or one pixel by its coverage (0 to 255); pixels outside the
  // channel are passed over.
  void MarkRun(int y, int x0, int x1) const;
  void Mark(int x, int y, uint8_t coverage) const;
  // The palette index a colour is laid with on an indexed bitmap.
  int IndexOf(std::span<const TRGBQuad> palette, TColor colour) const;
};

// Writes count pixels of one 24-bit colour (blue, green, red packed low to high) from out on.
void FillPixels24(uint8_t* out, size_t count, uint32_t bgr);

class TPainter {
 public:
  // Paints one colour everywhere. A band places the bitmap's rows on a taller surface (see
  // TRowBand): coordinates are then the surface's, and only the band's rows are written. With a
  // record, what is painted is recorded there.
  TPainter(TBitmap& bitmap, TColor colour, const TRowBand& band = {}, const TPaintRecord* record = nullptr);
  // Paints as the brush fills: its colour, its hatch, or its pattern, both laid from the
  // surface's origin. A clear brush paints nothing (see Paints).
  TPainter(TBitmap& bitmap, const TBrush& brush, const TRowBand& band = {}, const TPaintRecord* record = nullptr);

  bool Paints() const { return mode_ != Mode::None; }
  // The surface's size.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The rows [FirstRow, EndRow) a write may reach: the band's, within the clip.
  int FirstRow() const { return clip_.Top; }
  int EndRow() const { return clip_.Bottom; }
  // Limits every later write to the part of the band inside the rectangle.
  void SetClip(const TRect& clip);

  // Pixels [x0, x1) of row y.
  void Span(int64_t y, int64_t x0, int64_t x1);
  void Put(int64_t x, int64_t y) { Span(y, x, x + 1); }
  // Mixes the colour into a pixel by a coverage of 0 to 255: on 24 and 32 bits each channel
  // becomes old + (colour - old) * coverage / 255, rounded; an indexed pixel takes the colour
  // when the coverage is at least half. For a painter of one colour only.
  void Blend(int64_t x, int64_t y, uint8_t coverage);

 private:
  enum class Mode : uint8_t { None, Solid, Hatch, Tile };

  // The stored form of a colour: its palette index, or blue, green, red.
  uint32_t Encode(TColor colour) const;
  void Store(uint8_t* row, int x, uint32_t value);
  void PlaceBand(const TRowBand& band);
  uint8_t* Row(int64_t y) { return bitmap_.ScanLine(int(y - top_)); }

  TBitmap& bitmap_;
  const TPaintRecord* record_;
  const TPaintRecord* marks_;  // the record, when its channel marks for this bitmap
  TPixelFormat pf_;
  int width_;
  int height_;
  int top_ = 0;     // the surface row of the bitmap's first row
  TRect band_;      // the band's rows on the surface
  TRect clip_;
  Mode mode_ = Mode::None;
  uint32_t value_ = 0;
  TColor colour_ = 0;
  const uint8_t* hatch_ = nullptr;
  // The pattern of a tiled brush, already in the stored form.
  std::vector<uint32_t> tile_;
  int tileWidth_ = 0;
  int tileHeight_ = 0;
};

// The 8 x 8 pattern of a hatch style, one byte a row, the leftmost pixel in the top bit; nullptr
// for styles that are no hatch.
const uint8_t* HatchPattern(TBrushStyle style);

}  // namespace vl
