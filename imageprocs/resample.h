// Scaling a bitmap into another of a different size with a separable filter: seven kernels and a
// two-pass resampler (rows first, then columns).
#pragma once

#include <array>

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

}  // namespace vl
