// Scaling a bitmap into another of a different size with a separable filter: seven kernels and a
// two-pass resampler (rows first, then columns).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/graphics/bitmap.h"

namespace vl {

// A kernel: weight of a source pixel at a distance (in source pixels) from the sampling point.
using TFilterProc = float (*)(float);

// Each kernel computes in double precision and returns single precision.
float BoxKernel(float x);
float TriangleKernel(float x);
float HermiteKernel(float x);
float BellKernel(float x);
float BSplineKernel(float x);
float Lanczos3Kernel(float x);
float MitchellKernel(float x);
// sin(pi x) / (pi x), and 1 at 0.
double Sinc(double x);

struct TResampleKernel {
  const char* Name;
  TFilterProc Filter;
  float Width;  // support: the weight is 0 at and beyond this distance
};

// Indexed 0 to 6: "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell".
extern const std::array<TResampleKernel, 7> ResampleKernels;

// Resamples source into dest, which already has its new size. The first and last pixels of a
// row (column) map onto the first and last pixels of the source row (column); a destination of
// one pixel in a direction samples the middle of the source. Weights are not normalised; sums
// are taken in single precision and rounded to bytes (halves to even, clamped to 0..255).
// Positions beyond the source's edges are mirrored into it. Both bitmaps leave with 24 bits
// per pixel: source is converted in place. A source without pixels raises
// Exception("Source bitmap too small"); any failure leaves both bitmaps as they were.
void ResampleBitmap(TBitmap& source, TBitmap& dest, TFilterProc filter, float filterWidth);

// The same into a new bitmap of the size given, for callers that have no destination yet.
TBitmap Resampled(TBitmap& source, int width, int height, TFilterProc filter, float filterWidth);

// The same resampling of 24-bit pixels with neither image held whole: the source's rows are
// asked for as they are first needed, a few at a time, and the destination's rows are made one at
// a time, top to bottom. Each group of source rows is asked for once, in increasing order, but
// for the groups the first rows mirror, which the first destination row asks for from its
// farthest row back to row 0. With normalised, the weights of every destination pixel are scaled
// to add up to 1, so that a flat area keeps its value exactly; otherwise the bytes are those of
// ResampleBitmap. A source without pixels raises Exception("Source bitmap too small").
//
// A resampler may make only the destination columns [firstColumn, endColumn) (endColumn -1: to
// the last), each with the bytes the whole row would give it; it then reads only the source
// columns those need (see SourceColumns).
namespace resampling {
struct StepPlan;
}

class TRowResampler {
 public:
  // Fills rows[0 .. count - 1] with the source rows first .. first + count - 1 (3 x source width
  // bytes each), which stay readable until the next call.
  using SourceRows = std::function<void(int first, int count, const uint8_t** rows)>;
  TRowResampler(int srcW, int srcH, int dstW, int dstH, TFilterProc filter, float filterWidth, bool normalised,
                SourceRows rows, int firstColumn = 0, int endColumn = -1);
  // Another range of columns of the same resampling as sameRows, which shares its plan of rows
  // (a resampling in many strips plans its rows once).
  TRowResampler(const TRowResampler& sameRows, SourceRows rows, int firstColumn, int endColumn);
  ~TRowResampler();
  TRowResampler(const TRowResampler&) = delete;
  TRowResampler& operator=(const TRowResampler&) = delete;

  // Writes the next destination row (3 bytes for each column made) to out.
  void NextRow(uint8_t* out);
  // Passes over the next destination row without making it; the source rows only it needs are
  // never asked for.
  void SkipRow();
  // The first and last source row the next destination row reads.
  void NextRowSources(int& first, int& last) const;
  // The first and last source column the columns made read.
  void SourceColumns(int& first, int& last) const;

 private:
  struct State;
  void Begin(resampling::StepPlan&& plan, int first, SourceRows rows);
  std::unique_ptr<State> state_;
};

}  // namespace vl
