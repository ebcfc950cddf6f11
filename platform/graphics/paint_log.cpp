#include "platform/graphics/paint_log.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/paint_vector.h"
#include "platform/graphics/palette.h"

namespace vl {

TPaintLog::TPaintLog(TBitmap* channel, std::optional<TColor> hole, TIndexCounts* counts)
    : channel_(channel), hole_(hole), counts_(counts), counting_(counts != nullptr) {
  if (hole_)
    holeBgr_ = uint32_t(GetBValue(*hole_)) | uint32_t(GetGValue(*hole_)) << 8 | uint32_t(GetRValue(*hole_)) << 16;
}

bool TPaintLog::Watches(const TBitmap& drawn) const {
  if (channel_ && channel_->Width() == drawn.Width() && channel_->Height() == drawn.Height()) return true;
  return counting_ && IsIndexed(drawn.PixelFormat()) &&
         (!started_ || (drawn.Width() == width_ && drawn.Height() == height_));
}

void TPaintLog::Start(const TBitmap& drawn) {
  started_ = true;
  width_ = drawn.Width();
  height_ = drawn.Height();
  format_ = drawn.PixelFormat();
  palette_ = drawn.Palette();
  budget_ = uint64_t(width_) * uint64_t(height_) / 2;
  byRow_ = TRowSlots(height_);
  if (counting_ && !IsIndexed(format_)) counting_ = false;
  if (channel_ && (channel_->Width() != width_ || channel_->Height() != height_)) channel_ = nullptr;
}

TPaintLog::Row& TPaintLog::RowOf(int y) {
  if (Kept(y)) return *last_;
  // Room for the rows of a small shape from the start.
  if (rows_.empty()) rows_.reserve(32);
  uint32_t& slot = byRow_.Reach(y);
  rows_.emplace_back();
  rows_.back().y = y;
  slot = uint32_t(rows_.size());
  last_ = &rows_.back();
  return *last_;
}

void TPaintLog::Reformat(const TBitmap& drawn) {
  const TPixelFormat to = drawn.PixelFormat();
  const size_t bytes = ValueBytesOf(to);
  // A drawing brings its bitmap to more bits before it paints, if at all: an index becomes its
  // colour (going the other way a colour would take its nearest entry). A run of the hole colour
  // keeps no value to tell again. The count of indexes is lost.
  for (Row& row : rows_) {
    std::vector<uint8_t> told;
    told.reserve(row.values.size() / ValueBytes() * bytes);
    for (size_t i = 0; i < row.values.size() / ValueBytes(); ++i) {
      const TColor c = ColourOfValue(HeldValue(row, i), format_, palette_);
      const uint32_t value = IsIndexed(to) ? uint32_t(std::max(0, NearestColourIndex(drawn.Palette(), c)))
                                           : uint32_t(GetBValue(c)) | uint32_t(GetGValue(c)) << 8 |
                                                 uint32_t(GetRValue(c)) << 16;
      for (size_t k = 0; k < bytes; ++k) told.push_back(uint8_t(value >> (8 * k)));
    }
    row.values = std::move(told);
  }
  counting_ = false;
  format_ = to;
  palette_ = drawn.Palette();
}

namespace {

// The 24 bits of colour of a pixel of 24 or 32 bits, blue in the lowest byte.
inline uint32_t Bgr(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

// Whether a mark is one a drawing gives a pixel it painted until Settle (see PaintedMark).
inline bool IsPaintedMark(uint8_t mark) {
  return mark >= TPaintLog::kPaintedInHole && mark <= TPaintLog::kPaintedOtherOverClear;
}

// Whether 8 marks from `marks` on are all 255.
inline bool AllShown(const uint8_t* marks) {
  uint64_t word;
  std::memcpy(&word, marks, 8);
  return word == ~uint64_t(0);
}

}  // namespace

int TPaintLog::Needs(const uint8_t* pixels, const uint8_t* marks, int x) const {
  const uint8_t mark = marks[x];
  if (mark == 255) return 0;
  if (!hole_) return 2;
  if (format_ == pf24bit && Bgr(pixels + size_t(x) * 3) == holeBgr_) return mark != 0 ? 1 : 0;
  return 2;
}

void TPaintLog::Hold(const TBitmap& drawn, int y, int a, int b, Row& into) const {
  const uint8_t* pixels = drawn.ScanLine(y);
  const uint8_t* marks = channel_->ScanLine(y);
  const size_t bytes = ValueBytes();
  const uint8_t hole[3] = {uint8_t(holeBgr_), uint8_t(holeBgr_ >> 8), uint8_t(holeBgr_ >> 16)};
  int x = a;
  while (x < b) {
    // Pixels shown whole need nothing: passed eight at a time.
    while (x + 8 <= b && AllShown(marks + x)) x += 8;
    if (x == b) break;
    // The pixels from x on that need what x needs.
    const int needs = format_ == pf24bit ? Needs24(pixels + size_t(x) * 3, marks[x], hole_ ? hole : nullptr)
                                         : Needs(pixels, marks, x);
    int end = x + 1;
    if (format_ == pf24bit) {
      end = int(SameNeedsEnd24(pixels, marks, size_t(x), size_t(b), hole_ ? hole : nullptr));
    } else {
      if (needs == 0)
        while (end + 8 <= b && AllShown(marks + end)) end += 8;
      while (end < b && Needs(pixels, marks, end) == needs) ++end;
    }
    if (needs != 0) {
      const bool inHole = needs == 1;
      if (!into.held.empty() && into.held.back().to == x && into.held.back().hole == inHole)
        into.held.back().to = end;
      else
        into.held.push_back(Run{x, end, inHole});
      if (!inHole) {
        if (IsIndexed(format_))
          for (int k = x; k < end; ++k) into.values.push_back(uint8_t(GetPixelIndex(pixels, k, format_)));
        else
          into.values.insert(into.values.end(), pixels + size_t(x) * bytes, pixels + size_t(end) * bytes);
      }
      into.marks.insert(into.marks.end(), marks + x, marks + end);
    }
    x = end;
  }
}

void TPaintLog::CountOut(const TBitmap& drawn, int y, int a, int b) {
  if (!counting_ || a >= b) return;
  if (uint64_t(b - a) > budget_) {
    counting_ = false;
    return;
  }
  budget_ -= uint64_t(b - a);
  TallyIndexes(drawn.ScanLine(y), format_, a, b, ~uint64_t(0), *counts_);
}

void TPaintLog::KeepNew(const TBitmap& drawn, int y, int x0, int x1) {
  if (!channel_ && !counting_) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, drawn.Width());
  if (x0 >= x1 || y < 0 || y >= drawn.Height()) return;
  if (!started_) {
    Start(drawn);
    if (!channel_ && !counting_) return;
  } else if (drawn.Width() != width_ || drawn.Height() != height_) {
    // Not the bitmap this log keeps.
    return;
  } else if (drawn.PixelFormat() != format_) {
    Reformat(drawn);
  }
  Row& row = RowOf(y);
  const bool kept = row.x0 < row.x1;
  if (kept && x0 >= row.x0 && x1 <= row.x1) return;
  int from = x0, to = x1;
  if (kept) {
    // The run grows by at least its own length on the side it grows, so that a drawing that
    // reaches out a pixel at a time takes each pixel in a bounded number of times.
    const int length = row.x1 - row.x0;
    from = x0 < row.x0 ? std::max(0, std::min(x0, row.x0 - length)) : row.x0;
    to = x1 > row.x1 ? std::min(drawn.Width(), std::max(x1, row.x1 + length)) : row.x1;
  }
  // The new columns on either side, as the bitmap holds them (never painted yet).
  const int leftEnd = kept ? row.x0 : to, rightFrom = kept ? row.x1 : to;
  if (counting_) {
    CountOut(drawn, y, from, leftEnd);
    CountOut(drawn, y, rightFrom, to);
  }
  if (channel_ && !kept) {
    Hold(drawn, y, from, to, row);
  } else if (channel_) {
    if (from < leftEnd) {
      Row left;
      Hold(drawn, y, from, leftEnd, left);
      if (!left.held.empty()) {
        left.held.insert(left.held.end(), row.held.begin(), row.held.end());
        left.values.insert(left.values.end(), row.values.begin(), row.values.end());
        left.marks.insert(left.marks.end(), row.marks.begin(), row.marks.end());
        row.held = std::move(left.held);
        row.values = std::move(left.values);
        row.marks = std::move(left.marks);
      }
    }
    if (rightFrom < to) Hold(drawn, y, rightFrom, to, row);
  }
  row.x0 = from;
  row.x1 = to;
}

void TPaintLog::SettleRow(const TBitmap& drawn, const Row& row) const {
  const TPixelFormat now = drawn.PixelFormat();
  const TPixelFormat was = format_;
  const uint8_t* pixels = drawn.ScanLine(row.y);
  uint8_t* marks = channel_->ScanLine(row.y);
  const TColor hole = hole_ ? *hole_ & 0xFFFFFF : 0;
  const auto showsHole = [&](int x) {
    return now == pf24bit ? Bgr(pixels + size_t(x) * 3) == holeBgr_
                          : ColourOfValue(PixelValue(pixels, x, now), now, drawn.Palette()) == hole;
  };
  // The pixels painted in the hole colour, and those painted in another over a transparent pixel,
  // which their marks tell (see PaintedMark): shown, as the rules below take them, what painted
  // them kept aside for the end. Any other pixel painted is marked shown already.
  bool inHole = false, overClear = false;
  const uint8_t holeBytes[3] = {uint8_t(holeBgr_), uint8_t(holeBgr_ >> 8), uint8_t(holeBgr_ >> 16)};
  if (hole_ && row.held.empty()) {
    // Each pixel of the row was shown whole in another colour or, at 24 bits, transparent in the
    // hole colour: one painted in the hole colour, or in another over a transparent pixel, ends
    // transparent where it shows the hole colour (laid in it, or left in it as it was). Mostly
    // the marks are all 255 (a paint in another colour over shown pixels), passed eight at a time.
    int x = row.x0;
    while (x + 8 <= row.x1 && AllShown(marks + x)) x += 8;
    while (x < row.x1 && marks[x] == 255) ++x;
    if (x == row.x1) return;
    if (now == pf24bit) {
      SettlePainted24(pixels + size_t(x) * 3, marks + x, size_t(row.x1 - x), holeBytes, kPaintedInHole,
                      kPaintedOtherOverClear);
    } else {
      for (; x < row.x1; ++x)
        if (IsPaintedMark(marks[x])) marks[x] = showsHole(x) ? 0 : 255;
    }
    return;
  }
  if (hole_) {
    int x = row.x0;
    while (x < row.x1 && !IsPaintedMark(marks[x])) ++x;
    if (x < row.x1) painted_.assign(size_t(row.x1 - row.x0), 0);
    for (; x < row.x1; ++x) {
      const uint8_t mark = marks[x];
      if (!IsPaintedMark(mark)) continue;
      marks[x] = 255;
      painted_[size_t(x - row.x0)] = mark;
      (mark == kPaintedOtherOverClear ? overClear : inHole) = true;
    }
  }
  if (row.held.empty() && !inHole && !overClear) return;
  // Between the runs the pixels were shown whole in another colour, or, at 24 bits, transparent
  // in the hole colour: of those a paint in another colour took, the ones it left in that colour
  // stay transparent.
  const auto leftClear = [&](int a, int b) {
    if (!overClear) return;
    for (int x = a; x < b; ++x)
      if (painted_[size_t(x - row.x0)] == kPaintedOtherOverClear && showsHole(x)) marks[x] = 0;
  };
  int x = row.x0;
  size_t i = 0;  // the mark of the run's first pixel
  size_t v = 0;  // its value
  for (const Run& run : row.held) {
    leftClear(x, run.from);
    const size_t count = size_t(run.to - run.from);
    if (run.hole) {
      // Those that show the hole colour now (unchanged) take their marks back.
      const uint8_t* kept = row.marks.data() + i;
      if (now == pf24bit) {
        TakeBack24(pixels + size_t(run.from) * 3, marks + run.from, count, holeBytes, kept);
      } else {
        for (int k = run.from; k < run.to; ++k)
          if (showsHole(k)) marks[k] = kept[k - run.from];
      }
    } else if (was == pf24bit && now == pf24bit) {
      // A value is a colour: the common case, without a palette to look through.
      SettleHeld24(pixels + size_t(run.from) * 3, row.values.data() + v * 3, row.marks.data() + i, count,
                   marks + run.from);
    } else {
      for (int k = run.from; k < run.to; ++k) {
        const size_t at = size_t(k - run.from);
        const uint32_t old = HeldValue(row, v + at);
        if (was == now ? PixelValue(pixels, k, now) == old
                       : ColourOfValue(old, was, palette_) ==
                             ColourOfValue(PixelValue(pixels, k, now), now, drawn.Palette()))
          marks[k] = row.marks[i + at];
      }
    }
    i += count;
    if (!run.hole) v += count;
    x = run.to;
  }
  leftClear(x, row.x1);
  // A paint in the hole colour makes every pixel it laid in that colour transparent, whatever it
  // showed before.
  if (inHole)
    for (int k = row.x0; k < row.x1; ++k) {
      const uint8_t painted = painted_[size_t(k - row.x0)];
      if ((painted == kPaintedInHole || painted == kPaintedInHoleOverClear) && showsHole(k)) marks[k] = 0;
    }
}

bool TPaintLog::Settle(const TBitmap& drawn) {
  if (!started_) return counting_;
  const bool sized = drawn.Width() == width_ && drawn.Height() == height_;
  const bool counted = counting_ && sized && drawn.PixelFormat() == format_;
  if (!sized) return false;
  for (const Row& row : rows_) {
    if (counted) TallyIndexes(drawn.ScanLine(row.y), format_, row.x0, row.x1, 1, *counts_);
    if (channel_) SettleRow(drawn, row);
  }
  return counted;
}

}  // namespace vl
