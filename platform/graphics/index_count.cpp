#include "platform/graphics/index_count.h"

#include <algorithm>
#include <bit>

namespace vl {

namespace {

// How many of the n bytes from `bytes` on hold each value, added to `counts`.
void CountBytes(const uint8_t* bytes, size_t n, uint32_t counts[256]) {
  if (n < 1024) {
    for (size_t i = 0; i < n; ++i) ++counts[bytes[i]];
    return;
  }
  // Four tallies side by side, so that runs of one value do not wait on one counter.
  uint32_t part[3][256] = {};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++counts[bytes[i]];
    ++part[0][bytes[i + 1]];
    ++part[1][bytes[i + 2]];
    ++part[2][bytes[i + 3]];
  }
  for (; i < n; ++i) ++counts[bytes[i]];
  for (size_t v = 0; v < 256; ++v) counts[v] += part[0][v] + part[1][v] + part[2][v];
}

// The pixels of an indexed format in one byte.
int PixelsPerByte(TPixelFormat pf) { return pf == pf8bit ? 1 : pf == pf4bit ? 2 : 8; }

// Counts pixels a <= x < b of an indexed row: those of its whole bytes by the bytes' values into
// `values`, the others (before the first whole byte and after the last) by `step` (1 or -1, as
// an unsigned wrap) into `counts`.
void TallyRow(const uint8_t* row, TPixelFormat pf, int a, int b, uint64_t step, uint32_t values[256],
              TIndexCounts& counts) {
  const int perByte = PixelsPerByte(pf);
  const int from = std::min(b, (a + perByte - 1) / perByte * perByte);
  const int to = std::max(from, b / perByte * perByte);
  for (int x = a; x < from; ++x) counts[size_t(GetPixelIndex(row, x, pf))] += step;
  for (int x = to; x < b; ++x) counts[size_t(GetPixelIndex(row, x, pf))] += step;
  if (from < to) CountBytes(row + from / perByte, size_t((to - from) / perByte), values);
}

// Adds `step` times the pixels the counted byte values hold to the counts of their indexes.
void AddByteValues(const uint32_t values[256], TPixelFormat pf, uint64_t step, TIndexCounts& counts) {
  for (size_t v = 0; v < 256; ++v) {
    if (!values[v]) continue;
    const uint64_t n = step * values[v];
    switch (pf) {
      case pf8bit: counts[v] += n; break;
      case pf4bit:
        counts[v >> 4] += n;
        counts[v & 15] += n;
        break;
      default: {
        const uint64_t ones = uint64_t(std::popcount(unsigned(v)));
        counts[1] += n * ones;
        counts[0] += n * (8 - ones);
      }
    }
  }
}

}  // namespace

void TallyIndexes(const uint8_t* row, TPixelFormat pf, int a, int b, uint64_t step, TIndexCounts& counts) {
  // A few pixels cost less one by one than the table of byte values.
  if (b - a < 256) {
    for (int x = a; x < b; ++x) counts[size_t(GetPixelIndex(row, x, pf))] += step;
    return;
  }
  uint32_t values[256] = {};
  TallyRow(row, pf, a, b, step, values, counts);
  AddByteValues(values, pf, step, counts);
}

TIndexCounts CountIndexes(const TBitmap& bitmap) {
  TIndexCounts counts{};
  const TPixelFormat pf = bitmap.PixelFormat();
  if (!IsIndexed(pf)) return counts;
  // At most 2^28 pixels: the values of their bytes fit 32 bits.
  uint32_t values[256] = {};
  for (int y = 0; y < bitmap.Height(); ++y) TallyRow(bitmap.ScanLine(y), pf, 0, bitmap.Width(), 1, values, counts);
  AddByteValues(values, pf, 1, counts);
  return counts;
}

const TIndexCounts& TIndexCount::At(const TBitmap& bitmap, uint64_t edit) {
  if (at_ != edit) {
    counts_ = CountIndexes(bitmap);
    at_ = edit;
  }
  return counts_;
}

}  // namespace vl
