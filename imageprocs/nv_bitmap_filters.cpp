// Filters and colour adjustments of the general-purpose bitmap: the image library's routines run
// on the object, with the selection mask deciding which 24-bit pixels take the result.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imageprocs/merge_placement.h"
#include "imageprocs/nv_bitmap.h"

namespace vl {

namespace {

constexpr int kDone = 0;
constexpr int kBadFormat = 1;
constexpr int kBadArgument = 2;

// A pixel as one comparable value: its palette index, or blue, green and red packed.
uint32_t FilterPixelValue(const uint8_t* row, int x, TPixelFormat pf) {
  if (pf != pf24bit) return uint32_t(GetPixelIndex(row, x, pf));
  const uint8_t* p = row + size_t(x) * 3;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

void SetPixelValue(uint8_t* row, int x, TPixelFormat pf, uint32_t value) {
  if (pf != pf24bit) {
    SetPixelIndex(row, x, pf, int(value));
    return;
  }
  uint8_t* p = row + size_t(x) * 3;
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
  p[2] = uint8_t(value >> 16);
}

// The blend of one channel, kept within 0..255 whatever fraction the caller gave.
uint8_t BlendChannel(double t, uint8_t own, uint8_t mark) {
  const double v = t * own + (1 - t) * mark + 0.5;
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(std::trunc(v));
}

}  // namespace

void TnvBitmap::TakeSelected(const TBitmap& filtered) {
  for (int y = 0; y < Height(); ++y) {
    uint8_t* row = ScanLine(y);
    const uint8_t* from = filtered.ScanLine(y);
    for (int x = 0; x < Width(); ++x)
      if (PixelSelected(x, y)) std::memcpy(row + size_t(x) * 3, from + size_t(x) * 3, 3);
  }
}

int TnvBitmap::Adjust(int adjustVal, bool doRed, bool doGreen, bool doBlue, TAdjustMethod method) {
  if (FColorFormat == cfMonoBW) return kDone;
  if (FColorFormat == cf16Grayscale || FColorFormat == cf256Grayscale) doRed = doGreen = doBlue = true;
  int result;
  if (FUseSelection && PixelFormat() == pf24bit) {
    TBitmap adjusted(*this);
    result = AdjustColours(adjusted, adjustVal, doRed, doGreen, doBlue, method, 0, 0, 0, 0, false);
    if (result == kDone) TakeSelected(adjusted);
  } else {
    // Indexed images change their palette, which the selection cannot split.
    result = AdjustColours(*this, adjustVal, doRed, doGreen, doBlue, method, 0, 0, 0, 0, false);
  }
  CheckAlpha();
  return result;
}

int TnvBitmap::ApplyKernel(const TConvolutionKernel& kernel) {
  if (PixelFormat() != pf24bit) return kBadFormat;
  if (!FUseSelection) return ApplyConvolution(kernel, *this, 0, 0, 0, 0, false);
  // Neighbours are read from the whole unchanged image; only selected pixels take the result.
  TBitmap filtered(*this);
  const int result = ApplyConvolution(kernel, filtered, 0, 0, 0, 0, false);
  if (result == kDone) TakeSelected(filtered);
  return result;
}

int TnvBitmap::Sharpen(int value) {
  if (value < 1 || value > 10) return kBadArgument;
  return ApplyKernel(SharpenKernel(value));
}

int TnvBitmap::Blur(int value) {
  if (value < 1 || value > 10) return kBadArgument;
  return ApplyKernel(BlurKernel(value));
}

void TnvBitmap::Despeckle(int tol) {
  tol = std::clamp(tol, 1, 9);
  const TPixelFormat pf = PixelFormat();
  if (pf != pf32bit) {
    const int width = Width();
    for (int top = 0; top + 4 < Height(); ++top) {
      uint8_t* rows[5];
      for (int i = 0; i < 5; ++i) rows[i] = ScanLine(top + i);
      auto at = [&](int row, int x) { return FilterPixelValue(rows[row], x, pf); };
      int run = 0;
      for (int x = 0; x + 1 < width; ++x) {
        const uint32_t v = at(0, x);
        if (v != at(4, x))
          run = 0;
        else if (run != 0 && v == at(0, x - 1))
          ++run;
        else
          run = 1;
        if (run <= 4) continue;
        // Top and bottom of columns x - 4 .. x hold v; the frame is closed by its two sides.
        bool frame = true;
        for (int r = 1; r <= 3 && frame; ++r) frame = at(r, x - 4) == v && at(r, x) == v;
        if (frame) {
          int differ = 0;
          for (int r = 1; r <= 3; ++r)
            for (int c = x - 3; c < x; ++c) differ += at(r, c) != v;
          if (differ <= tol)
            for (int r = 1; r <= 3; ++r)
              for (int c = x - 3; c < x; ++c) SetPixelValue(rows[r], c, pf, v);
        }
        run = 5;
      }
    }
  }
  CheckAlpha();
}

void TnvBitmap::HLSAdjust(double h, double l, double s) { AdjustHLSAll(*this, h, l, s); }

void TnvBitmap::Invert() {
  InvertBitmap(*this, 0, 0, 0, 0, false);
  CheckAlpha();
}

int TnvBitmap::WatermarkNewIC(const TnvBitmap& mark, bool transparent, TColor transColour, double transVal,
                              TWMStyle style, int xWm, int yWm) {
  if (FColorFormat == cfNone) return kBadFormat;
  if (mark.Empty()) return kBadArgument;
  // A watermark that is this very image is read from a copy taken before anything changes.
  TBitmap markCopy;
  const TBitmap* source = &mark;
  if (&mark == this) {
    markCopy = mark;
    source = &markCopy;
  }
  const TColorFormat format = FColorFormat;
  if (format != cf24bit && format != cfMonoBW) SetColorFormat(cf24bit);

  // No number as a fraction leaves this image as it is, as the other merges do.
  const double t = std::isnan(transVal) ? 1.0 : transVal / 100;
  const merge_detail::SourcePixels colours(*source);
  const merge_detail::TransparentTest skip(transparent, transColour);
  const bool mono = format == cfMonoBW;
  const auto& palette = Palette();
  // Black is the bit whose entry has no red; white is the other.
  const int blackBit = mono && palette[0].Red != 0 ? 1 : 0;
  merge_detail::WalkPlacement(
      Width(), Height(), source->Width(), source->Height(), style, xWm, yWm, [&](const merge_detail::RowRun& run) {
        uint8_t* row = ScanLine(run.destY);
        const uint8_t* markRow = source->ScanLine(run.sourceY);
        int sx = run.sourceX0;
        for (int x = run.destX0; x < run.destX1; ++x) {
          uint8_t r, g, b, index;
          colours.Read(markRow, sx, r, g, b, index);
          if (++sx == source->Width()) sx = 0;
          if (skip.Skip(r, g, b)) continue;
          if (mono) {
            const double own = palette[size_t(GetPixelIndex(row, x, pf1bit))].Red;
            const double v = std::trunc(t * own + (1 - t) * ((r + g + b) / 3.0) + 0.5);
            SetPixelIndex(row, x, pf1bit, v < 128 ? blackBit : 1 - blackBit);
          } else {
            uint8_t* p = row + size_t(x) * 3;
            p[0] = BlendChannel(t, p[0], b);
            p[1] = BlendChannel(t, p[1], g);
            p[2] = BlendChannel(t, p[2], r);
          }
        }
      });
  SetColorFormat(format);
  CheckAlpha();
  return kDone;
}

int TnvBitmap::GetColorCount(TColor color) const {
  const TPixelFormat pf = PixelFormat();
  if (pf == pf32bit) return 0;
  const TRGBQuad wanted = ColorToQuad(color & 0xFFFFFF);
  std::array<bool, 256> match{};
  for (size_t i = 0; i < Palette().size(); ++i) match[i] = Palette()[i] == wanted;
  int count = 0;
  for (int y = 0; y < Height(); ++y) {
    const uint8_t* row = ScanLine(y);
    for (int x = 0; x < Width(); ++x) {
      if (pf == pf24bit) {
        const uint8_t* p = row + size_t(x) * 3;
        count += p[0] == wanted.Blue && p[1] == wanted.Green && p[2] == wanted.Red;
      } else {
        count += match[size_t(GetPixelIndex(row, x, pf))];
      }
    }
  }
  return count;
}

}  // namespace vl
