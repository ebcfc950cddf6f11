// Row kernels of sharpen and blur, the brightness and contrast changes and the greyscale
// conversion at the vector width of the machine: each is built once per instruction set and the
// widest the processor has is chosen at the first call. Every kernel gives exactly the bytes of
// the plain loop it stands for.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vl {

// One row of a 3 x 3 convolution of 24-bit pixels: out[o], for the bytes from <= o < to, is the
// sum of weights[3 r + c] x rows[r][o + 3 (c - 1)], divided by divisor (truncated toward zero)
// and limited to 0..255. The magnitudes of the weights add up to at most 128 (so every sum fits
// 16 bits) and divisor is not 0. The rows are readable from byte from - 3 to to + 2.
void ConvolveRow(const uint8_t* const rows[3], const int32_t weights[9], int32_t divisor, size_t from, size_t to,
                 uint8_t* out);

// Adds steps[i] to bytes[i] (or subtracts it), stopping at 255 (or 0), for i < count.
void ShiftBytes(uint8_t* bytes, const uint8_t* steps, size_t count, bool up);

// The fast contrast curve of step n (0..100, 50 the identity; up when n is above 50) on the bytes
// i < count whose apply[i] is not 0: a value is mirrored into 0..127 when above 127, moved away
// from 128 by (12 (128 - v) (n - 50)) div 256 when up, or towards it by (6 (128 - v) (50 - n))
// div 256, limited to 0..127 and mirrored back.
void ContrastBytes(uint8_t* bytes, const uint8_t* apply, size_t count, uint8_t n, bool up);

// grey[x] = (blue + green + red) div 3 of the width pixels of step bytes (3 or 4) from pixels.
void GreyRow(const uint8_t* pixels, size_t width, int step, uint8_t* grey);

}  // namespace vl
