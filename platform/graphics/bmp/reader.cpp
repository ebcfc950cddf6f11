#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/byte_reader.h"
#include "platform/core/checked.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/bmp/bmp.h"
#include "platform/graphics/bmp/bmp_format.h"
#include "platform/graphics/graphics_messages.h"

namespace vl {

namespace {

using bmp::Header;

bool IsWindowsHeader(uint32_t size) {
  return size == bmp::kInfoHeaderSize || size == bmp::kV2HeaderSize || size == bmp::kV3HeaderSize ||
         size == bmp::kV4HeaderSize || size == bmp::kV5HeaderSize;
}

Header ReadHeader(ByteReader& r) {
  Header h;
  enforce<EInvalidGraphic>(r.size() >= 2 && r.peek(0) == 'B' && r.peek(1) == 'M', msg::kInvalidBitmap);
  r.skip(10);  // signature, file size (often wrong, never needed), reserved
  h.dataOffset = r.u32le();
  h.headerSize = r.u32le();
  const bool os2 = !IsWindowsHeader(h.headerSize) && h.headerSize >= bmp::kOs2MinHeaderSize &&
                   h.headerSize <= bmp::kOs2MaxHeaderSize;
  enforce<EInvalidGraphic>(h.headerSize == bmp::kCoreHeaderSize || IsWindowsHeader(h.headerSize) || os2,
                           msg::kInvalidBitmap);
  ByteReader f = r.sub(h.headerSize - 4);
  if (h.headerSize == bmp::kCoreHeaderSize) {
    h.core = true;
    h.width = f.u16le();
    h.height = f.u16le();
    f.skip(2);  // planes
    h.bitCount = f.u16le();
    return h;
  }
  h.width = f.i32le();
  h.height = f.i32le();
  f.skip(2);  // planes: some writers leave it 0, and it changes nothing
  h.bitCount = f.u16le();
  // A short OS/2 2.x header ends anywhere after the bit count; what it leaves out is 0.
  auto field = [&f]() { return f.remaining() >= 4 ? f.u32le() : 0u; };
  h.compression = field();
  h.imageSize = field();
  field();  // horizontal resolution
  field();  // vertical resolution
  h.coloursUsed = field();
  if (os2) {
    // OS/2 numbers its own compressions 3 (Huffman) and 4 (RLE24); neither is read here.
    enforce<EInvalidGraphic>(h.compression <= bmp::kRle4, msg::kUnsupportedBitmap);
    return h;
  }
  field();  // important colours
  if (h.headerSize >= bmp::kV2HeaderSize) {
    for (int i = 0; i < 3; ++i) h.masks[i] = f.u32le();
    h.hasMasks = true;
  }
  if (h.headerSize >= bmp::kV3HeaderSize) h.masks[3] = f.u32le();
  return h;
}

void CheckFormat(const Header& h) {
  const uint16_t bits = h.bitCount;
  enforce<EInvalidGraphic>(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32,
                           msg::kUnsupportedBitmap);
  switch (h.compression) {
    case bmp::kRgb:
      break;
    case bmp::kRle8:
      enforce<EInvalidGraphic>(bits == 8, msg::kInvalidBitmap);
      break;
    case bmp::kRle4:
      enforce<EInvalidGraphic>(bits == 4, msg::kInvalidBitmap);
      break;
    case bmp::kBitFields:
    case bmp::kAlphaBitFields:
      enforce<EInvalidGraphic>(bits == 16 || bits == 32, msg::kInvalidBitmap);
      break;
    default:
      throw EInvalidGraphic(msg::kUnsupportedBitmap);
  }
  enforce<EInvalidGraphic>(h.width >= 0 && h.height != INT32_MIN, msg::kInvalidBitmap);
  // Compressed rows are always stored bottom-up.
  enforce<EInvalidGraphic>(h.height >= 0 || h.compression == bmp::kRgb || h.compression == bmp::kBitFields ||
                               h.compression == bmp::kAlphaBitFields,
                           msg::kInvalidBitmap);
}

TPixelFormat TargetFormat(uint16_t bits) {
  switch (bits) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 32:
      return pf32bit;
    default:
      return pf24bit;  // 16 and 24
  }
}

// Reads the colour table that follows the header (and its masks) into the palette; entries the
// file does not give stay black.
void ReadColourTable(ByteReader& r, const Header& h, std::vector<TRGBQuad>& palette) {
  std::fill(palette.begin(), palette.end(), TRGBQuad{});
  if (h.bitCount > 8) return;
  const uint32_t entrySize = h.core ? 3 : 4;
  uint64_t count = h.coloursUsed ? h.coloursUsed : (uint64_t(1) << h.bitCount);
  enforce<EInvalidGraphic>(count <= 256, msg::kInvalidColourTable);
  if (h.core && h.dataOffset > r.pos()) {
    // A core header has no count: the table runs up to the pixels, at most 2^bits entries.
    count = std::min<uint64_t>(count, (h.dataOffset - r.pos()) / entrySize);
  }
  count = std::min<uint64_t>(count, palette.size());
  for (uint64_t i = 0; i < count; ++i) {
    const auto e = r.bytes(entrySize);
    palette[size_t(i)] = TRGBQuad{e[0], e[1], e[2], 0};
  }
}

// Bytes of one file row: the pixels' bits rounded up to whole 32-bit words.
uint64_t FileStride(int width, int bitCount) { return (uint64_t(width) * uint64_t(bitCount) + 31) / 32 * 4; }

// One colour channel of a bit-field pixel, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      max = m >> shift;
    }
  }
  uint8_t operator()(uint32_t pixel) const {
    if (!max) return 0;
    const uint64_t v = (pixel & mask) >> shift;
    return uint8_t((v * 255 + max / 2) / max);
  }
};

void DecodeBitFields(ByteReader& r, const Header& h, TBitmapBuilder& out, int width, int height, bool topDown) {
  uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  const bool bitFields = h.compression == bmp::kBitFields || h.compression == bmp::kAlphaBitFields;
  if (!bitFields) {
    // Plain 16-bit pixels are 5-5-5.
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
    masks[3] = 0;
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  const uint64_t fileStride = FileStride(width, h.bitCount);
  const size_t step = h.bitCount / 8;
  for (int i = 0; i < height; ++i) {
    const uint8_t* in = r.bytes(fileStride).data();
    uint8_t* row = out.Row(topDown ? i : height - 1 - i);
    for (int x = 0; x < width; ++x, in += step) {
      const uint32_t v = step == 2 ? uint32_t(in[0] | (in[1] << 8))
                                   : uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) |
                                         (uint32_t(in[3]) << 24);
      if (step == 2) {
        uint8_t* p = row + size_t(x) * 3;
        p[0] = blue(v);
        p[1] = green(v);
        p[2] = red(v);
      } else {
        uint8_t* p = row + size_t(x) * 4;
        p[0] = blue(v);
        p[1] = green(v);
        p[2] = red(v);
        p[3] = alpha(v);
      }
    }
  }
}

// The bytes of RLE data: the size the header gives, when the file holds that much, else the rest
// of the file.
uint64_t RleLength(const Header& h, uint64_t available) {
  return h.imageSize && h.imageSize <= available ? h.imageSize : available;
}

// RLE8 and RLE4; file row 0 is the bottom row. Decoding stops at the size of the image: pixels
// past the end of a row are dropped (encoders do write runs into the row padding), jumps stop at
// the right edge, and once every row has been reached the rest of the data is not read.
// Returns the bytes taken.
size_t DecodeRle(ByteReader& r, TBitmapBuilder& out, int width, int height, bool rle4) {
  const TPixelFormat pf = rle4 ? pf4bit : pf8bit;
  int x = 0;
  int y = 0;
  auto put = [&](int index) { SetPixelIndex(out.Row(height - 1 - y), x++, pf, index); };
  for (;;) {
    if (y >= height) {
      if (r.remaining() >= 2 && r.peek(0) == 0 && r.peek(1) == 1) r.skip(2);  // the end mark
      return r.pos();
    }
    if (r.remaining() < 2) {
      // A stream may end without its end mark once the last row is complete.
      enforce<EReadError>(y == height - 1 && x == width, msg::kBitmapTruncated);
      return r.pos();
    }
    const int count = r.u8();
    const int value = r.u8();
    if (count > 0) {
      const int shown = std::min(count, width - x);
      for (int k = 0; k < shown; ++k) put(rle4 ? ((k & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return r.pos();
      case 2: {  // jump right and up
        const int dx = r.u8();
        const int dy = r.u8();
        x = std::min(x + dx, width);
        y += dy;
        break;
      }
      default: {  // absolute block of `value` pixels, padded to an even byte count
        const size_t bytes = rle4 ? size_t(value + 1) / 2 : size_t(value);
        const auto data = r.bytes(bytes);
        const int shown = std::min(value, width - x);
        for (int k = 0; k < shown; ++k) put(rle4 ? ((k & 1) ? data[k / 2] & 0x0F : data[k / 2] >> 4) : data[k]);
        if ((bytes & 1) && r.remaining()) r.skip(1);
      }
    }
  }
}

size_t Decode(std::span<const uint8_t> data, TBitmap& bitmap) {
  ByteReader r(data, msg::kBitmapTruncated);
  Header h = ReadHeader(r);
  CheckFormat(h);
  const bool topDown = h.height < 0;
  const int width = int(h.width);
  const int height = int(topDown ? -h.height : h.height);
  const TPixelFormat pf = TargetFormat(h.bitCount);
  try {
    CheckBitmapSize(h.width, topDown ? -h.height : h.height, pf);
  } catch (const EInvalidGraphic&) {
    throw EInvalidGraphic(msg::kBitmapTooLarge);
  }
  const bool bitFields = h.compression == bmp::kBitFields || h.compression == bmp::kAlphaBitFields;
  if (bitFields && !h.hasMasks) {
    // A 40-byte header keeps its masks right after it.
    for (int i = 0; i < 3; ++i) h.masks[i] = r.u32le();
    if (h.compression == bmp::kAlphaBitFields) h.masks[3] = r.u32le();
  }
  std::vector<TRGBQuad> palette(size_t(PaletteSizeOf(pf)));
  ReadColourTable(r, h, palette);

  uint64_t offset = h.dataOffset;
  if (offset == 0) offset = r.pos();
  enforce<EInvalidGraphic>(offset >= bmp::kFileHeaderSize + h.headerSize, msg::kInvalidBitmap);
  enforce<EReadError>(offset <= data.size(), msg::kBitmapTruncated);
  const bool rle = h.compression == bmp::kRle8 || h.compression == bmp::kRle4;
  const uint64_t fileStride = FileStride(width, h.bitCount);
  const uint64_t rleLength = rle ? RleLength(h, data.size() - offset) : 0;
  if (!rle) {
    // The whole pixel block must be there before it is allocated.
    uint64_t need = 0;
    enforce<EReadError>(checked_mul(fileStride, uint64_t(height), need) && in_bounds(offset, need, data.size()),
                        msg::kBitmapTruncated);
  } else {
    // Only runs paint pixels, at most 255 for two bytes; what jumps and line ends pass over stays
    // index 0. Data that cannot paint half of a large image is too short for it.
    enforce<EReadError>(ClaimFitsData(uint64_t(width) * uint64_t(height), rleLength / 2 * 255), msg::kBitmapTruncated);
  }

  TBitmapBuilder out(width, height, pf);
  out.Palette() = palette;
  r.seek(offset);
  if (out.Bitmap().Empty()) {
    bitmap = out.Take();
    return size_t(offset);
  }
  if (rle) {
    out.Clear();
    ByteReader pixels = r.sub(rleLength);
    const size_t used = DecodeRle(pixels, out, width, height, h.compression == bmp::kRle4);
    bitmap = out.Take();
    return size_t(offset + used);
  }
  const bool asStored = h.bitCount != 16 && (h.bitCount != 32 || !bitFields ||
                                             (h.masks[0] == 0x00FF0000 && h.masks[1] == 0x0000FF00 &&
                                              h.masks[2] == 0x000000FF && (h.masks[3] == 0 || h.masks[3] == 0xFF000000)));
  if (asStored) {
    // File rows have the same padded length as the bitmap's.
    for (int i = 0; i < height; ++i) std::memcpy(out.Row(topDown ? i : height - 1 - i), r.bytes(fileStride).data(), size_t(fileStride));
    if (h.bitCount == 32 && bitFields && h.masks[3] == 0)
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.Row(y)[size_t(x) * 4 + 3] = 0;
  } else {
    DecodeBitFields(r, h, out, width, height, topDown);
  }
  bitmap = out.Take();
  return r.pos();
}

}  // namespace

size_t DecodeBMP(std::span<const uint8_t> data, TBitmap& bitmap) {
  try {
    return Decode(data, bitmap);
  } catch (const EReadError& e) {
    // Every short read of the file is the format's own error.
    throw EInvalidGraphic(e.Message());
  }
}

}  // namespace vl
