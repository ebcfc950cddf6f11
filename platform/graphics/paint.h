// Writing colours into a bitmap's pixels for the shape, fill and text routines: one colour, a
// hatch of one colour over the pixels already there, or a tiled pattern. Every write is clipped
// to the bitmap; on an indexed bitmap a colour becomes its nearest palette entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/drawing_tools.h"

namespace vl {

// The value a pixel holds: its palette index in an indexed format, else its bytes (blue, green,
// red, and the fourth byte of 32 bits) from the lowest byte up.
inline uint32_t PixelValue(const uint8_t* row, int x, TPixelFormat pf) {
  switch (pf) {
    case pf24bit: {
      const uint8_t* p = row + size_t(x) * 3;
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    case pf32bit: {
      const uint8_t* p = row + size_t(x) * 4;
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    default: return uint32_t(GetPixelIndex(row, x, pf));
  }
}
// The colour of such a value, an index through the palette given.
inline TColor ColourOfValue(uint32_t value, TPixelFormat pf, std::span<const TRGBQuad> palette) {
  if (IsIndexed(pf)) return value < palette.size() ? QuadToColor(palette[value]) : TColor(0);
  return RGBColor(uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value));
}

// The pixels a drawing is about to lay colour on, as they were, with their marks in a channel:
// kept row by row over one run of columns that grows to take in every pixel painted in the row,
// so that keeping them costs what the drawing paints, not what the bitmap holds. A pixel outside
// a row's run has not been painted, so it still holds its old value when the run grows over it.
class TPaintLog {
 public:
  struct Row {
    int y = 0;
    int x0 = 0;  // the columns kept, [x0, x1)
    int x1 = 0;
    std::vector<uint8_t> values;  // each pixel's value in the log's format: ValueBytes() bytes
    std::vector<uint8_t> marks;   // the channel's value of each
  };

  // Before pixels [x0, x1) of row y of `drawn` are painted (`channel`: 8 bits, its size): keeps
  // those of them not kept yet. Columns outside the bitmap are passed over.
  void Keep(const TBitmap& drawn, const TBitmap& channel, int y, int x0, int x1);
  const std::vector<Row>& Rows() const { return rows_; }
  // The format of the values kept, and the palette that gives an index its colour.
  TPixelFormat Format() const { return format_; }
  const std::vector<TRGBQuad>& Palette() const { return palette_; }
  // The PixelValue of the pixel at column x (x0 <= x < x1) of a row kept.
  uint32_t ValueAt(const Row& row, int x) const {
    const size_t bytes = ValueBytes();
    const uint8_t* at = row.values.data() + size_t(x - row.x0) * bytes;
    uint32_t value = 0;
    for (size_t k = 0; k < bytes; ++k) value |= uint32_t(at[k]) << (8 * k);
    return value;
  }
  // Bytes of a value kept: a pixel's own bytes at 24 and 32 bits, an index's one.
  size_t ValueBytes() const { return ValueBytesOf(format_); }

 private:
  static size_t ValueBytesOf(TPixelFormat pf) { return pf == pf24bit ? 3 : pf == pf32bit ? 4 : 1; }
  Row& RowOf(int y);
  // The values kept, told again in the format of a bitmap that changed its format since.
  void Reformat(const TBitmap& drawn);

  std::vector<Row> rows_;
  std::unordered_map<int, size_t> byRow_;
  size_t last_ = SIZE_MAX;  // the row kept last: a drawing goes on in the same row
  bool started_ = false;
  TPixelFormat format_ = pf24bit;
  std::vector<TRGBQuad> palette_;
};

// What a drawing leaves on a bitmap whose transparency lies beside its pixels, as a canvas
// records it while it holds one (see TCanvas::SetPaintRecord): every pixel the drawing lays
// colour on is marked in a channel, so that the pixels painted become opaque, and one palette
// index, which stands for transparency, takes no colour but its own.
struct TPaintRecord {
  // 8 bits per pixel, the size of the bitmap drawn on (a channel of another size is left alone).
  // A pixel painted becomes 255. A pixel only partly covered (the edge of smoothed text or
  // shapes) rises to its coverage when Graded, and otherwise becomes 255 once its coverage is at
  // least half, as an indexed pixel takes the colour.
  TBitmap* Channel = nullptr;
  bool Graded = false;
  // An index that a pixel drawn on an indexed bitmap takes only in exactly its entry's colour
  // (see NearestColourIndexReserving). -1: none.
  int ReservedIndex = -1;
  // Where given, every pixel marked is kept there as it was first (see TPaintLog).
  TPaintLog* Log = nullptr;

  // Whether the channel is there to mark for this bitmap (8 bits, the bitmap's size).
  bool MarksFor(const TBitmap& bitmap) const;
  // Before the drawing paints pixels [x0, x1) of row y of `drawn`, or one pixel by its coverage
  // (0 to 255): marks them; pixels outside the channel are passed over.
  void MarkRun(const TBitmap& drawn, int y, int x0, int x1) const;
  void Mark(const TBitmap& drawn, int x, int y, uint8_t coverage) const;
  // Before a drawing that may paint any of pixels [x0, x1) of row y, one at a time: keeps them in
  // the log at once, so that marking each costs no more than a look.
  void Keep(const TBitmap& drawn, int y, int x0, int x1) const;
  // The palette index a colour is laid with on an indexed bitmap (NearestColourIndexReserving).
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
