#include "imageprocs/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "imageprocs/messages.h"
#include "imageprocs/rotate_rows.h"
#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"

namespace vl {

namespace {

// Bytes of one pixel of the byte-addressed formats; 0 for the 1- and 4-bit ones.
int PixelBytes(TPixelFormat pf) {
  switch (pf) {
    case pf8bit:
      return 1;
    case pf24bit:
      return 3;
    case pf32bit:
      return 4;
    default:
      return 0;
  }
}

// A new bitmap of the source's format and palette for routines that write every pixel. The 1-
// and 4-bit formats start zeroed, as their pixels are set a few bits at a time.
TBitmapBuilder Blank(const TBitmap& like, int width, int height) {
  CheckBitmapSize(width, height, like.PixelFormat());
  TBitmapBuilder b(width, height, like.PixelFormat());
  b.Palette() = like.Palette();
  if (PixelBytes(like.PixelFormat()) == 0) b.Clear();
  return b;
}

// ---- quarter turns ---------------------------------------------------------------------------

// Destination pixel (x, y) of a quarter turn takes source pixel (column, row) = map(x, y).
// Tiles keep the few source rows a run of destination pixels reads in the cache. Bytes is the
// size of a pixel, 0 for the 1- and 4-bit formats.
template <int Bytes, class Map>
void QuarterTurn(const TBitmap& src, TBitmapBuilder& dst, Map map) {
  constexpr int kTile = 64;
  const TPixelFormat pf = src.PixelFormat();
  const TBitmap& d = dst.Bitmap();
  const int w = d.Width(), h = d.Height();
  for (int y0 = 0; y0 < h; y0 += kTile)
    for (int x0 = 0; x0 < w; x0 += kTile) {
      const int y1 = std::min(h, y0 + kTile), x1 = std::min(w, x0 + kTile);
      for (int y = y0; y < y1; ++y) {
        uint8_t* out = dst.Row(y);
        for (int x = x0; x < x1; ++x) {
          const auto [sx, sy] = map(x, y);
          const uint8_t* in = src.Bits() + size_t(sy) * src.Stride();
          if constexpr (Bytes > 0)
            std::memcpy(out + size_t(x) * Bytes, in + size_t(sx) * Bytes, Bytes);
          else
            SetPixelIndex(out, x, pf, GetPixelIndex(in, sx, pf));
        }
      }
    }
}

template <class Map>
void QuarterTurnAnyFormat(const TBitmap& src, TBitmapBuilder& dst, Map map) {
  switch (PixelBytes(src.PixelFormat())) {
    case 1:
      return QuarterTurn<1>(src, dst, map);
    case 3:
      return QuarterTurn<3>(src, dst, map);
    case 4:
      return QuarterTurn<4>(src, dst, map);
    default:
      return QuarterTurn<0>(src, dst, map);
  }
}

void RotateQuarter(TBitmap& bitmap, bool counterClockwise) {
  const int sw = bitmap.Width(), sh = bitmap.Height();
  TBitmapBuilder turned = Blank(bitmap, sh, sw);
  if (counterClockwise)
    QuarterTurnAnyFormat(bitmap, turned, [sw](int x, int y) { return std::pair{sw - 1 - y, x}; });
  else
    QuarterTurnAnyFormat(bitmap, turned, [sh](int x, int y) { return std::pair{y, sh - 1 - x}; });
  bitmap = turned.Take();
}

// ---- any angle ---------------------------------------------------------------------------------

// Calls visit(y, x0, x1) for every destination row segment, tile by tile: the source pixels a
// tile maps to lie close together, so they stay in the cache while the tile is filled, whatever
// the angle.
template <class Visit>
void ForEachTile(int width, int height, Visit visit) {
  constexpr int kTileRows = 32, kTileColumns = 128;
  for (int y0 = 0; y0 < height; y0 += kTileRows)
    for (int x0 = 0; x0 < width; x0 += kTileColumns)
      for (int y = y0; y < std::min(height, y0 + kTileRows); ++y) visit(y, x0, std::min(width, x0 + kTileColumns));
}

// Nearest pixel of the 1- and 4-bit formats, index by index.
template <typename T>
void RotateIndexes(const TBitmap& src, TBitmapBuilder& dst, const TRotationFrame<T>& f, int backIndex) {
  const TPixelFormat pf = src.PixelFormat();
  const int sw = src.Width(), sh = src.Height();
  const TBitmap& d = dst.Bitmap();
  ForEachTile(d.Width(), d.Height(), [&](int y, int x0, int x1) {
    const T dy = T(y) - f.cyD;
    const T sdy = f.sine * dy, cdy = f.cosine * dy;
    uint8_t* out = dst.Row(y);
    for (int x = x0; x < x1; ++x) {
      const T dx = T(x) - f.cxD;
      const int sx = int(std::nearbyint(f.cosine * dx - sdy + f.cxS));
      const int sy = int(std::nearbyint(f.sine * dx + cdy + f.cyS));
      const bool inside = sx >= 0 && sx < sw && sy >= 0 && sy < sh;
      SetPixelIndex(out, x, pf, inside ? GetPixelIndex(src.Bits() + size_t(sy) * src.Stride(), sx, pf) : backIndex);
    }
  });
}

}  // namespace

template <typename T>
void TurnPixels(const TBitmap& source, TBitmapBuilder& dest, const TRotationFrame<T>& frame, const uint8_t back[4],
                int backIndex, bool bilinear) {
  const int bytes = PixelBytes(source.PixelFormat());
  if (bytes == 0) {
    RotateIndexes(source, dest, frame, backIndex);
    return;
  }
  const TRotationSource s{source.Bits(), source.Stride(), source.Width(), source.Height(), bytes};
  const uint8_t index[1] = {uint8_t(backIndex)};
  const uint8_t* background = bytes == 1 ? index : back;
  const bool blend = bilinear && bytes > 1 && !source.Empty();
  const TBitmap& d = dest.Bitmap();
  ForEachTile(d.Width(), d.Height(), [&](int y, int x0, int x1) {
    RotateRow(s, frame, y, x0, x1, blend, background, dest.Row(y));
  });
}

template void TurnPixels<float>(const TBitmap&, TBitmapBuilder&, const TRotationFrame<float>&, const uint8_t[4], int,
                                bool);
template void TurnPixels<double>(const TBitmap&, TBitmapBuilder&, const TRotationFrame<double>&, const uint8_t[4], int,
                                 bool);

void RotateBitmapAnyAngle(float angle, const TBitmap& source, TBitmap& dest, TColor backColour, bool resample) {
  enforce<EInvalidGraphic>(std::isfinite(angle), msg::kInvalidRotationAngle);
  const float theta = float(double(angle) * std::numbers::pi / 180.0);
  TRotationFrame<float> f;
  f.sine = float(std::sin(double(theta)));
  f.cosine = float(std::cos(double(theta)));
  const float ws = float(source.Width()), hs = float(source.Height());
  const int64_t width = Round(std::fabs(ws * f.cosine) + std::fabs(hs * f.sine));
  const int64_t height = Round(std::fabs(ws * f.sine) + std::fabs(hs * f.cosine));
  TBitmapBuilder rotated = Blank(source, int(width), int(height));
  f.cxD = float(width - 1) / 2.0f;
  f.cyD = float(height - 1) / 2.0f;
  f.cxS = (ws - 1.0f) / 2.0f;
  f.cyS = (hs - 1.0f) / 2.0f;

  // The background as the bytes of a pixel: the colour, or on an indexed image the first palette
  // entry of that colour (index 0 when there is none).
  const uint8_t back[4] = {GetBValue(backColour), GetGValue(backColour), GetRValue(backColour), 0};
  int backIndex = 0;
  if (IsIndexed(source.PixelFormat())) {
    const auto& palette = source.Palette();
    const auto it = std::find(palette.begin(), palette.end(), ColorToQuad(backColour));
    if (it != palette.end()) backIndex = int(it - palette.begin());
  }
  TurnPixels(source, rotated, f, back, backIndex, resample);
  dest = rotated.Take();
}

void RotateBitmap(TBitmap& bitmap, float angle, bool resample, TColor backColour) {
  if (angle == 180.0f) {
    FlipBitmapX(bitmap);
    FlipBitmapY(bitmap);
  } else if (angle == 90.0f || angle == 270.0f) {
    RotateQuarter(bitmap, angle == 90.0f);
  } else {
    RotateBitmapAnyAngle(angle, bitmap, bitmap, backColour, resample);
  }
}

void FlipBitmapX(TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  const size_t bytes = bitmap.RowPixelBytes();
  std::vector<uint8_t> temp(bytes);
  for (int top = 0, bottom = bitmap.Height() - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = bitmap.ScanLine(top);
    uint8_t* b = bitmap.ScanLine(bottom);
    std::memcpy(temp.data(), a, bytes);
    std::memcpy(a, b, bytes);
    std::memcpy(b, temp.data(), bytes);
  }
}

void FlipBitmapY(TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  const TPixelFormat pf = bitmap.PixelFormat();
  const int w = bitmap.Width();
  const int bytes = PixelBytes(pf);
  // A copy of the row keeps the spare bits of a last 1- or 4-bit byte as they were.
  std::vector<uint8_t> copy(bitmap.RowPixelBytes());
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    if (bytes == 1) {
      std::reverse(row, row + w);
    } else if (bytes) {
      for (int l = 0, r = w - 1; l < r; ++l, --r) std::swap_ranges(row + l * bytes, row + (l + 1) * bytes, row + r * bytes);
    } else {
      std::memcpy(copy.data(), row, copy.size());
      for (int x = 0; x < w; ++x) SetPixelIndex(row, x, pf, GetPixelIndex(copy.data(), w - 1 - x, pf));
    }
  }
}

}  // namespace vl
