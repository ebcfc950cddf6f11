// Writing colours into a bitmap's pixels for the shape, fill and text routines: one colour, a
// hatch of one colour over the pixels already there, or a tiled pattern. Every write is clipped
// to the bitmap; on an indexed bitmap a colour becomes its nearest palette entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/drawing_tools.h"
#include "platform/graphics/paint_log.h"
#include "platform/graphics/paint_vector.h"
#include "platform/graphics/palette.h"

namespace vl {

// What a drawing leaves on a bitmap whose transparency lies beside its pixels, as a canvas
// records it while it holds one (see TCanvas::SetPaintRecord): every pixel the drawing lays
// colour on is marked in a channel, so that the pixels painted become opaque, and one palette
// index, which stands for transparency, takes no colour but its own. Where the log has a hole
// colour, a paint in that colour is told from a paint in another (see TPaintLog), whatever
// colour either leaves on a pixel: each drawing routine says which it lays (`inHole`).
struct TPaintRecord {
  // 8 bits per pixel, the size of the bitmap drawn on (a channel of another size is left alone).
  // A pixel painted becomes 255, or the mark the log gives it (see Painted). A pixel only partly
  // covered (the edge of smoothed text or shapes) rises to its coverage when Graded, and
  // otherwise is painted once its coverage is at least half, as an indexed pixel takes the
  // colour.
  TBitmap* Channel = nullptr;
  bool Graded = false;
  // The entry that a pixel drawn on an indexed bitmap takes only in exactly its colour (see
  // NearestColourIndexReserving); index -1: none.
  TReservedEntry Reserved{};
  // Where given, every pixel marked is kept there as it was first (see TPaintLog).
  TPaintLog* Log = nullptr;

  // Whether the log has a hole colour, and whether a paint in the colour is one in it.
  bool Holes() const { return Log && Log->Hole(); }
  bool InHole(TColor colour) const { return Holes() && (colour & 0xFFFFFF) == (*Log->Hole() & 0xFFFFFF); }
  // The mark a pixel marked `mark` takes when painted, by a paint in the hole colour or not:
  // 255, or where the log has a hole colour the mark that tells the log what painted it.
  uint8_t Painted(uint8_t mark, bool inHole) const { return Holes() ? TPaintLog::PaintedMark(mark, inHole) : 255; }
  // Whether the channel is there to mark for this bitmap (8 bits, the bitmap's size).
  bool MarksFor(const TBitmap& bitmap) const {
    return Channel && Channel->PixelFormat() == pf8bit && Channel->Width() == bitmap.Width() &&
           Channel->Height() == bitmap.Height();
  }
  // Whether a drawing on the bitmap is to tell the record what it paints (MarkRun, Mark, Keep):
  // the channel marks for it, or the log watches it.
  bool Watches(const TBitmap& bitmap) const { return MarksFor(bitmap) || (Log && Log->Watches(bitmap)); }
  // What marking runs of one bitmap takes, worked out once for a routine that marks many (see
  // TPainter): the log, the channel's rows where it marks for the bitmap, and the mark a paint
  // (in the hole colour or not) gives each mark.
  struct TMarker {
    TPaintLog* log = nullptr;
    uint8_t* marks = nullptr;  // the channel's pixel block; null where it does not mark for the bitmap
    size_t stride = 0;
    const uint8_t* painted = nullptr;  // by the mark a pixel held; null where every pixel painted is 255
    // As MarkRun, on the bitmap it was worked out for.
    void Run(const TBitmap& drawn, int y, int x0, int x1) const {
      x0 = std::max(x0, 0);
      x1 = std::min(x1, drawn.Width());
      if (y < 0 || y >= drawn.Height() || x0 >= x1) return;
      if (log) log->Keep(drawn, y, x0, x1);
      if (!marks) return;
      uint8_t* row = marks + size_t(y) * stride;
      if (!painted) {
        std::memset(row + x0, 255, size_t(x1 - x0));
        return;
      }
      // Each pixel's mark tells the log what painted it and whether it was transparent before.
      if (x1 - x0 == 1)
        row[x0] = painted[row[x0]];
      else
        Paint(row + x0, size_t(x1 - x0));
    }
    // The marks of `count` pixels painted from `row` on.
    void Paint(uint8_t* row, size_t count) const;
  };
  TMarker MarkerFor(const TBitmap& drawn, bool inHole) const;
  // Before the drawing paints pixels [x0, x1) of row y of `drawn`, or one pixel by its coverage
  // (0 to 255): marks them; pixels outside the bitmap are passed over.
  void MarkRun(const TBitmap& drawn, int y, int x0, int x1, bool inHole) const {
    MarkerFor(drawn, inHole).Run(drawn, y, x0, x1);
  }
  void Mark(const TBitmap& drawn, int x, int y, uint8_t coverage, bool inHole) const;
  // Before a drawing that may paint any of pixels [x0, x1) of row y, one at a time: keeps them in
  // the log at once, after which each is marked through MarksRow and Cover without a look at it.
  void Keep(const TBitmap& drawn, int y, int x0, int x1) const;
  // The channel's row y, when the channel marks for `drawn`; nullptr otherwise.
  uint8_t* MarksRow(const TBitmap& drawn, int y) const {
    return MarksFor(drawn) && y >= 0 && y < drawn.Height() ? Channel->ScanLine(y) : nullptr;
  }
  // A mark after a pixel is painted by a coverage of 0 to 255 (see Channel).
  void Cover(uint8_t& mark, uint8_t coverage, bool inHole) const {
    if (Graded)
      mark = std::max(mark, coverage);
    else if (coverage >= 128)
      mark = Painted(mark, inHole);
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

  TPatternColours(std::shared_ptr<const TBitmap> pattern, const TBitmap& drawn, TReservedEntry reserved);
  // Whether it gives the pattern's pixels for a bitmap of the format and palette of `drawn`.
  bool Serves(const TBitmap& pattern, const TBitmap& drawn, TReservedEntry reserved) const;
  // Row ty of the pattern: each value kUntaken until worked out by Value.
  uint32_t* Row(int ty);
  uint32_t Value(int tx, int ty);
  // The colour of the pattern's pixel itself, whatever entry it takes.
  TColor Colour(int tx, int ty) const { return pattern_->PixelColor(tx, ty); }

 private:
  std::shared_ptr<const TBitmap> pattern_;
  bool indexed_;
  std::vector<TRGBQuad> palette_;
  TReservedEntry reserved_;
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
  TPaintRecord::TMarker marker_;  // of marks_, for the painter's colour
  TPixelFormat pf_;
  int width_;
  int height_;
  int top_ = 0;     // the surface row of the bitmap's first row
  TRect band_;      // the band's rows on the surface
  TRect clip_;
  Mode mode_ = Mode::None;
  uint32_t value_ = 0;
  TColor colour_ = 0;
  bool inHole_ = false;  // the colour is the record's hole colour (see TPaintRecord::InHole)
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
