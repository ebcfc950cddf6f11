// Private to the merge routines: the placement walk, source pixel reading and the two blends.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "imageprocs/merge.h"
#include "platform/core/numbers.h"
#include "platform/graphics/bitmap.h"

namespace vl::merge_detail {

// One destination row that a placement visits: the destination columns [destX0, destX1) are
// covered, column destX0 by source column sourceX0 and each next column by the next source
// column, back to column 0 after the source's last one (tiles).
struct RowRun {
  int destY = 0;
  int sourceY = 0;
  int destX0 = 0;
  int destX1 = 0;
  int sourceX0 = 0;
};

// Calls visit(run) for every destination row the placement visits, top to bottom. A wmSingle
// (or wmCentre) placement visits the rows it overlaps even where no column is covered; the
// tiling styles visit every row unless the source is empty. Sums and products are 64-bit, so no
// position overflows however far off the image the source lies.
template <class Visit>
void WalkPlacement(int destWidth, int destHeight, int sourceWidth, int sourceHeight, TWMStyle style, int x, int y,
                   Visit visit) {
  switch (style) {
    case wmCentre:
      x = (destWidth - sourceWidth) / 2;
      y = (destHeight - sourceHeight) / 2;
      [[fallthrough]];
    case wmSingle: {
      const int64_t top = std::max<int64_t>(y, 0), bottom = std::min<int64_t>(int64_t(y) + sourceHeight, destHeight);
      const int64_t left = std::max<int64_t>(x, 0), right = std::min<int64_t>(int64_t(x) + sourceWidth, destWidth);
      RowRun run;
      if (left < right) {
        run.destX0 = int(left);
        run.destX1 = int(right);
        run.sourceX0 = int(left - x);
      }
      for (int64_t dy = top; dy < bottom; ++dy) {
        run.destY = int(dy);
        run.sourceY = int(dy - y);
        visit(run);
      }
      return;
    }
    case wmTile:
    case wmWrap: {
      if (sourceWidth <= 0 || sourceHeight <= 0) return;
      RowRun run;
      run.destX1 = destWidth;
      for (int dy = 0; dy < destHeight; ++dy) {
        run.destY = dy;
        run.sourceY = dy % sourceHeight;
        // Each band carries on where the band above ended: its rows start (b DW) mod SW pixels in.
        run.sourceX0 = style == wmWrap ? int(int64_t(dy / sourceHeight) * destWidth % sourceWidth) : 0;
        visit(run);
      }
      return;
    }
  }
}

// Colours of a source's pixels, its palette read once.
class SourcePixels {
 public:
  explicit SourcePixels(const TBitmap& bitmap) : pf_(bitmap.PixelFormat()) {
    const auto& palette = bitmap.Palette();
    std::copy_n(palette.begin(), std::min(palette.size(), table_.size()), table_.begin());
  }

  // Pixel x of a row: its colour, and its index (0 for the true-colour formats).
  void Read(const uint8_t* row, int x, uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& index) const {
    if (pf_ == pf24bit || pf_ == pf32bit) {
      const uint8_t* p = row + size_t(x) * (pf_ == pf24bit ? 3 : 4);
      blue = p[0];
      green = p[1];
      red = p[2];
      index = 0;
      return;
    }
    index = uint8_t(GetPixelIndex(row, x, pf_));
    const TRGBQuad& q = table_[index];
    red = q.Red;
    green = q.Green;
    blue = q.Blue;
  }

 private:
  TPixelFormat pf_;
  std::array<TRGBQuad, 256> table_{};
};

// The transparent-colour test.
struct TransparentTest {
  TransparentTest(bool use, TColor colour)
      : use(use), red(GetRValue(colour)), green(GetGValue(colour)), blue(GetBValue(colour)) {}
  bool Skip(uint8_t r, uint8_t g, uint8_t b) const { return use && r == red && g == green && b == blue; }
  bool use;
  uint8_t red, green, blue;
};

// t = T / 100 within 0..1; a percentage that is no number leaves the destination alone.
inline double TransparencyFraction(double percent) {
  if (std::isnan(percent) || percent > 100) return 1;
  if (percent < 0) return 0;
  return percent / 100;
}

// The weight of each alpha value: (A / 255, stored in single precision) (1 - t).
inline std::array<float, 256> AlphaWeights(double transparency) {
  const float t = float(TransparencyFraction(transparency));
  std::array<float, 256> w;
  for (int a = 0; a < 256; ++a) w[a] = float(a / 255.0) * (1.0f - t);
  return w;
}

// The weight of each palette index under palette transparency: indices up to ArraySize (that
// entry included) take their entry's alpha, the others are opaque.
inline std::array<float, 256> PaletteAlphaWeights(const TAlpha& alpha, double transparency) {
  const float t = float(TransparencyFraction(transparency));
  std::array<float, 256> w;
  for (int i = 0; i < 256; ++i) {
    const float a = i <= alpha.ArraySize() ? float(alpha.GetTransparentArrayEntry(uint8_t(i)) / 255.0) : 1.0f;
    w[i] = a * (1.0f - t);
  }
  return w;
}

// The blend of the merges with an alpha channel: w source + (1 - w) destination in single
// precision, rounded with halves to even.
inline uint8_t AlphaBlend(float w, uint8_t source, uint8_t dest) {
  const float v = w * float(source) + (1.0f - w) * float(dest);
  return uint8_t(Round(v));
}

// The blend of the merges without one: trunc(t destination + (1 - t) source + 0.5) in double
// precision, so halves go up.
inline uint8_t PlainBlend(double t, uint8_t source, uint8_t dest) {
  return uint8_t(Trunc(t * dest + (1 - t) * source + 0.5));
}

}  // namespace vl::merge_detail
