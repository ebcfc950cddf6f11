// Writing colours into a bitmap's pixels for the shape, fill and text routines: one colour, a
// hatch of one colour over the pixels already there, or a tiled pattern. Every write is clipped
// to the bitmap; on an indexed bitmap a colour becomes its nearest palette entry.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/drawing_tools.h"
#include "platform/graphics/palette.h"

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

// How many pixels of an indexed bitmap hold each palette index.
using TIndexCounts = std::array<uint64_t, 256>;
TIndexCounts CountIndexes(const TBitmap& bitmap);

// The pixels a drawing is about to lay colour on, kept row by row over one run of columns that
// grows to take in every pixel painted in the row, so that what it costs follows what the drawing
// paints, not what the bitmap holds. A pixel outside a row's run has not been painted, so it still
// holds its old value when the run grows over it. Two things are kept in step through it:
// - the marks of a channel beside the pixels. Settle gives a painted pixel whose value stayed its
//   old mark back, makes one painted in the hole colour from another transparent (0), and leaves
//   the others as the drawing marked them. Of the old pixels only what that rule needs is kept:
//   - nothing of a pixel shown whole (255) in another colour than the hole's, nor of one
//     transparent (0) in the hole colour: either ends transparent if it shows the hole colour
//     now and as the drawing marked it otherwise, so a paint over such pixels keeps no copy;
//   - at 24 bits, where a value is its colour, only the mark of any other pixel in the hole
//     colour (it takes the mark back if it shows that colour now);
//   - the value and the mark of the others (at 1 to 8 and at 32 bits, of every pixel not shown
//     whole or in the hole colour: an index or a fourth byte tells more than the colour).
// - a count of the pixels of each index of an indexed bitmap: a pixel's old index is counted out
//   as its run takes it in, its new one counted in by Settle. Past half the bitmap's pixels the
//   count is given up (counting it again costs no more).
class TPaintLog {
 public:
  struct Run {
    int from = 0;  // columns [from, to)
    int to = 0;
    bool hole = false;  // its pixels showed the hole colour: their marks are kept, not their values
    bool operator==(const Run&) const = default;
  };
  struct Row {
    int y = 0;
    int x0 = 0;  // the columns kept, [x0, x1)
    int x1 = 0;
    // Of those, the runs of pixels Settle needs more of, in order; the values (ValueBytes() bytes
    // each) of the pixels of the runs not `hole`, and the marks of the pixels of every run.
    std::vector<Run> held;
    std::vector<uint8_t> values;
    std::vector<uint8_t> marks;
  };

  // `channel`: 8 bits, the size of the bitmap drawn on; none when null. `hole`: the colour that
  // makes a pixel painted in it transparent (none when empty). `counts`: the count of an indexed
  // bitmap's indexes to keep in step (none when null).
  explicit TPaintLog(TBitmap* channel = nullptr, std::optional<TColor> hole = std::nullopt,
                     TIndexCounts* counts = nullptr);

  // Before pixels [x0, x1) of row y of `drawn` are painted: keeps those of them not kept yet.
  // Columns outside the bitmap are passed over.
  void Keep(const TBitmap& drawn, int y, int x0, int x1);
  // After the drawing, on what it painted (`drawn`, in its format now): settles the channel's
  // marks and counts the new indexes in. Answers whether the counts are those of the bitmap now
  // (false without counts, or when they were given up or the bitmap left its format).
  bool Settle(const TBitmap& drawn);
  // Whether a drawing on the bitmap is to be kept here: it has the channel's size, or its
  // indexes are being counted.
  bool Watches(const TBitmap& drawn) const;

  const std::vector<Row>& Rows() const { return rows_; }
  // The format of the values kept, and the palette that gives an index its colour.
  TPixelFormat Format() const { return format_; }
  const std::vector<TRGBQuad>& Palette() const { return palette_; }
  // Bytes of a value kept: a pixel's own bytes at 24 and 32 bits, an index's one.
  size_t ValueBytes() const { return ValueBytesOf(format_); }
  // The PixelValue of the i-th value held in a row (counted over its runs not `hole` in order).
  uint32_t HeldValue(const Row& row, size_t i) const {
    const size_t bytes = ValueBytes();
    const uint8_t* at = row.values.data() + i * bytes;
    uint32_t value = 0;
    for (size_t k = 0; k < bytes; ++k) value |= uint32_t(at[k]) << (8 * k);
    return value;
  }

 private:
  static size_t ValueBytesOf(TPixelFormat pf) { return pf == pf24bit ? 3 : pf == pf32bit ? 4 : 1; }
  void Start(const TBitmap& drawn);
  Row& RowOf(int y);
  // The values kept, told again in the format of a bitmap that changed its format since.
  void Reformat(const TBitmap& drawn);
  // What Settle needs of the old pixel at x (value in `pixels`, mark in `marks`): 0 nothing,
  // 1 its mark (it shows the hole colour), 2 its value and mark.
  int Needs(const uint8_t* pixels, const uint8_t* marks, int x) const;
  // Appends to `into` the pixels of [a, b) of row y that Settle needs.
  void Hold(const TBitmap& drawn, int y, int a, int b, Row& into) const;
  void CountOut(const TBitmap& drawn, int y, int a, int b);
  void SettleRow(const TBitmap& drawn, const Row& row) const;

  TBitmap* channel_;
  std::optional<TColor> hole_;
  TIndexCounts* counts_;
  bool counting_;
  uint64_t budget_ = 0;  // the pixels that may still be counted out
  std::vector<Row> rows_;
  std::unordered_map<int, size_t> byRow_;
  size_t last_ = SIZE_MAX;  // the row kept last: a drawing goes on in the same row
  bool started_ = false;
  int width_ = 0;  // the size of the bitmap drawn on
  int height_ = 0;
  TPixelFormat format_ = pf24bit;
  std::vector<TRGBQuad> palette_;
  uint32_t holeBgr_ = 0;                // the hole colour, blue in the lowest byte
  std::array<bool, 256> holeEntry_{};   // the entries of the kept palette showing the hole colour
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
  // Whether a drawing on the bitmap is to tell the record what it paints (MarkRun, Mark, Keep):
  // the channel marks for it, or the log watches it.
  bool Watches(const TBitmap& bitmap) const { return MarksFor(bitmap) || (Log && Log->Watches(bitmap)); }
  // Before the drawing paints pixels [x0, x1) of row y of `drawn`, or one pixel by its coverage
  // (0 to 255): marks them; pixels outside the bitmap are passed over.
  void MarkRun(const TBitmap& drawn, int y, int x0, int x1) const;
  void Mark(const TBitmap& drawn, int x, int y, uint8_t coverage) const;
  // Before a drawing that may paint any of pixels [x0, x1) of row y, one at a time: keeps them in
  // the log at once, after which each is marked through MarksRow and Cover without a look at it.
  void Keep(const TBitmap& drawn, int y, int x0, int x1) const;
  // The channel's row y, when the channel marks for `drawn`; nullptr otherwise.
  uint8_t* MarksRow(const TBitmap& drawn, int y) const;
  // A mark after a pixel is painted by a coverage of 0 to 255 (see Channel).
  void Cover(uint8_t& mark, uint8_t coverage) const {
    if (Graded)
      mark = std::max(mark, coverage);
    else if (coverage >= 128)
      mark = 255;
  }
  // The palette index a colour is laid with on an indexed bitmap (NearestColourIndexReserving).
  int IndexOf(std::span<const TRGBQuad> palette, TColor colour) const;
};

// The pixels of a brush's pattern in the stored form of the bitmaps a painter lays it on (see
// TPainter::Encode): blue, green, red on 24 and 32 bits; on a palette, the entry a solid brush of
// the pixel's colour takes (the reserved entry only in its own colour). Each pixel is worked out
// when a drawing first paints with it and kept, so that a drawing costs what it paints, however
// large the pattern, and later drawings with the brush on the same palette find it worked out.
class TPatternColours {
 public:
  static constexpr uint32_t kUntaken = 0xFFFFFFFF;

  TPatternColours(std::shared_ptr<const TBitmap> pattern, const TBitmap& drawn, int reserved);
  // Whether it gives the pattern's pixels for a bitmap of the format and palette of `drawn`.
  bool Serves(const TBitmap& pattern, const TBitmap& drawn, int reserved) const;
  // Row ty of the pattern: each value kUntaken until worked out by Value.
  uint32_t* Row(int ty);
  uint32_t Value(int tx, int ty);

 private:
  std::shared_ptr<const TBitmap> pattern_;
  bool indexed_;
  std::vector<TRGBQuad> palette_;
  int reserved_;
  std::unordered_map<int, std::vector<uint32_t>> rows_;
  // A few thousand colours are looked up one by one (blue, green, red to its entry); past that,
  // through a matcher that works them out in bulk (the same answers, cheaper per colour once its
  // blocks are built).
  std::unordered_map<uint32_t, uint8_t> looked_;
  std::optional<TColourMatcher> matcher_;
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
  // The pattern of a tiled brush in the stored form, and the row of it a span took last.
  uint32_t* TileRow(int ty);
  std::shared_ptr<TPatternColours> pattern_;
  int tileWidth_ = 0;
  int tileHeight_ = 0;
  int lastTileRow_ = -1;
  uint32_t* lastTile_ = nullptr;
};

// The 8 x 8 pattern of a hatch style, one byte a row, the leftmost pixel in the top bit; nullptr
// for styles that are no hatch.
const uint8_t* HatchPattern(TBrushStyle style);

}  // namespace vl
