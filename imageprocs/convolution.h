// Sharpening and blurring of 24-bit images by a 3 x 3 integer convolution over the whole image or
// a rectangle of it.
//
// Result codes: 0 done; 1 the bitmap has not 24 bits per pixel; 2 (sharpen and blur) the amount
// lies outside 1 to 10. Nothing is changed unless the result is 0.
#pragma once

#include <array>

#include "platform/graphics/bitmap.h"

namespace vl {

// Weights indexed [row offset + 1][column offset + 1].
using TConvolutionKernel = std::array<std::array<int, 3>, 3>;

// Filters columns x1..x2 and rows y1..y2 (inclusive; limited to the image) with useRect, else
// the whole image. Each new value is the sum of weight x neighbour over the neighbours inside
// the area, divided by the sum of the weights used (truncated toward zero; 0 when that sum is
// 0) and limited to 0..255. Every neighbour is read from the unchanged image; pixels outside
// the area are not touched.
int ApplyConvolution(const TConvolutionKernel& kernel, TBitmap& bitmap, int x1, int y1, int x2, int y2, bool useRect);

// Centre 15 - amount, the four edge neighbours -1, the corners 0: a larger amount sharpens more.
int SharpenBitmap(int amount, TBitmap& bitmap, int x1, int y1, int x2, int y2, bool useRect);
// Centre 21 - 2 amount, the eight neighbours amount div 8 + 1: a larger amount blurs more.
int BlurBitmap(int amount, TBitmap& bitmap, int x1, int y1, int x2, int y2, bool useRect);

TConvolutionKernel SharpenKernel(int amount);
TConvolutionKernel BlurKernel(int amount);

}  // namespace vl
