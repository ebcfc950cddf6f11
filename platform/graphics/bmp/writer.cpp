#include <cstring>
#include <new>

#include "platform/core/exceptions.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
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

// Hands the BMP file of a bitmap to put in pieces, in file order: the headers with the colour
// table, then the rows straight from the bitmap, so nothing the size of the image is built.
template <class Put>
void EmitBMP(const TBitmap& bitmap, BmpResolution resolution, Put put) {
  const TPixelFormat pf = bitmap.PixelFormat();
  const uint32_t entries = uint32_t(PaletteSizeOf(pf));
  const uint32_t height = uint32_t(bitmap.Height());
  const size_t stride = bitmap.Empty() ? 0 : bitmap.Stride();
  const uint32_t dataSize = uint32_t(stride * height);  // at most MaxDecodedBytes()
  const uint32_t offset = bmp::kFileHeaderSize + bmp::kInfoHeaderSize + 4 * entries;
  uint8_t head[bmp::kFileHeaderSize + bmp::kInfoHeaderSize + 4 * 256];
  uint8_t* p = head;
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
  Put32(p, resolution.xPelsPerMeter);
  Put32(p, resolution.yPelsPerMeter);
  Put32(p, entries);
  Put32(p, 0);
  const std::vector<TRGBQuad>& palette = bitmap.Palette();
  for (uint32_t i = 0; i < entries; ++i) {
    const TRGBQuad q = i < palette.size() ? palette[i] : TRGBQuad{};
    *p++ = q.Blue;
    *p++ = q.Green;
    *p++ = q.Red;
    *p++ = 0;
  }
  put(head, size_t(p - head));
  // Rows go out with clean padding: the bytes past the pixels are 0, and so are the spare bits of
  // a last byte that a 1- or 4-bit row fills only in part.
  const size_t pixelBytes = bitmap.RowPixelBytes();
  const int spareBits = int(pixelBytes * 8 - size_t(bitmap.Width()) * BitsPerPixel(pf));
  const uint8_t zeros[4] = {};
  for (uint32_t i = 0; i < height && stride; ++i) {
    const uint8_t* row = bitmap.ScanLine(int(height - 1 - i));
    if (spareBits) {
      put(row, pixelBytes - 1);
      const uint8_t last = row[pixelBytes - 1] & uint8_t(0xFF << spareBits);
      put(&last, 1);
    } else {
      put(row, pixelBytes);
    }
    put(zeros, stride - pixelBytes);
  }
}

}  // namespace

std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap, BmpResolution resolution) {
  std::vector<uint8_t> file;
  const size_t stride = bitmap.Empty() ? 0 : bitmap.Stride();
  try {
    file.reserve(bmp::kFileHeaderSize + bmp::kInfoHeaderSize + 4 * 256 + stride * size_t(bitmap.Height()));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(msg::kOutOfMemory);
  }
  EmitBMP(bitmap, resolution, [&](const uint8_t* data, size_t count) { file.insert(file.end(), data, data + count); });
  return file;
}

void WriteBMP(const TBitmap& bitmap, TStream& stream, BmpResolution resolution) {
  // Rows gathered into pieces of about 64 KB on their way to the stream.
  std::vector<uint8_t> piece;
  piece.reserve(size_t(1) << 16);
  EmitBMP(bitmap, resolution, [&](const uint8_t* data, size_t count) {
    if (piece.size() + count > piece.capacity()) {
      stream.WriteBuffer(piece.data(), int64_t(piece.size()));
      piece.clear();
    }
    if (count >= piece.capacity()) {
      stream.WriteBuffer(data, int64_t(count));
      return;
    }
    piece.insert(piece.end(), data, data + count);
  });
  stream.WriteBuffer(piece.data(), int64_t(piece.size()));
}

void SaveBMPFile(const TBitmap& bitmap, const WideString& fileName, BmpResolution resolution) {
  TFileWriter file(fileName);
  EmitBMP(bitmap, resolution, [&](const uint8_t* data, size_t count) { file.Write({data, count}); });
  file.Commit();
}

}  // namespace vl
