// The bitmap's own BMP reader and writer.
//
// Reading accepts the OS/2 core header (12 bytes), the OS/2 2.x header (16 to 64 bytes), and the
// Windows headers of 40, 52, 56, 108 (V4) and 124 (V5) bytes; rows bottom-up or top-down; 1, 4
// and 8 bits with a colour table, 16 bits (5-5-5 or bit fields; read as 24 bits), 24 bits, 32
// bits (plain or bit fields); RLE8 and RLE4. Failures raise EInvalidGraphic:
//   "Invalid bitmap"               no "BM" signature, a header of an unknown size, a negative
//                                  width, a top-down RLE image, a compression that does not
//                                  fit the bit count, pixel data that starts inside the header
//   "Unsupported bitmap format"    bit counts other than 1, 4, 8, 16, 24, 32; JPEG, PNG and
//                                  OS/2 Huffman or RLE24 compression
//   "Invalid bitmap colour table"  a colour table of more than 256 entries
//   "Bitmap is too large"          a size beyond the caps of platform/core/limits.h
//   "Bitmap data is truncated"     the file ends inside the header, the colour table or the
//                                  pixels (checked before the pixels are allocated), RLE data
//                                  ends before the last row, or RLE data of an image of more
//                                  than 2^20 pixels could not paint half of them (a two-byte
//                                  run paints at most 255; checked before anything is allocated,
//                                  see ClaimFitsData in limits.h)
// RLE decoding stops at the size of the image: a run or an absolute block that goes past the end
// of its row is cut there (encoders write runs into the row padding), a jump stops at the right
// edge, and data after the last row is not read. Pixels an RLE image skips (jumps, early ends of
// lines or of the image) are index 0.
//
// Writing gives a 40-byte header, bottom-up rows and no compression: 1, 4 and 8 bits with a
// colour table of 2, 16 or 256 entries, 24 and 32 bits without one. Resolutions are written as
// given, 0 by default.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/limits.h"
#include "platform/core/types.h"

namespace vl {

class TBitmap;
class TStream;


class TBitmap;

// The longest BMP file the reader takes from a stream: headers, a full colour table and RLE data
// of the largest image (RLE can take two bytes a pixel).
inline uint64_t MaxBmpFileBytes() { return 2 * MaxDecodedBytes() + 4096; }

// Decodes the BMP at the start of data into bitmap, which is replaced only on success. Returns
// the bytes the BMP took (up to the end of its pixel data).
size_t DecodeBMP(std::span<const uint8_t> data, TBitmap& bitmap);

// Pixels per metre for the header; 0 = not given.
struct BmpResolution {
  uint32_t xPelsPerMeter = 0;
  uint32_t yPelsPerMeter = 0;
};

// The BMP file of a bitmap.
std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap, BmpResolution resolution = {});

// Writes the same file as EncodeBMP at the stream's position, row by row as it is made, and
// leaves the stream after it.
void WriteBMP(const TBitmap& bitmap, TStream& stream, BmpResolution resolution = {});

// Writes the same file as EncodeBMP to a path, row by row through a temporary file and a rename
// (see TFileWriter), so the image is never copied whole and a failure leaves an existing
// file whole.
void SaveBMPFile(const TBitmap& bitmap, const WideString& fileName, BmpResolution resolution = {});

}  // namespace vl
