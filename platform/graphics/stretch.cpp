#include "platform/graphics/stretch.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace vl {

namespace {

// Turns source pixels into what the destination stores: palette indices of an indexed
// destination (nearest colour) or blue, green, red, fourth-byte of a true-colour one.
class PixelWriter {
 public:
  PixelWriter(TBitmap& dest, const TBitmap& source) : pf_(dest.PixelFormat()), destPalette_(dest.Palette()) {
    if (IsIndexed(source.PixelFormat())) {
      // One answer per source palette entry.
      // An entry the destination holds at the same index keeps its index: a palette may hold a
      // colour twice (a GIF's transparent index repeating a colour that pixels show), and a copy
      // between bitmaps of one palette must not move pixels from one of the two to the other.
      const auto& from = source.Palette();
      const auto& to = dest.Palette();
      for (size_t i = 0; i < from.size(); ++i) {
        if (IsIndexed(pf_)) {
          const bool same = i < to.size() && to[i].Red == from[i].Red && to[i].Green == from[i].Green &&
                            to[i].Blue == from[i].Blue;
          indexMap_[i] = same ? uint8_t(i) : uint8_t(NearestColourIndex(to, from[i].Red, from[i].Green, from[i].Blue));
        }
        colourMap_[i] = from[i];
      }
    }
  }

  // Pixel x of a destination row from a source palette index.
  void PutIndex(uint8_t* row, int x, int sourceIndex) {
    if (IsIndexed(pf_)) {
      SetPixelIndex(row, x, pf_, indexMap_[sourceIndex]);
    } else {
      const TRGBQuad& q = colourMap_[sourceIndex];
      PutTrue(row, x, q.Blue, q.Green, q.Red, 0);
    }
  }
  // Pixel x of a destination row from a colour.
  void PutColour(uint8_t* row, int x, uint8_t blue, uint8_t green, uint8_t red, uint8_t fourth) {
    if (IsIndexed(pf_)) {
      if (!matcher_) matcher_.emplace(destPalette_);  // only copies of colours need one
      SetPixelIndex(row, x, pf_, matcher_->Nearest(red, green, blue));
    } else {
      PutTrue(row, x, blue, green, red, fourth);
    }
  }

 private:
  void PutTrue(uint8_t* row, int x, uint8_t blue, uint8_t green, uint8_t red, uint8_t fourth) {
    if (pf_ == pf24bit) {
      uint8_t* p = row + size_t(x) * 3;
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    } else {
      uint8_t* p = row + size_t(x) * 4;
      p[0] = blue;
      p[1] = green;
      p[2] = red;
      p[3] = fourth;
    }
  }

  TPixelFormat pf_;
  const std::vector<TRGBQuad>& destPalette_;
  uint8_t indexMap_[256] = {};
  TRGBQuad colourMap_[256] = {};
  std::optional<TColourMatcher> matcher_;
};

// Reads source row pixels as blue, green, red, fourth byte (0 for the formats without one).
void ReadColours(const TBitmap& source, int y, uint8_t* out) {
  const uint8_t* row = source.ScanLine(y);
  const int w = source.Width();
  switch (source.PixelFormat()) {
    case pf24bit:
      for (int x = 0; x < w; ++x, row += 3, out += 4) {
        out[0] = row[0];
        out[1] = row[1];
        out[2] = row[2];
        out[3] = 0;
      }
      break;
    case pf32bit:
      std::memcpy(out, row, size_t(w) * 4);
      break;
    default: {
      const auto& pal = source.Palette();
      const TPixelFormat pf = source.PixelFormat();
      for (int x = 0; x < w; ++x, out += 4) {
        const TRGBQuad& q = pal[GetPixelIndex(row, x, pf)];
        out[0] = q.Blue;
        out[1] = q.Green;
        out[2] = q.Red;
        out[3] = 0;
      }
    }
  }
}

// One axis of a copy: the destination range [destLo, destHi), of which [from, to) lies inside the
// destination, and the source range [srcLo, srcHi) over a source srcLimit pixels long.
struct AxisSpan {
  int destLo, destHi, srcLo, srcHi, srcLimit, from, to;
  int64_t DestSize() const { return int64_t(destHi) - destLo; }
  int64_t SourceSize() const { return int64_t(srcHi) - srcLo; }
};

AxisSpan Horizontal(const TBitmap& dest, const TRect& d, const TBitmap& source, const TRect& s) {
  return {d.Left, d.Right, s.Left, s.Right, source.Width(), std::max(d.Left, 0), std::min(d.Right, dest.Width())};
}

AxisSpan Vertical(const TBitmap& dest, const TRect& d, const TBitmap& source, const TRect& s) {
  return {d.Top, d.Bottom, s.Top, s.Bottom, source.Height(), std::max(d.Top, 0), std::min(d.Bottom, dest.Height())};
}

// The visible destination pixels of a copy, with the source column and row each one samples:
// the block [first, end) of source pixels it covers, first = left + rel * size div destSize.
struct Axis {
  int destStart = 0;
  std::vector<int> first;
  std::vector<int> end;
};

Axis MapAxis(const AxisSpan& span) {
  Axis a;
  a.destStart = span.from;
  const int64_t dn = span.DestSize();
  const int64_t sn = span.SourceSize();
  for (int d = span.from; d < span.to; ++d) {
    const int64_t rel = int64_t(d) - span.destLo;
    const int64_t s0 = span.srcLo + rel * sn / dn;
    const int64_t s1 = std::max(span.srcLo + (rel + 1) * sn / dn, s0 + 1);
    // Sampling outside the source reads its nearest edge pixel.
    const int first = int(std::clamp<int64_t>(s0, 0, span.srcLimit - 1));
    a.first.push_back(first);
    a.end.push_back(int(std::clamp<int64_t>(s1, first + 1, span.srcLimit)));
  }
  return a;
}

bool SamePalette(const TBitmap& a, const TBitmap& b) { return a.Palette() == b.Palette(); }

// Rectangles the copies work on: not empty, corners within +-2^29 and sides of at most 2^24, so
// every product of positions and sizes, and every weighted sum of the halftone stretch, fits in
// 64 bits (and its per-row sums in 32).
constexpr int64_t kMaxCorner = int64_t(1) << 29;
constexpr int64_t kMaxSideOfCopy = int64_t(1) << 24;

bool Workable(const TRect& r) {
  auto inRange = [](int v) { return v >= -kMaxCorner && v <= kMaxCorner; };
  return !r.IsEmpty() && inRange(r.Left) && inRange(r.Top) && inRange(r.Right) && inRange(r.Bottom) &&
         r.Width() <= kMaxSideOfCopy && r.Height() <= kMaxSideOfCopy;
}

using CopyRoutine = void (*)(TBitmap&, const TRect&, const TBitmap&, const TRect&);

// Runs a copy routine when there is something to copy; a bitmap copied onto itself is read from a
// copy, so no pixel is read after it was written.
void RunCopy(CopyRoutine routine, TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect) {
  if (!Workable(destRect) || !Workable(sourceRect) || dest.Empty() || source.Empty()) return;
  if (&dest == &source) {
    const TBitmap copy(source);
    routine(dest, destRect, copy, sourceRect);
    return;
  }
  routine(dest, destRect, source, sourceRect);
}

void DropOrRepeat(TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect) {
  const Axis xs = MapAxis(Horizontal(dest, destRect, source, sourceRect));
  const Axis ys = MapAxis(Vertical(dest, destRect, source, sourceRect));
  if (xs.first.empty() || ys.first.empty()) return;
  const int columns = int(xs.first.size());
  const TPixelFormat spf = source.PixelFormat();
  const TPixelFormat dpf = dest.PixelFormat();

  // Rows of the same format and palette, unscaled and byte-aligned, are copied as they stand.
  const bool unscaled = destRect.Width() == sourceRect.Width() && destRect.Height() == sourceRect.Height();
  if (unscaled && spf == dpf && spf >= pf8bit && (spf != pf8bit || SamePalette(dest, source)) &&
      xs.first.back() - xs.first.front() == columns - 1) {
    const size_t bpp = size_t(BitsPerPixel(spf) / 8);
    for (size_t i = 0; i < ys.first.size(); ++i)
      std::memmove(dest.ScanLine(ys.destStart + int(i)) + size_t(xs.destStart) * bpp,
                   source.ScanLine(ys.first[i]) + size_t(xs.first.front()) * bpp, size_t(columns) * bpp);
    return;
  }

  PixelWriter writer(dest, source);
  if (IsIndexed(spf)) {
    // A shrunk 1-bit source keeps its darker entry wherever a block holds it.
    const bool combine = spf == pf1bit && (sourceRect.Width() > destRect.Width() || sourceRect.Height() > destRect.Height());
    const auto& pal = source.Palette();
    const int dark = combine && pal[1].Red + pal[1].Green + pal[1].Blue < pal[0].Red + pal[0].Green + pal[0].Blue ? 1 : 0;
    std::vector<uint8_t> indices(columns);
    for (size_t i = 0; i < ys.first.size(); ++i) {
      if (combine) {
        std::fill(indices.begin(), indices.end(), uint8_t(1 - dark));
        for (int sy = ys.first[i]; sy < ys.end[i]; ++sy) {
          const uint8_t* srow = source.ScanLine(sy);
          for (int c = 0; c < columns; ++c)
            for (int sx = xs.first[c]; sx < xs.end[c] && indices[c] != dark; ++sx)
              if (GetPixelIndex(srow, sx, pf1bit) == dark) indices[c] = uint8_t(dark);
        }
      } else {
        const uint8_t* srow = source.ScanLine(ys.first[i]);
        for (int c = 0; c < columns; ++c) indices[c] = uint8_t(GetPixelIndex(srow, xs.first[c], spf));
      }
      uint8_t* drow = dest.ScanLine(ys.destStart + int(i));
      for (int c = 0; c < columns; ++c) writer.PutIndex(drow, xs.destStart + c, indices[c]);
    }
    return;
  }
  const size_t step = spf == pf24bit ? 3 : 4;
  for (size_t i = 0; i < ys.first.size(); ++i) {
    const uint8_t* srow = source.ScanLine(ys.first[i]);
    uint8_t* drow = dest.ScanLine(ys.destStart + int(i));
    for (int c = 0; c < columns; ++c) {
      const uint8_t* p = srow + size_t(xs.first[c]) * step;
      writer.PutColour(drow, xs.destStart + c, p[0], p[1], p[2], step == 4 ? p[3] : 0);
    }
  }
}

// Area weights along one axis, in units of 1/n source pixel where n is the destination size:
// destination pixel d covers [srcLo * n + rel * sn, ... + sn) (rel = d - destLo, sn the source
// size) and source pixel p spans [p * n, (p + 1) * n). The weights of one destination pixel add up
// to sn; a part that lies outside the source counts for the nearest edge pixel.
struct AreaAxis {
  int destStart = 0;
  std::vector<int> start;  // per destination pixel: offset of its entries in pixel/weight
  std::vector<int> pixel;  // source pixel, inside the source
  std::vector<uint32_t> weight;
};

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

AreaAxis MapArea(const AxisSpan& span) {
  AreaAxis a;
  a.destStart = span.from;
  const int64_t n = span.DestSize();
  const int64_t sn = span.SourceSize();
  const int srcLimit = span.srcLimit;
  const int64_t end = int64_t(srcLimit) * n;
  auto add = [&a](int pixel, int64_t w) {
    if (w <= 0) return;
    a.pixel.push_back(pixel);
    a.weight.push_back(uint32_t(w));
  };
  for (int d = span.from; d < span.to; ++d) {
    a.start.push_back(int(a.pixel.size()));
    const int64_t lo = int64_t(span.srcLo) * n + (int64_t(d) - span.destLo) * sn;
    const int64_t hi = lo + sn;
    add(0, std::min<int64_t>(hi, 0) - lo);
    const int64_t first = std::max<int64_t>(FloorDiv(lo, n), 0);
    const int64_t last = std::min<int64_t>(FloorDiv(hi - 1, n) + 1, srcLimit);
    for (int64_t p = first; p < last; ++p) add(int(p), std::min(hi, (p + 1) * n) - std::max(lo, p * n));
    add(srcLimit - 1, hi - std::max(lo, end));
  }
  a.start.push_back(int(a.pixel.size()));
  return a;
}

void AreaAverage(TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect) {
  const AreaAxis xs = MapArea(Horizontal(dest, destRect, source, sourceRect));
  const AreaAxis ys = MapArea(Vertical(dest, destRect, source, sourceRect));
  const int columns = int(xs.start.size()) - 1;
  const int rows = int(ys.start.size()) - 1;
  if (columns <= 0 || rows <= 0) return;
  const uint64_t total = uint64_t(sourceRect.Width()) * uint64_t(sourceRect.Height());  // < 2^48

  std::vector<uint8_t> colours(size_t(source.Width()) * 4);
  std::vector<uint32_t> across(size_t(columns) * 4);  // one source row averaged across, unscaled
  std::vector<uint64_t> sums(size_t(columns) * 4);
  PixelWriter writer(dest, source);
  int cachedRow = -1;
  for (int r = 0; r < rows; ++r) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int k = ys.start[r]; k < ys.start[r + 1]; ++k) {
      const int sy = ys.pixel[k];
      if (sy != cachedRow) {
        ReadColours(source, sy, colours.data());
        for (int c = 0; c < columns; ++c) {
          uint32_t acc[4] = {0, 0, 0, 0};
          for (int j = xs.start[c]; j < xs.start[c + 1]; ++j) {
            const uint8_t* p = colours.data() + size_t(xs.pixel[j]) * 4;
            const uint32_t w = xs.weight[j];
            acc[0] += w * p[0];
            acc[1] += w * p[1];
            acc[2] += w * p[2];
            acc[3] += w * p[3];
          }
          std::copy(acc, acc + 4, across.begin() + size_t(c) * 4);
        }
        cachedRow = sy;
      }
      const uint64_t wy = ys.weight[k];
      for (size_t i = 0; i < sums.size(); ++i) sums[i] += wy * across[i];
    }
    uint8_t* drow = dest.ScanLine(ys.destStart + r);
    for (int c = 0; c < columns; ++c) {
      const uint64_t* s = sums.data() + size_t(c) * 4;
      auto avg = [&](uint64_t v) { return uint8_t((v + total / 2) / total); };
      writer.PutColour(drow, xs.destStart + c, avg(s[0]), avg(s[1]), avg(s[2]), avg(s[3]));
    }
  }
}

}  // namespace

void StretchCopy(TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect) {
  RunCopy(DropOrRepeat, dest, destRect, source, sourceRect);
}

void HalftoneStretch(TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect) {
  RunCopy(AreaAverage, dest, destRect, source, sourceRect);
}

void CopyPixels(TBitmap& dest, const TRect& destRect, const TBitmap& source, const TRect& sourceRect,
                TStretchMode mode) {
  const bool scaled = destRect.Width() != sourceRect.Width() || destRect.Height() != sourceRect.Height();
  if (mode == smHalftone && scaled)
    HalftoneStretch(dest, destRect, source, sourceRect);
  else
    StretchCopy(dest, destRect, source, sourceRect);
}

void BlockCopy(TBitmap& dest, int x, int y, const TBitmap& source) {
  StretchCopy(dest, Rect(x, y, x + source.Width(), y + source.Height()), source,
              Rect(0, 0, source.Width(), source.Height()));
}

}  // namespace vl
