#include "platform/graphics/paint.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/graphics/palette.h"

namespace vl {

namespace {

constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // falling diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // rising diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

}  // namespace

const uint8_t* HatchPattern(TBrushStyle style) {
  switch (style) {
    case bsHorizontal: return kHatches[0];
    case bsVertical: return kHatches[1];
    case bsFDiagonal: return kHatches[2];
    case bsBDiagonal: return kHatches[3];
    case bsCross: return kHatches[4];
    case bsDiagCross: return kHatches[5];
    default: return nullptr;
  }
}

TPainter::TPainter(TBitmap& bitmap, TColor colour, const TRowBand& band, const TPaintRecord* record)
    : bitmap_(bitmap), record_(record), marks_(record && record->MarksFor(bitmap) ? record : nullptr),
      pf_(bitmap.PixelFormat()), width_(bitmap.Width()), height_(bitmap.Height()), mode_(Mode::Solid),
      value_(Encode(colour)), colour_(colour) {
  PlaceBand(band);
}

TPainter::TPainter(TBitmap& bitmap, const TBrush& brush, const TRowBand& band, const TPaintRecord* record)
    : bitmap_(bitmap), record_(record), marks_(record && record->MarksFor(bitmap) ? record : nullptr),
      pf_(bitmap.PixelFormat()), width_(bitmap.Width()), height_(bitmap.Height()), value_(Encode(brush.Color)),
      colour_(brush.Color) {
  PlaceBand(band);
  if (brush.Pattern) {
    const TBitmap& p = *brush.Pattern;
    if (p.Empty()) return;
    tileWidth_ = p.Width();
    tileHeight_ = p.Height();
    tile_.resize(size_t(tileWidth_) * size_t(tileHeight_));
    // On a palette each colour of the tile takes its entry as a solid brush's colour would (the
    // entry that stands for transparency only in its own colour), looked up in bulk.
    std::optional<TColourMatcher> matcher;
    if (IsIndexed(pf_)) matcher.emplace(bitmap.Palette(), record_ ? record_->ReservedIndex : -1);
    for (int y = 0; y < tileHeight_; ++y)
      for (int x = 0; x < tileWidth_; ++x) {
        const TColor c = p.PixelColor(x, y);
        uint32_t value = uint32_t(GetBValue(c)) | uint32_t(GetGValue(c)) << 8 | uint32_t(GetRValue(c)) << 16;
        if (matcher) value = matcher->Nearest(c);
        tile_[size_t(y) * size_t(tileWidth_) + size_t(x)] = value;
      }
    mode_ = Mode::Tile;
    return;
  }
  if (brush.Style == bsSolid) {
    mode_ = Mode::Solid;
  } else if ((hatch_ = HatchPattern(brush.Style)) != nullptr) {
    mode_ = Mode::Hatch;
  }
}

void TPainter::PlaceBand(const TRowBand& band) {
  const int rows = bitmap_.Height();
  if (band.Height >= 0) {
    top_ = band.Top;
    height_ = band.Height;
  }
  const int64_t end = std::min<int64_t>(int64_t(top_) + rows, height_);
  band_ = IntersectRect(Rect(0, top_, width_, int(std::max<int64_t>(end, top_))), Rect(0, 0, width_, height_));
  clip_ = band_;
}

void TPainter::SetClip(const TRect& clip) { clip_ = IntersectRect(clip, band_); }

void FillPixels24(uint8_t* out, size_t count, uint32_t bgr) {
  // Sixteen pixels at a time from a run of them, then the rest.
  uint8_t run[48];
  for (int k = 0; k < 16; ++k) {
    run[3 * k] = uint8_t(bgr);
    run[3 * k + 1] = uint8_t(bgr >> 8);
    run[3 * k + 2] = uint8_t(bgr >> 16);
  }
  uint8_t* const end = out + count * 3;
  for (; end - out >= 48; out += 48) std::memcpy(out, run, 48);
  std::memcpy(out, run, size_t(end - out));
}

bool TPaintRecord::MarksFor(const TBitmap& bitmap) const {
  return Channel && Channel->PixelFormat() == pf8bit && Channel->Width() == bitmap.Width() &&
         Channel->Height() == bitmap.Height();
}

void TPaintRecord::MarkRun(const TBitmap& drawn, int y, int x0, int x1) const {
  if (!Channel || y < 0 || y >= Channel->Height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, Channel->Width());
  if (x0 >= x1) return;
  if (Log) Log->Keep(drawn, *Channel, y, x0, x1);
  std::memset(Channel->ScanLine(y) + x0, 255, size_t(x1 - x0));
}

void TPaintRecord::Mark(const TBitmap& drawn, int x, int y, uint8_t coverage) const {
  if (!Channel || x < 0 || y < 0 || x >= Channel->Width() || y >= Channel->Height()) return;
  if (Log) Log->Keep(drawn, *Channel, y, x, x + 1);
  uint8_t& a = Channel->ScanLine(y)[x];
  if (Graded)
    a = std::max(a, coverage);
  else if (coverage >= 128)
    a = 255;
}

void TPaintRecord::Keep(const TBitmap& drawn, int y, int x0, int x1) const {
  if (Log && Channel && y >= 0 && y < Channel->Height()) Log->Keep(drawn, *Channel, y, x0, std::min(x1, Channel->Width()));
}

int TPaintRecord::IndexOf(std::span<const TRGBQuad> palette, TColor colour) const {
  return NearestColourIndexReserving(palette, colour, ReservedIndex);
}

TPaintLog::Row& TPaintLog::RowOf(int y) {
  if (last_ < rows_.size() && rows_[last_].y == y) return rows_[last_];
  auto [at, added] = byRow_.try_emplace(y, rows_.size());
  if (added) {
    rows_.emplace_back();
    rows_.back().y = y;
  }
  last_ = at->second;
  return rows_[last_];
}

void TPaintLog::Reformat(const TBitmap& drawn) {
  const TPixelFormat to = drawn.PixelFormat();
  const size_t bytes = ValueBytesOf(to);
  // A drawing brings its bitmap to more bits before it paints, if at all: an index becomes its
  // colour. Going the other way a colour takes its nearest entry.
  for (Row& row : rows_) {
    std::vector<uint8_t> told;
    told.reserve(size_t(row.x1 - row.x0) * bytes);
    for (int x = row.x0; x < row.x1; ++x) {
      const TColor c = ColourOfValue(ValueAt(row, x), format_, palette_);
      const uint32_t value = IsIndexed(to) ? uint32_t(std::max(0, NearestColourIndex(drawn.Palette(), c)))
                                           : uint32_t(GetBValue(c)) | uint32_t(GetGValue(c)) << 8 |
                                                 uint32_t(GetRValue(c)) << 16;
      for (size_t k = 0; k < bytes; ++k) told.push_back(uint8_t(value >> (8 * k)));
    }
    row.values = std::move(told);
  }
  format_ = to;
  palette_ = drawn.Palette();
}

void TPaintLog::Keep(const TBitmap& drawn, const TBitmap& channel, int y, int x0, int x1) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, drawn.Width());
  if (x0 >= x1 || y < 0 || y >= drawn.Height()) return;
  if (!started_) {
    started_ = true;
    format_ = drawn.PixelFormat();
    palette_ = drawn.Palette();
  } else if (drawn.PixelFormat() != format_) {
    Reformat(drawn);
  }
  Row& row = RowOf(y);
  const bool kept = row.x0 < row.x1;
  if (kept && x0 >= row.x0 && x1 <= row.x1) return;
  int from = x0, to = x1;
  if (kept) {
    // The run grows by at least its own length on the side it grows, so that a drawing that
    // reaches out a pixel at a time copies each pixel a bounded number of times.
    const int length = row.x1 - row.x0;
    from = x0 < row.x0 ? std::max(0, std::min(x0, row.x0 - length)) : row.x0;
    to = x1 > row.x1 ? std::min(drawn.Width(), std::max(x1, row.x1 + length)) : row.x1;
  }
  // The new columns on either side as the bitmap holds them (never painted yet), the run kept
  // between them.
  const size_t bytes = ValueBytes();
  const uint8_t* pixels = drawn.ScanLine(y);
  const uint8_t* marks = channel.ScanLine(y);
  const int keptFrom = kept ? row.x0 : to, keptTo = kept ? row.x1 : to;
  std::vector<uint8_t> values;
  std::vector<uint8_t> held;
  values.reserve(size_t(to - from) * bytes);
  held.reserve(size_t(to - from));
  auto fresh = [&](int a, int b) {
    if (a >= b) return;
    if (IsIndexed(format_))
      for (int x = a; x < b; ++x) values.push_back(uint8_t(GetPixelIndex(pixels, x, format_)));
    else
      values.insert(values.end(), pixels + size_t(a) * bytes, pixels + size_t(b) * bytes);
    held.insert(held.end(), marks + a, marks + b);
  };
  fresh(from, keptFrom);
  values.insert(values.end(), row.values.begin(), row.values.end());
  held.insert(held.end(), row.marks.begin(), row.marks.end());
  fresh(std::max(from, keptTo), to);
  row.x0 = from;
  row.x1 = to;
  row.values = std::move(values);
  row.marks = std::move(held);
}

uint32_t TPainter::Encode(TColor colour) const {
  if (IsIndexed(pf_))
    return uint32_t(std::max(0, record_ ? record_->IndexOf(bitmap_.Palette(), colour)
                                        : NearestColourIndex(bitmap_.Palette(), colour)));
  return uint32_t(GetBValue(colour)) | uint32_t(GetGValue(colour)) << 8 | uint32_t(GetRValue(colour)) << 16;
}

void TPainter::Store(uint8_t* row, int x, uint32_t value) {
  switch (pf_) {
    case pf24bit:
    case pf32bit: {
      // Blue, green, red; a fourth byte keeps what it holds.
      uint8_t* p = row + size_t(x) * (pf_ == pf24bit ? 3 : 4);
      p[0] = uint8_t(value);
      p[1] = uint8_t(value >> 8);
      p[2] = uint8_t(value >> 16);
      break;
    }
    default:
      SetPixelIndex(row, x, pf_, int(value));
  }
}

void TPainter::Span(int64_t y, int64_t x0, int64_t x1) {
  if (mode_ == Mode::None || y < clip_.Top || y >= clip_.Bottom) return;
  const int from = int(std::max<int64_t>(x0, clip_.Left));
  const int to = int(std::min<int64_t>(x1, clip_.Right));
  if (from >= to) return;
  uint8_t* row = Row(y);
  const int bitmapRow = int(y - top_);
  // Marked before they are painted: a log keeps what they held.
  switch (mode_) {
    case Mode::Solid:
      if (marks_) marks_->MarkRun(bitmap_, bitmapRow, from, to);
      if (pf_ == pf8bit) {
        std::memset(row + from, int(value_), size_t(to - from));
      } else if (pf_ == pf24bit) {
        FillPixels24(row + size_t(from) * 3, size_t(to - from), value_);
      } else {
        for (int x = from; x < to; ++x) Store(row, x, value_);
      }
      break;
    case Mode::Hatch: {
      // Only the hatch's lines are painted; between them the pixels stay what they were.
      const uint8_t bits = hatch_[y & 7];
      if (!bits) break;
      for (int x = from; x < to; ++x)
        if (bits & (0x80 >> (x & 7))) {
          if (marks_) marks_->MarkRun(bitmap_, bitmapRow, x, x + 1);
          Store(row, x, value_);
        }
      break;
    }
    case Mode::Tile: {
      const uint32_t* tileRow = tile_.data() + size_t(y % tileHeight_) * size_t(tileWidth_);
      int tx = from % tileWidth_;
      if (marks_) marks_->MarkRun(bitmap_, bitmapRow, from, to);
      for (int x = from; x < to; ++x) {
        Store(row, x, tileRow[tx]);
        if (++tx == tileWidth_) tx = 0;
      }
      break;
    }
    case Mode::None:
      break;
  }
}

void TPainter::Blend(int64_t x, int64_t y, uint8_t coverage) {
  if (coverage == 0 || x < clip_.Left || y < clip_.Top || x >= clip_.Right || y >= clip_.Bottom) return;
  if (coverage == 255 || IsIndexed(pf_)) {
    if (coverage >= 128) Span(y, x, x + 1);
    return;
  }
  if (marks_) marks_->Mark(bitmap_, int(x), int(y - top_), coverage);
  uint8_t* p = Row(y) + size_t(x) * (pf_ == pf24bit ? 3 : 4);
  const int target[3] = {GetBValue(colour_), GetGValue(colour_), GetRValue(colour_)};
  for (int c = 0; c < 3; ++c) {
    const int old = p[c];
    // old + (target - old) * coverage / 255, rounded half away from zero in integers.
    const int delta = (target[c] - old) * coverage;
    p[c] = uint8_t(old + (delta >= 0 ? (delta + 127) / 255 : -((-delta + 127) / 255)));
  }
}

}  // namespace vl
