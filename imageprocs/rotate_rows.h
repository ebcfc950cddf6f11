// The pixels of a rotation by any angle, shared by RotateBitmapAnyAngle (coordinates in single
// precision) and the general-purpose bitmap's rotation (double precision). Rows of 8, 24 and 32
// bits per pixel are turned at the vector width of the machine (built once per instruction set,
// the widest the processor has chosen at the first call); every instruction set gives the bytes
// of the plain per-pixel form.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/graphics/bitmap.h"

namespace vl {

// Destination pixel (x, y) samples the source at
//   sx = cosine (x - cxD) - sine (y - cyD) + cxS,   sy = sine (x - cxD) + cosine (y - cyD) + cyS,
// each operation rounded to T as written. Nearest: the pixel at (round(sx), round(sy)) (halves to
// even), the background outside. Bilinear: the four pixels around the point, each weighted by the
// product of its column weight (1 - f or f, f the fraction above the floor of sx) and row weight,
// summed in T in the order (ix, iy), (ix + 1, iy), (ix, iy + 1), (ix + 1, iy + 1), pixels outside
// counting as the background; each sum limited to 0..255 and rounded (halves to even).
template <typename T>
struct TRotationFrame {
  T sine, cosine;
  T cxD, cyD, cxS, cyS;
};

// The source of the row kernels: 1 (palette index), 3 or 4 bytes a pixel.
struct TRotationSource {
  const uint8_t* bits;
  size_t stride;
  int width, height;
  int bytes;
};

// Destination pixels x0 <= x < x1 of row y, into out (the row). back holds the background's bytes
// (the background index for 1 byte). Bilinear only for 3 and 4 bytes.
void RotateRow(const TRotationSource& source, const TRotationFrame<float>& frame, int y, int x0, int x1,
               bool bilinear, const uint8_t* back, uint8_t* out);
void RotateRow(const TRotationSource& source, const TRotationFrame<double>& frame, int y, int x0, int x1,
               bool bilinear, const uint8_t* back, uint8_t* out);

// Fills dest (of the turned size, the source's format) with the turned source: nearest pixel, or
// bilinear for 24 and 32 bits. back holds the background's bytes (blue, green, red, 0), backIndex
// the background of an indexed image.
template <typename T>
void TurnPixels(const TBitmap& source, TBitmapBuilder& dest, const TRotationFrame<T>& frame, const uint8_t back[4],
                int backIndex, bool bilinear);

}  // namespace vl
