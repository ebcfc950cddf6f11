#include "imageprocs/rotate.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "imageprocs/messages.h"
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

// Nearest integer with halves to even (the processor's default rounding mode).
inline int RoundHalfEven(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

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

struct Frame {
  float sine, cosine;
  float cxD, cyD, cxS, cyS;
};

// The source pixel a row of destination pixels maps to, in single precision:
//   sx = C (x - cxD) - S (y - cyD) + cxS,   sy = S (x - cxD) + C (y - cyD) + cyS.
struct RowMapper {
  const Frame& f;
  float sdy, cdy;
  RowMapper(const Frame& frame, int y) : f(frame) {
    const float dy = float(y) - f.cyD;
    sdy = f.sine * dy;
    cdy = f.cosine * dy;
  }
  float Sx(int x) const { return f.cosine * (float(x) - f.cxD) - sdy + f.cxS; }
  float Sy(int x) const { return f.sine * (float(x) - f.cxD) + cdy + f.cyS; }
};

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

// Nearest pixel; the background is the index (1 and 4 bits) or the bytes (others) given.
template <int Bytes>
void RotateNearest(const TBitmap& src, TBitmapBuilder& dst, const Frame& f, const uint8_t* back, int backIndex) {
  const TPixelFormat pf = src.PixelFormat();
  const int sw = src.Width(), sh = src.Height();
  const TBitmap& d = dst.Bitmap();
  ForEachTile(d.Width(), d.Height(), [&](int y, int x0, int x1) {
    const RowMapper m(f, y);
    uint8_t* out = dst.Row(y);
    for (int x = x0; x < x1; ++x) {
      const int sx = RoundHalfEven(m.Sx(x)), sy = RoundHalfEven(m.Sy(x));
      const bool inside = sx >= 0 && sx < sw && sy >= 0 && sy < sh;
      const uint8_t* in = inside ? src.Bits() + size_t(sy) * src.Stride() : nullptr;
      if constexpr (Bytes > 0)
        std::memcpy(out + size_t(x) * Bytes, inside ? in + size_t(sx) * Bytes : back, Bytes);
      else
        SetPixelIndex(out, x, pf, inside ? GetPixelIndex(in, sx, pf) : backIndex);
    }
  });
}

template <int Bytes>
inline __m128 LoadPixel(const uint8_t* p) {
  uint32_t v;
  if constexpr (Bytes == 4)
    std::memcpy(&v, p, 4);
  else
    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  const __m128i z = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), z), z));
}

// Bilinear: the four pixels around the sampling point, each weighted by the product of its
// column and row weights; pixels outside the source count as the background. The sums are
// taken in this order: (ix, iy), (ix + 1, iy), (ix, iy + 1), (ix + 1, iy + 1).
template <int Bytes>
void RotateBilinear(const TBitmap& src, TBitmapBuilder& dst, const Frame& f, const uint8_t* back) {
  const int sw = src.Width(), sh = src.Height();
  const TBitmap& d = dst.Bitmap();
  const __m128 backF = LoadPixel<4>(back);
  const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
  ForEachTile(d.Width(), d.Height(), [&](int y, int x0, int x1) {
    const RowMapper m(f, y);
    uint8_t* out = dst.Row(y);
    for (int x = x0; x < x1; ++x) {
      const float sx = m.Sx(x), sy = m.Sy(x);
      // Below 0 the point lies between column -1 (the background) and column 0, as it lies
      // between the last column and the background on the right.
      int ix = int(sx), iy = int(sy);
      if (float(ix) > sx) --ix;
      if (float(iy) > sy) --iy;
      uint8_t* o = out + size_t(x) * Bytes;
      if (ix < -1 || iy < -1 || ix >= sw || iy >= sh) {
        std::memcpy(o, back, Bytes);
        continue;
      }
      const float fx = sx - float(ix), fy = sy - float(iy);
      const float wx[2] = {1.0f - fx, fx}, wy[2] = {1.0f - fy, fy};
      __m128 acc;
      if (ix >= 0 && iy >= 0 && ix + 2 < sw && iy + 1 < sh) {
        // All four inside, and eight bytes from column ix stay inside each row: one load gives
        // both pixels of a row.
        const uint8_t* p = src.Bits() + size_t(iy) * src.Stride() + size_t(ix) * Bytes;
        const __m128i z = _mm_setzero_si128();
        const __m128i top8 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), z);
        const __m128i bottom8 =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + src.Stride())), z);
        const __m128 v00 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(top8, z));
        const __m128 v10 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_srli_si128(top8, 2 * Bytes), z));
        const __m128 v01 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(bottom8, z));
        const __m128 v11 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_srli_si128(bottom8, 2 * Bytes), z));
        acc = _mm_mul_ps(v00, _mm_set1_ps(wx[0] * wy[0]));
        acc = _mm_add_ps(acc, _mm_mul_ps(v10, _mm_set1_ps(wx[1] * wy[0])));
        acc = _mm_add_ps(acc, _mm_mul_ps(v01, _mm_set1_ps(wx[0] * wy[1])));
        acc = _mm_add_ps(acc, _mm_mul_ps(v11, _mm_set1_ps(wx[1] * wy[1])));
      } else {
        acc = zero;
        for (int j = 0; j < 2; ++j) {
          const int row = iy + j;
          const bool rowInside = row >= 0 && row < sh;
          const uint8_t* in = rowInside ? src.Bits() + size_t(row) * src.Stride() : nullptr;
          for (int i = 0; i < 2; ++i) {
            const int col = ix + i;
            const __m128 v = rowInside && col >= 0 && col < sw ? LoadPixel<Bytes>(in + size_t(col) * Bytes) : backF;
            acc = _mm_add_ps(acc, _mm_mul_ps(v, _mm_set1_ps(wx[i] * wy[j])));
          }
        }
      }
      const __m128i i32 = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(acc, zero), top));
      const uint32_t px = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(i32, i32), i32)));
      std::memcpy(o, &px, Bytes);
    }
  });
}

}  // namespace

void RotateBitmapAnyAngle(float angle, const TBitmap& source, TBitmap& dest, TColor backColour, bool resample) {
  enforce<EInvalidGraphic>(std::isfinite(angle), msg::kInvalidRotationAngle);
  const float theta = float(double(angle) * std::numbers::pi / 180.0);
  Frame f;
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

  const TPixelFormat pf = source.PixelFormat();
  // The background as the bytes of a pixel: the colour, or on an indexed image the first palette
  // entry of that colour (index 0 when there is none).
  uint8_t back[4] = {GetBValue(backColour), GetGValue(backColour), GetRValue(backColour), 0};
  int backIndex = 0;
  if (IsIndexed(pf)) {
    const auto& palette = source.Palette();
    const auto it = std::find(palette.begin(), palette.end(), ColorToQuad(backColour));
    if (it != palette.end()) backIndex = int(it - palette.begin());
    back[0] = uint8_t(backIndex);
  }
  const bool bilinear = resample && !source.Empty();
  switch (pf) {
    case pf8bit:
      RotateNearest<1>(source, rotated, f, back, backIndex);
      break;
    case pf24bit:
      bilinear ? RotateBilinear<3>(source, rotated, f, back) : RotateNearest<3>(source, rotated, f, back, backIndex);
      break;
    case pf32bit:
      bilinear ? RotateBilinear<4>(source, rotated, f, back) : RotateNearest<4>(source, rotated, f, back, backIndex);
      break;
    default:
      RotateNearest<0>(source, rotated, f, back, backIndex);
  }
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
