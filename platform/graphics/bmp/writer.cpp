#include <cstring>
#include <new>

#include "platform/core/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/bmp/bmp.h"
#include "platform/graphics/bmp/bmp_format.h"

namespace vl {

namespace {

void Put16(uint8_t*& p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p += 2;
}

void Put32(uint8_t*& p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
  p += 4;
}

}  // namespace

std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap) {
  const TPixelFormat pf = bitmap.PixelFormat();
  const uint32_t entries = uint32_t(PaletteSizeOf(pf));
  const uint32_t height = uint32_t(bitmap.Height());
  const size_t stride = bitmap.Empty() ? 0 : bitmap.Stride();
  const uint32_t dataSize = uint32_t(stride * height);  // at most kMaxDecodedBytes
  const uint32_t offset = bmp::kFileHeaderSize + bmp::kInfoHeaderSize + 4 * entries;
  std::vector<uint8_t> file;
  try {
    file.resize(size_t(offset) + dataSize);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(msg::kOutOfMemory);
  }
  uint8_t* p = file.data();
  *p++ = 'B';
  *p++ = 'M';
  Put32(p, offset + dataSize);
  Put32(p, 0);
  Put32(p, offset);
  Put32(p, bmp::kInfoHeaderSize);
  Put32(p, uint32_t(bitmap.Width()));
  Put32(p, height);  // positive: bottom row first
  Put16(p, 1);
  Put16(p, uint16_t(BitsPerPixel(pf)));
  Put32(p, bmp::kRgb);
  Put32(p, dataSize);
  Put32(p, 0);  // resolutions: not the bitmap's business
  Put32(p, 0);
  Put32(p, entries);
  Put32(p, 0);
  for (const TRGBQuad& q : bitmap.Palette()) {
    *p++ = q.Blue;
    *p++ = q.Green;
    *p++ = q.Red;
    *p++ = 0;
  }
  // Rows go out with clean padding: the bytes past the pixels are 0, and so are the spare bits of
  // a last byte that a 1- or 4-bit row fills only in part.
  const size_t pixelBytes = bitmap.RowPixelBytes();
  const int spareBits = int(pixelBytes * 8 - size_t(bitmap.Width()) * BitsPerPixel(pf));
  for (uint32_t i = 0; i < height && stride; ++i) {
    uint8_t* out = file.data() + offset + size_t(i) * stride;
    std::memcpy(out, bitmap.ScanLine(int(height - 1 - i)), pixelBytes);
    if (spareBits) out[pixelBytes - 1] &= uint8_t(0xFF << spareBits);
  }
  return file;
}

}  // namespace vl
