// The pixels a drawing lays colour on, kept as they were for as long as the drawing runs: what a
// channel of marks beside them needs to be settled afterwards, and the index count kept in step
// (see index_count.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/index_count.h"
#include "platform/graphics/row_slots.h"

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

// The pixels a drawing is about to lay colour on, kept row by row over one run of columns that
// grows to take in every pixel painted in the row, so that what it costs follows what the drawing
// paints, not what the bitmap holds. A pixel outside a row's run has not been painted, so it still
// holds its old value when the run grows over it. Two things are kept in step through it:
// - the marks of a channel beside the pixels. With a hole colour only a paint in that colour
//   makes holes: Settle makes every pixel such a paint laid that shows the hole colour
//   transparent (0), including one that showed it before; any other pixel painted whose value
//   stayed takes its old mark back, and the others painted are shown (255), also where a paint in
//   another colour, blended with what was there or taking the nearest entry of a palette, left
//   them in the hole colour. A pixel the drawing passed over keeps its mark. So that Settle can
//   tell them, the drawing marks the pixels it paints by what painted them (see PaintedMark and
//   TPaintRecord), and Settle makes those marks 255 before it settles them. Of the old pixels
//   only what that rule needs is kept:
//   - nothing of a pixel shown whole (255): it ends transparent where a paint in the hole colour
//     laid it in that colour and shown otherwise (also where it showed the hole colour and kept
//     it), so a paint over opaque pixels keeps no copy of them;
//   - at 24 bits, where a value is its colour, nothing either of a pixel transparent (0) in the
//     hole colour (its painted mark says that it was transparent: it stays so where it shows the
//     colour now, its value unchanged), and only the mark of any other pixel in the hole colour
//     (it takes the mark back if it shows that colour now);
//   - the value and the mark of every other pixel (at 1 to 8 and at 32 bits an index or a
//     fourth byte tells more than the colour).
// - a count of the pixels of each index of an indexed bitmap: a pixel's old index is counted out
//   as its run takes it in, its new one counted in by Settle. Past half the bitmap's pixels the
//   count is given up (counting it again costs no more).
class TPaintLog {
 public:
  // The marks of a pixel painted, until Settle, where a hole colour is given: by a paint in the
  // hole colour, over a pixel that was transparent (0) before the drawing or not, and by a paint
  // in another colour over a transparent pixel. A paint in another colour over any other pixel
  // marks it 255, which it ends as unless its value stayed (and then the log holds its mark).
  // No channel of marks holds them otherwise (it holds 0 and 255).
  static constexpr uint8_t kPaintedInHole = 1, kPaintedInHoleOverClear = 2, kPaintedOtherOverClear = 3;
  // The mark a pixel marked `mark` takes when a paint in the hole colour (`inHole`) or in another
  // lays colour on it: a pixel painted twice keeps the word of its first mark on whether it was
  // transparent.
  static constexpr uint8_t PaintedMark(uint8_t mark, bool inHole) {
    const bool clear = ClearBefore(mark);
    return inHole ? (clear ? kPaintedInHoleOverClear : kPaintedInHole) : (clear ? kPaintedOtherOverClear : 255);
  }
  // Whether a pixel so marked was transparent (0) before the drawing.
  static constexpr bool ClearBefore(uint8_t mark) {
    return mark == 0 || mark == kPaintedInHoleOverClear || mark == kPaintedOtherOverClear;
  }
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
  void Keep(const TBitmap& drawn, int y, int x0, int x1) {
    // A drawing mostly paints pixels kept already (a pen over a fill, a run of pixels along a
    // line): those cost a look at their row.
    if (const Row* row = Kept(y); row && x0 >= row->x0 && x1 <= row->x1 && Same(drawn)) return;
    KeepNew(drawn, y, x0, x1);
  }
  // After the drawing, on what it painted (`drawn`, in its format now): settles the channel's
  // marks and counts the new indexes in. Answers whether the counts are those of the bitmap now
  // (false without counts, or when they were given up or the bitmap left its format).
  bool Settle(const TBitmap& drawn);
  // Whether a drawing on the bitmap is to be kept here: it has the channel's size, or its
  // indexes are being counted.
  bool Watches(const TBitmap& drawn) const;
  // The colour whose paint makes holes in the channel's marks (none when empty).
  const std::optional<TColor>& Hole() const { return hole_; }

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
  void KeepNew(const TBitmap& drawn, int y, int x0, int x1);
  // Whether `drawn` is the bitmap kept, in the format kept.
  bool Same(const TBitmap& drawn) const {
    return drawn.Width() == width_ && drawn.Height() == height_ && drawn.PixelFormat() == format_;
  }
  // The row kept for bitmap row y, null when none is.
  const Row* Kept(int y) {
    if (last_ && last_->y == y) return last_;
    const uint32_t slot = byRow_.At(y);
    return slot == 0 ? nullptr : (last_ = &rows_[slot - 1]);
  }
  // The row kept for bitmap row y, made when none is.
  Row& RowOf(int y);
  // The values kept, told again in the format of a bitmap that changed its format since.
  void Reformat(const TBitmap& drawn);
  // What Settle needs of the old pixel at x (value in `pixels`, mark in `marks`): 0 nothing,
  // 1 its mark (it shows the hole colour, at 24 bits), 2 its value and mark.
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
  TRowSlots byRow_{0};  // 1 + the row's place in rows_, 0 for a row not kept
  Row* last_ = nullptr;  // the row kept last (a drawing goes on in the same row), in rows_
  bool started_ = false;
  int width_ = 0;  // the size of the bitmap drawn on
  int height_ = 0;
  TPixelFormat format_ = pf24bit;
  std::vector<TRGBQuad> palette_;
  uint32_t holeBgr_ = 0;                // the hole colour, blue in the lowest byte
  mutable std::vector<uint8_t> painted_;  // of the row Settle works on, the painted marks (0: none)
};

}  // namespace vl
