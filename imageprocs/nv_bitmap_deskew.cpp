// Analyses of scanned pages: the skew of text lines, the margin around the content and whether a
// page is blank.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imageprocs/nv_bitmap.h"
#include "platform/core/numbers.h"

namespace vl {

namespace {

// The widest search: beyond it a page is better turned by quarter turns, and the vote table
// stays within a few hundred megabytes on the largest image the caps allow.
constexpr int kMaxDeskewAngle = 45;
constexpr int kStepsPerDegree = 5;
constexpr int kStrongestCells = 20;

bool Analysable(TPixelFormat pf) { return pf != pf32bit; }

// R + G + B of every palette entry (0 to 765).
std::array<int, 256> EntryBrightness(const std::vector<TRGBQuad>& palette) {
  std::array<int, 256> sums{};
  for (size_t i = 0; i < palette.size() && i < sums.size(); ++i)
    sums[i] = palette[i].Red + palette[i].Green + palette[i].Blue;
  return sums;
}

// The brightness (0 to 765) of every pixel of a row: the palette entry's sum for indexed pixels,
// the sum of the three bytes for 24-bit ones. 1-bit pixels give their bit.
void RowBrightness(const uint8_t* row, int width, TPixelFormat pf, const std::array<int, 256>& entries,
                   std::vector<int>& out) {
  for (int x = 0; x < width; ++x) {
    if (pf == pf24bit) {
      const uint8_t* p = row + size_t(x) * 3;
      out[size_t(x)] = p[0] + p[1] + p[2];
    } else if (pf == pf1bit) {
      out[size_t(x)] = GetPixelIndex(row, x, pf);
    } else {
      out[size_t(x)] = entries[size_t(GetPixelIndex(row, x, pf))];
    }
  }
}

// a * b div c without overflow, for a below 2^40, b below 2^32 and c up to 10^6.
uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c) { return a / c * b + a % c * b / c; }

// The first place where the means drop clearly below the running mean of the margin, counted
// from the start; 0 when none. The search gives up once the margin is dark and long enough.
int LeadingEdge(const std::vector<uint32_t>& means) {
  const int n = int(means.size());
  int edge = 0;
  uint64_t sum = 0;
  for (int x = 0; edge == 0 && x < n - 2; ++x) {
    sum += means[size_t(x)];
    const uint64_t average = sum / uint64_t(x + 1);
    if (means[size_t(x) + 1] + 10ull < average) edge = x + 1;
    if (average < 192 && x > 5) break;
  }
  return edge;
}

// The same from the end; n - 1 when none.
int TrailingEdge(const std::vector<uint32_t>& means) {
  const int n = int(means.size());
  int edge = n - 1;
  uint64_t sum = 0;
  for (int x = n - 1; edge == n - 1 && x > 0; --x) {
    sum += means[size_t(x)];
    const uint64_t average = sum / uint64_t(n - x);
    if (means[size_t(x) - 1] + 10ull < average) edge = x - 1;
    if (average < 192 && x < n - 4) break;
  }
  return edge;
}

}  // namespace

double TnvBitmap::GetDeskewAngle(int maxAngle) const {
  const TPixelFormat pf = PixelFormat();
  maxAngle = std::clamp(maxAngle, 0, kMaxDeskewAngle);
  if (!Analysable(pf) || maxAngle == 0 || Height() < 2) return 0;
  const int width = Width(), height = Height();
  const int steps = maxAngle * kStepsPerDegree;
  const int columns = 2 * steps + 1;
  std::vector<double> sines(static_cast<size_t>(columns)), cosines(static_cast<size_t>(columns));
  for (int k = -steps; k <= steps; ++k) {
    const double radians = double(k) / kStepsPerDegree / 180 * 3.141592653589793;
    sines[size_t(k + steps)] = std::sin(radians);
    cosines[size_t(k + steps)] = std::cos(radians);
  }
  const int64_t diagonal = Trunc(std::sqrt(double(width) * width + double(height) * height) + 0.5);
  // Rows for rho = -diagonal .. diagonal, one column per angle; counters stop at their top.
  std::vector<uint16_t> votes(size_t(2 * diagonal + 1) * size_t(columns), 0);
  uint64_t edgePoints = 0;
  auto vote = [&](int x, int y) {
    ++edgePoints;
    for (int c = 0; c < columns; ++c) {
      const int64_t rho = Trunc(y * cosines[size_t(c)] + x * sines[size_t(c)]);
      if (rho < -diagonal || rho > diagonal) continue;
      uint16_t& cell = votes[size_t(rho + diagonal) * size_t(columns) + size_t(c)];
      if (cell != UINT16_MAX) ++cell;
    }
  };

  // An edge point is a pixel whose lower neighbour is much lighter: the lower edge of a dark line.
  const std::array<int, 256> entries = EntryBrightness(Palette());
  std::vector<int> upper(static_cast<size_t>(width)), lower(static_cast<size_t>(width));
  RowBrightness(ScanLine(0), width, pf, entries, lower);
  for (int y = 0; y + 1 < height; ++y) {
    std::swap(upper, lower);
    RowBrightness(ScanLine(y + 1), width, pf, entries, lower);
    if (pf == pf1bit) {
      for (int x = 0; x < width; ++x)
        if (upper[size_t(x)] == 0 && lower[size_t(x)] == 1) vote(x, y);
    } else if (pf == pf4bit) {
      // One test for the two pixels of a byte, placed at the first of them.
      for (int x = 0; x < width; x += 2) {
        const bool high = lower[size_t(x)] - upper[size_t(x)] > 384;
        const bool low = x + 1 < width && lower[size_t(x) + 1] - upper[size_t(x) + 1] > 384;
        if (high || low) vote(x, y);
      }
    } else {
      for (int x = 0; x < width; ++x)
        if (lower[size_t(x)] - upper[size_t(x)] > 384) vote(x, y);
    }
  }
  if (edgePoints == 0) return 0;

  // The twenty strongest cells, found in one pass: a cell above the weakest kept one takes its
  // place (the first place that holds the weakest count); equal counts do not replace each other.
  std::array<int, kStrongestCells> index{};
  std::array<uint32_t, kStrongestCells> count{};
  uint32_t weakest = 0;
  size_t place = 0;
  for (size_t cell = 0; cell < votes.size(); ++cell) {
    if (votes[cell] <= weakest) continue;
    index[place] = int(cell % size_t(columns));
    count[place] = votes[cell];
    place = size_t(std::min_element(count.begin(), count.end()) - count.begin());
    weakest = count[place];
  }
  std::sort(index.begin(), index.end());
  int middle = 0;
  for (size_t i = 6; i < 14; ++i) middle += index[i];
  // The mean angle of the middle eight, turned back the other way.
  return maxAngle - middle / 40.0;
}

bool TnvBitmap::DetectBorder(bool whiteBorder) {
  const TPixelFormat pf = PixelFormat();
  if (!Analysable(pf) || Empty()) return false;
  const int width = Width(), height = Height();
  const std::array<int, 256> entries = EntryBrightness(Palette());
  std::vector<uint64_t> rowSums(size_t(height), 0), columnSums(size_t(width), 0);
  std::vector<int> values(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    RowBrightness(ScanLine(y), width, pf, entries, values);
    for (int x = 0; x < width; ++x) {
      // 0 to 255: a set bit is white whatever the palette says.
      const uint64_t v = pf == pf1bit ? uint64_t(values[size_t(x)]) * 255 : uint64_t(values[size_t(x)] / 3);
      rowSums[size_t(y)] += v;
      columnSums[size_t(x)] += v;
    }
  }
  // A dark margin is looked for as a light one in the inverted means.
  auto means = [whiteBorder](const std::vector<uint64_t>& sums, int count) {
    std::vector<uint32_t> out(sums.size());
    for (size_t i = 0; i < sums.size(); ++i) {
      const uint32_t m = uint32_t(sums[i] / uint64_t(count));
      out[i] = whiteBorder ? m : 255 - m;
    }
    return out;
  };
  const std::vector<uint32_t> columns = means(columnSums, height), rows = means(rowSums, width);
  const int x1 = LeadingEdge(columns), x2 = TrailingEdge(columns);
  const int y1 = LeadingEdge(rows), y2 = TrailingEdge(rows);
  // Without a margin on any side there is no content rectangle to tell from the page.
  const bool found = x1 != 0 || x2 != width - 1 || y1 != 0 || y2 != height - 1;
  if (!found || x1 >= x2 || y1 >= y2) return false;
  SelectRectangle(x1, y1, x2, y2);
  return true;
}

bool TnvBitmap::IsBlank(uint32_t blankTol, double blankBorder) const {
  const TPixelFormat pf = PixelFormat();
  if (!Analysable(pf)) return false;
  const int width = Width(), height = Height();
  // Nothing on a page without pixels.
  if (width == 0 || height == 0) return true;
  blankBorder = std::isnan(blankBorder) ? 0 : std::clamp(blankBorder, 0.0, 50.0);
  int top = int(Trunc(height * blankBorder / 100 + 0.5));
  int left = int(Trunc(width * blankBorder / 100 + 0.5));
  if (top == height && top > 0) --top;
  if (left == width && left > 0) --left;
  const int bottom = std::max(height - top - 1, top);
  const int right = std::max(width - left - 1, left);
  const uint64_t examined = uint64_t(bottom - top + 1) * uint64_t(right - left + 1);

  const std::vector<TRGBQuad>& palette = Palette();
  int whiteIndex = 0;
  uint64_t limit = 0;
  if (pf == pf1bit) {
    auto white = [&](size_t i) { return palette[i].Red + palette[i].Green + palette[i].Blue == 765; };
    if (white(0))
      whiteIndex = 0;
    else if (white(1))
      whiteIndex = 1;
    else
      return false;
    limit = MulDiv(examined, blankTol, 1000000);
  } else {
    limit = MulDiv(examined * 765, blankTol, 1000000);
  }
  // Darkness: a pixel of another bit than white counts 1; otherwise how far it lies below white.
  const std::array<int, 256> entries = EntryBrightness(palette);
  std::vector<int> values(static_cast<size_t>(width));
  uint64_t darkness = 0;
  for (int y = top; y <= bottom && darkness <= limit; ++y) {
    RowBrightness(ScanLine(y), width, pf, entries, values);
    for (int x = left; x <= right; ++x)
      darkness += pf == pf1bit ? uint64_t(values[size_t(x)] != whiteIndex) : uint64_t(765 - values[size_t(x)]);
  }
  return darkness <= limit;
}

}  // namespace vl
