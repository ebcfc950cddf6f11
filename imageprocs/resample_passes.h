// The two passes of the resampler at the vector width of the machine. Each pass is built once per
// instruction set and the widest the processor has is chosen at the first call. Every sum runs
// over its contributor list in list order, in single precision, with a separate multiply and add
// (never fused), so every instruction set gives the bytes of the plain loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "imageprocs/resample.h"

namespace vl {

// Contributor lists along one direction: the pairs of destination pixel i are
// [start[i], start[i + 1]) of pixel (the source index) and weight.
struct TContributorSpan {
  const uint32_t* start;
  const int32_t* pixel;
  const float* weight;
};

// Source rows the first pass takes at once (the float lanes of a vector, 1 without vectors).
size_t FirstPassRows();

// Bytes of the scratch the first pass needs for a source row of width pixels.
size_t FirstPassScratchBytes(size_t width);

// First pass over FirstPassRows() source rows of 24-bit pixels: the weighted sums of the dstW
// destination columns, limited to 0..255 and rounded to whole numbers (halves to even), stored as
// floats, three to a pixel, in out[r]. Rows from count on are not read (their sums are of zeros).
// Each out row takes 3 x dstW + 1 floats (the last is scratch). scratch holds
// FirstPassScratchBytes(width) bytes aligned to 64.
void FirstPass(const uint8_t* const* rows, size_t count, size_t width, TContributorSpan cols, size_t dstW,
               float* scratch, float* const* out);

// Second pass for one destination row: out[e] (e < values) is the byte of the weighted sum of
// rows[k][e] over the count rows in order, limited to 0..255 and rounded (halves to even). Every
// row is readable to a multiple of 16 values past `values`.
void SecondPass(const float* const* rows, const float* weights, size_t count, size_t values, uint8_t* out);
// The same over rows kept as bytes (for very tall shrinks, where float rows would take too much).
void SecondPass(const uint8_t* const* rows, const float* weights, size_t count, size_t values, uint8_t* out);

// First-pass rows are kept as floats (the second pass then converts nothing) unless the rows
// alive at once would take more than this many bytes; a very tall shrink keeps them as bytes.
inline constexpr size_t kFirstPassFloatBudget = size_t(256) << 20;

// Resamples a 24-bit image through the sizes in turn, each step's rows written over the last
// one's in the image's own pixel block. Every buffer is made before the first step, so a failure
// (out of memory) leaves the image as it was. False, and nothing done, unless the image has 24
// bits per pixel and every step shrinks its rows' bytes and its height.
bool ResampleInPlace(TBitmap& image, std::span<const std::pair<int, int>> sizes, TFilterProc filter,
                     float filterWidth);

// Resampled with another budget for float rows (0 keeps every row as bytes).
TBitmap ResampledWithin(TBitmap& source, int width, int height, TFilterProc filter, float filterWidth,
                        size_t floatBudget);

}  // namespace vl
