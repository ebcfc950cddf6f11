/*
 * TPainter writes colour into a bitmap's pixels in one of three modes (solid, hatch, or tiled
 * pattern), limited to the surface rows its band covers and to a clip inside that band. The
 * constructor chooses the mode, encodes the colour as a palette index or packed blue-green-red,
 * places the band, and, when a record watches the bitmap, prepares a marker. Span, Put and Blend
 * report each run to that marker before writing, so a log can keep the old pixels and a channel
 * can mark the painted ones. Tile values are worked out lazily by a TPatternColours that the brush
 * holds, so later painters with the same brush can reuse it.
 */
#include "platform/graphics/paint.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/graphics/palette.h"

namespace vl {

namespace {

// One byte per hatch row, leftmost pixel in the top bit, in the order HatchPattern's switch
// indexes them.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // falling diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // rising diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// The mark a paint gives each mark a pixel may hold, where the log has a hole colour (see
// TPaintLog::PaintedMark): by a paint in another colour, and by one in the hole colour.
struct TPaintedMarks {
  std::array<uint8_t, 256> other{}, inHole{};
  // Built at compile time, so Run and Paint can look up a pixel's new mark by its old one instead
  // of calling PaintedMark for each pixel.
  constexpr TPaintedMarks() {
    for (int mark = 0; mark < 256; ++mark) {
      other[size_t(mark)] = TPaintLog::PaintedMark(uint8_t(mark), false);
      inHole[size_t(mark)] = TPaintLog::PaintedMark(uint8_t(mark), true);
    }
  }
};
constexpr TPaintedMarks kPaintedMarks;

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

// Encode reads pf_, bitmap_ and record_, which are declared before value_ and so are already
// initialised here.
TPainter::TPainter(TBitmap& bitmap, TColor colour, const TRowBand& band, const TPaintRecord* record)
    : bitmap_(bitmap), record_(record), marks_(record && record->Watches(bitmap) ? record : nullptr),
      pf_(bitmap.PixelFormat()), width_(bitmap.Width()), height_(bitmap.Height()), mode_(Mode::Solid),
      value_(Encode(colour)), colour_(colour), inHole_(record && record->InHole(colour)) {
  PlaceBand(band);
  if (marks_) marker_ = marks_->MarkerFor(bitmap, inHole_);
}

// mode_ keeps its default None unless a pattern, bsSolid or a hatch style sets it, so a clear or
// unknown style paints nothing.
TPainter::TPainter(TBitmap& bitmap, const TBrush& brush, const TRowBand& band, const TPaintRecord* record)
    : bitmap_(bitmap), record_(record), marks_(record && record->Watches(bitmap) ? record : nullptr),
      pf_(bitmap.PixelFormat()), width_(bitmap.Width()), height_(bitmap.Height()), value_(Encode(brush.Color)),
      colour_(brush.Color), inHole_(record && record->InHole(brush.Color)) {
  PlaceBand(band);
  // A pattern marks its pixels as laid in other colours than the hole's, and then those of the
  // hole colour again (see Span).
  if (marks_) marker_ = marks_->MarkerFor(bitmap, inHole_ && !brush.Pattern);
  if (brush.Pattern) {
    // An empty pattern returns with mode None, painting nothing.
    if (brush.Pattern->Empty()) return;
    // Its pixels are worked out as spans reach them, and kept with the brush.
    const TReservedEntry reserved = IsIndexed(pf_) && record_ ? record_->Reserved : TReservedEntry{};
    // The cached colours are reused only for the same pattern object on a matching format, palette
    // and reserved entry; otherwise the brush gets a fresh cache and the old values are dropped.
    if (!brush.Colours || !brush.Colours->Serves(*brush.Pattern, bitmap, reserved))
      brush.Colours = std::make_shared<TPatternColours>(brush.Pattern, bitmap, reserved);
    pattern_ = brush.Colours;
    tileWidth_ = brush.Pattern->Width();
    tileHeight_ = brush.Pattern->Height();
    mode_ = Mode::Tile;
    return;
  }
  if (brush.Style == bsSolid) {
    mode_ = Mode::Solid;
  } else if ((hatch_ = HatchPattern(brush.Style)) != nullptr) {
    mode_ = Mode::Hatch;
  }
}

// A negative band height keeps top_ at 0 and height_ at the bitmap's height. Example: top 100,
// bitmap of 50 rows, surface 120 gives end 120 and band rows [100, 120); with top 130, the max
// with top_ yields an empty band.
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

// The clip replaces any earlier clip rather than narrowing it; it can never extend past the band.
void TPainter::SetClip(const TRect& clip) { clip_ = IntersectRect(clip, band_); }

// With count 20, one 48-byte copy writes 16 pixels, then the final memcpy writes the remaining 12
// bytes; a count of 0 copies nothing.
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

void TPaintRecord::TMarker::Paint(uint8_t* row, size_t count) const {
  // The mark of a transparent pixel is painted[0], of any other painted[255].
  if (count >= 16) {
    // Runs of 16 or more go through PaintMarks, which needs only the two marks a paint can give;
    // shorter runs use the table.
    PaintMarks(row, count, TPaintLog::kPaintedInHoleOverClear, TPaintLog::kPaintedOtherOverClear, painted[0],
               painted[255]);
    return;
  }
  for (size_t x = 0; x < count; ++x) row[x] = painted[row[x]];
}

// The log is always passed on; the channel pointer is set only when the channel matches the
// bitmap, and a null painted table makes Run fill with 255.
TPaintRecord::TMarker TPaintRecord::MarkerFor(const TBitmap& drawn, bool inHole) const {
  TMarker marker;
  marker.log = Log;
  if (MarksFor(drawn)) {
    marker.marks = Channel->Bits();
    marker.stride = Channel->Stride();
    if (Holes()) marker.painted = (inHole ? kPaintedMarks.inHole : kPaintedMarks.other).data();
  }
  return marker;
}

void TPaintRecord::Mark(const TBitmap& drawn, int x, int y, uint8_t coverage, bool inHole) const {
  // Pixels outside the bitmap are skipped before the log keeps them, so the log and the channel
  // stay in step.
  if (x < 0 || y < 0 || x >= drawn.Width() || y >= drawn.Height()) return;
  if (Log) Log->Keep(drawn, y, x, x + 1);
  if (uint8_t* marks = MarksRow(drawn, y)) Cover(marks[x], coverage, inHole);
}

void TPaintRecord::Keep(const TBitmap& drawn, int y, int x0, int x1) const {
  if (Log) Log->Keep(drawn, y, x0, x1);
}

int TPaintRecord::IndexOf(std::span<const TRGBQuad> palette, TColor colour) const {
  return NearestColourIndexReserving(palette, colour, Reserved);
}

// A missing palette match (a negative index) is clamped to entry 0. Otherwise pure red, for
// example, packs as 0xFF0000 with blue in the low byte.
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
  // Coordinates stay 64-bit until they are clamped to the clip, so only in-range values are
  // narrowed to int.
  if (mode_ == Mode::None || y < clip_.Top || y >= clip_.Bottom) return;
  const int from = int(std::max<int64_t>(x0, clip_.Left));
  const int to = int(std::min<int64_t>(x1, clip_.Right));
  if (from >= to) return;
  uint8_t* row = Row(y);
  const int bitmapRow = int(y - top_);
  // Marked before they are painted: a log keeps what they held.
  switch (mode_) {
    case Mode::Solid:
      if (marks_) marker_.Run(bitmap_, bitmapRow, from, to);
      // An 8-bit value is a palette index below 256, so memset's byte is the whole pixel.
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
          // Each line pixel is marked on its own, so pixels the hatch skips keep their marks.
          if (marks_) marker_.Run(bitmap_, bitmapRow, x, x + 1);
          Store(row, x, value_);
        }
      break;
    }
    case Mode::Tile: {
      // The clip lies within [0, width) × [0, height), so y and from are nonnegative and the
      // modulo results are valid tile coordinates.
      uint32_t* tileRow = TileRow(int(y % tileHeight_));
      int tx = from % tileWidth_;
      if (marks_) {
        // The marker for a pattern was built with inHole false, so the whole span is first marked
        // as a paint in another colour.
        marker_.Run(bitmap_, bitmapRow, from, to);
        // A pixel of the pattern in the hole colour is a paint in that colour.
        if (uint8_t* marks = marks_->Holes() ? marks_->MarksRow(bitmap_, bitmapRow) : nullptr)
          for (int x = from, px = tx; x < to; ++x) {
            if (marks_->InHole(pattern_->Colour(px, int(y % tileHeight_)))) marks[x] = marks_->Painted(marks[x], true);
            if (++px == tileWidth_) px = 0;
          }
      }
      for (int x = from; x < to; ++x) {
        uint32_t value = tileRow[tx];
        // kUntaken cannot collide with a real value: a blue-green-red value has a zero top byte,
        // and an index is below 256.
        if (value == TPatternColours::kUntaken) value = pattern_->Value(tx, int(y % tileHeight_));
        Store(row, x, value);
        if (++tx == tileWidth_) tx = 0;
      }
      break;
    }
    case Mode::None:
      break;
  }
}

// The cached pointer stays valid while other rows are added, because unordered_map never moves its
// elements; writes by Value land in this same row.
uint32_t* TPainter::TileRow(int ty) {
  if (ty != lastTileRow_) {
    lastTileRow_ = ty;
    lastTile_ = pattern_->Row(ty);
  }
  return lastTile_;
}

TPatternColours::TPatternColours(std::shared_ptr<const TBitmap> pattern, const TBitmap& drawn,
                                 TReservedEntry reserved)
    : pattern_(std::move(pattern)), indexed_(IsIndexed(drawn.PixelFormat())),
      palette_(indexed_ ? drawn.Palette() : std::vector<TRGBQuad>()),
      reserved_(indexed_ ? reserved : TReservedEntry{}) {}

bool TPatternColours::Serves(const TBitmap& pattern, const TBitmap& drawn, TReservedEntry reserved) const {
  // The pattern is matched by object identity; for targets that are not indexed, the palette is
  // not consulted.
  if (&pattern != pattern_.get() || IsIndexed(drawn.PixelFormat()) != indexed_) return false;
  return !indexed_ || (reserved == reserved_ && drawn.Palette() == palette_);
}

uint32_t* TPatternColours::Row(int ty) {
  std::vector<uint32_t>& values = rows_[ty];
  // A row is allocated in full on first use, every value set to kUntaken.
  if (values.empty()) values.assign(size_t(pattern_->Width()), kUntaken);
  return values.data();
}

uint32_t TPatternColours::Value(int tx, int ty) {
  const TColor c = pattern_->PixelColor(tx, ty);
  uint32_t value = uint32_t(GetBValue(c)) | uint32_t(GetGValue(c)) << 8 | uint32_t(GetRValue(c)) << 16;
  if (indexed_) {
    // Building the matcher's blocks of colours costs more than a few thousand colours looked up
    // one by one, each once.
    constexpr size_t kLookedOneByOne = 4096;
    // Indexed lookups are cached by blue-green-red key up to kLookedOneByOne entries; after that,
    // new colours go to a matcher built once and are not added to looked_.
    if (const auto known = looked_.find(value); known != looked_.end()) {
      value = known->second;
    } else if (looked_.size() < kLookedOneByOne) {
      const uint8_t index = uint8_t(std::max(0, NearestColourIndexReserving(palette_, c, reserved_)));
      looked_.emplace(value, index);
      value = index;
    } else {
      if (!matcher_) matcher_.emplace(palette_, reserved_);
      value = matcher_->Nearest(c);
    }
  }
  // The result is stored so later spans read it straight from the row.
  rows_[ty][size_t(tx)] = value;
  return value;
}

void TPainter::Blend(int64_t x, int64_t y, uint8_t coverage) {
  if (coverage == 0 || x < clip_.Left || y < clip_.Top || x >= clip_.Right || y >= clip_.Bottom) return;
  // Indexed pixels cannot be mixed, so they follow the half-coverage rule through Span, which also
  // marks them.
  if (coverage == 255 || IsIndexed(pf_)) {
    if (coverage >= 128) Span(y, x, x + 1);
    return;
  }
  if (marks_) marks_->Mark(bitmap_, int(x), int(y - top_), coverage, inHole_);
  uint8_t* p = Row(y) + size_t(x) * (pf_ == pf24bit ? 3 : 4);
  const int target[3] = {GetBValue(colour_), GetGValue(colour_), GetRValue(colour_)};
  for (int c = 0; c < 3; ++c) {
    const int old = p[c];
    // old + (target - old) * coverage / 255, rounded half away from zero in integers.
    const int delta = (target[c] - old) * coverage;
    // Example: old 0, target 255, coverage 128 gives delta 32640 and (32640 + 127) / 255 = 128.
    // Old 200, target 0, coverage 64 gives delta −12800, rounded to −50, so the result is 150.
    p[c] = uint8_t(old + (delta >= 0 ? (delta + 127) / 255 : -((-delta + 127) / 255)));
  }
}

}  // namespace vl
