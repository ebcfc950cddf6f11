// Flood fill: the area is marked first, one bit a pixel, by runs along the rows, then painted.
#include <cstring>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/paint.h"

namespace vl {

namespace {

// Tells the pixels the fill may take: those of the colour (surface), or those not of it (border).
class FillTest {
 public:
  FillTest(const TBitmap& b, TColor colour, bool sameColour) : pf_(b.PixelFormat()), same_(sameColour) {
    if (IsIndexed(pf_)) {
      for (size_t i = 0; i < b.Palette().size(); ++i) byIndex_[i] = (QuadToColor(b.Palette()[i]) == colour) == same_;
    }
    bgr_[0] = GetBValue(colour);
    bgr_[1] = GetGValue(colour);
    bgr_[2] = GetRValue(colour);
  }
  bool operator()(const uint8_t* row, int x) const {
    if (IsIndexed(pf_)) return byIndex_[GetPixelIndex(row, x, pf_)];
    const uint8_t* p = row + size_t(x) * (pf_ == pf24bit ? 3 : 4);
    return (p[0] == bgr_[0] && p[1] == bgr_[1] && p[2] == bgr_[2]) == same_;
  }

 private:
  TPixelFormat pf_;
  bool same_;
  bool byIndex_[256] = {};
  uint8_t bgr_[3] = {};
};

class AreaMask {
 public:
  AreaMask(int width, int height) : width_(width), bits_((size_t(width) * size_t(height) + 63) / 64) {}
  bool Get(int x, int y) const {
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    return (bits_[i >> 6] >> (i & 63)) & 1;
  }
  void Set(int x, int y) {
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    bits_[i >> 6] |= uint64_t(1) << (i & 63);
  }

 private:
  int width_;
  std::vector<uint64_t> bits_;
};

struct Seed {
  int x, y;
};

}  // namespace

void TCanvas::FloodFill(int x, int y, TColor colour, TFillStyle style) {
  TBitmap& b = *bitmap_;
  const int w = b.Width(), h = b.Height();
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  TPainter fill(b, brush_);
  if (!fill.Paints()) return;
  if (style == fsBorder && IsIndexed(b.PixelFormat())) {
    // The border as the palette shows it: the colour a pixel drawn in it would have.
    const int index = NearestColourIndex(b.Palette(), colour);
    if (index >= 0) colour = QuadToColor(b.Palette()[size_t(index)]);
  }
  const FillTest takes(b, colour, style == fsSurface);
  if (!takes(b.ScanLine(y), x)) return;

  AreaMask mask(w, h);
  auto open = [&](const uint8_t* row, int px, int py) { return !mask.Get(px, py) && takes(row, px); };
  std::vector<Seed> seeds{{x, y}};
  int top = y, bottom = y;
  while (!seeds.empty()) {
    const Seed s = seeds.back();
    seeds.pop_back();
    const uint8_t* row = b.ScanLine(s.y);
    if (!open(row, s.x, s.y)) continue;
    int left = s.x, right = s.x;
    while (left > 0 && open(row, left - 1, s.y)) --left;
    while (right + 1 < w && open(row, right + 1, s.y)) ++right;
    for (int px = left; px <= right; ++px) mask.Set(px, s.y);
    top = std::min(top, s.y);
    bottom = std::max(bottom, s.y);
    // One seed for each run of open pixels in the rows above and below.
    for (const int ny : {s.y - 1, s.y + 1}) {
      if (ny < 0 || ny >= h) continue;
      const uint8_t* next = b.ScanLine(ny);
      bool inRun = false;
      for (int px = left; px <= right; ++px) {
        const bool o = open(next, px, ny);
        if (o && !inRun) seeds.push_back({px, ny});
        inRun = o;
      }
    }
  }
  for (int py = top; py <= bottom; ++py) {
    int px = 0;
    while (px < w) {
      while (px < w && !mask.Get(px, py)) ++px;
      const int start = px;
      while (px < w && mask.Get(px, py)) ++px;
      if (px > start) fill.Span(py, start, px);
    }
  }
}

}  // namespace vl
