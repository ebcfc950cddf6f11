// GIF LZW decoding and the row order of interlaced frames.
#include <algorithm>
#include <bit>
#include <cstring>

#include "codecs/gif/gif_lzw.h"
#include "codecs/gif/gif_structures.h"
#include "codecs/messages.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace gif {

namespace {

uint64_t LittleEndian64(uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(v);
  return v;
}

}  // namespace

uint64_t MaxDecodedIndices(uint64_t bytes, int codeSize) {
  const uint64_t codes = bytes * 8 / uint64_t(codeSize + 1);
  const uint64_t ramp = std::min<uint64_t>(codes, kMaxCodes);
  return ramp * (ramp + 1) / 2 + (codes - ramp) * kMaxCodes;
}

size_t DecodeLZW(std::span<const uint8_t> data, int codeSize, uint8_t* out, size_t count) {
  // The string table: each entry is an earlier entry (its prefix) and one more byte; the first
  // byte and the length of its string are kept so that a string is written back to front
  // straight into the output.
  uint16_t prefix[kMaxCodes];
  uint8_t last[kMaxCodes];
  uint8_t first[kMaxCodes];
  uint16_t length[kMaxCodes];
  const int clear = 1 << codeSize;
  const int end = clear + 1;
  const int base = clear + 2;
  for (int i = 0; i < clear; ++i) {
    prefix[i] = 0;
    last[i] = first[i] = uint8_t(i);  // roots wider than a byte keep their low bits
    length[i] = 1;
  }

  int next = base;
  int width = codeSize + 1;
  bool firstCode = true;
  int previous = 0;
  uint64_t bits = 0;
  int bitCount = 0;
  size_t in = 0;
  size_t pos = 0;

  // Writes string(code), cut at the end of the output.
  auto emit = [&](int code) {
    size_t len = length[code];
    int p = code;
    if (len > count - pos) {
      for (size_t skip = len - (count - pos); skip > 0; --skip) p = prefix[p];
      len = count - pos;
    }
    uint8_t* o = out + pos + len;
    while (o > out + pos) {
      *--o = last[p];
      p = prefix[p];
    }
    pos += len;
  };

  const size_t size = data.size();
  while (pos < count) {
    if (bitCount < width) {
      if (in + 8 <= size) {
        // Eight bytes at once; the bytes that do not fit stay for the next refill.
        uint64_t word;
        std::memcpy(&word, data.data() + in, 8);
        word = LittleEndian64(word);
        bits |= word << bitCount;
        in += size_t(63 - bitCount) >> 3;
        bitCount |= 56;
      } else {
        while (bitCount < width) {
          if (in >= size) return pos;
          bits |= uint64_t(data[in++]) << bitCount;
          bitCount += 8;
        }
      }
    }
    int code = int(bits & ((1u << width) - 1));
    bits >>= width;
    bitCount -= width;

    if (code == end) continue;  // nothing; decoding goes on while data lasts
    if (firstCode) {
      next = base;
      width = codeSize + 1;
      if (code == clear) continue;
      // A first code must be a root: any other names no entry, and the data is damaged.
      if (code > clear) return pos;
      out[pos++] = last[code];
      previous = code;
      firstCode = false;
      continue;
    }
    if (code == clear) {
      next = base;
      width = codeSize + 1;
      firstCode = true;
      continue;
    }
    if (next < kMaxCodes) {
      // A code at or beyond the next free one stands for that one: the previous string and its
      // own first byte.
      const bool known = code < next;
      prefix[next] = uint16_t(previous);
      last[next] = known ? first[code] : first[previous];
      first[next] = first[previous];
      length[next] = uint16_t(length[previous] + 1);
      if (!known) code = next;
      ++next;
      emit(code);
      if (next == (1 << width) && width < kMaxCodeBits) ++width;
    } else {
      // A full table takes no entries until a clear code comes; every code names one.
      emit(code);
    }
    previous = code;
  }
  return pos;
}

int InterlacedRow(int stored, int height) {
  const int pass1 = (height + 7) / 8;
  const int pass2 = (height + 3) / 8;
  const int pass3 = (height + 1) / 4;
  if (stored < pass1) return stored * 8;
  stored -= pass1;
  if (stored < pass2) return 4 + stored * 8;
  stored -= pass2;
  if (stored < pass3) return 2 + stored * 4;
  return 1 + (stored - pass3) * 2;
}

namespace {

// Packs one index a pixel into rows of the format (interlaced: stored row s goes to its display
// row). Indices keep the bits the format holds.
void PackRows(const uint8_t* indices, int width, int height, TPixelFormat pf, uint8_t* bits, size_t stride,
              bool interlaced) {
  for (int s = 0; s < height; ++s) {
    const uint8_t* src = indices + size_t(s) * size_t(width);
    uint8_t* row = bits + size_t(interlaced ? InterlacedRow(s, height) : s) * stride;
    switch (pf) {
      case pf8bit:
        std::memcpy(row, src, size_t(width));
        break;
      case pf4bit: {
        int x = 0;
        for (; x + 1 < width; x += 2) row[x >> 1] = uint8_t((src[x] << 4) | (src[x + 1] & 0x0F));
        if (x < width) row[x >> 1] = uint8_t(src[x] << 4);
        break;
      }
      default: {
        int x = 0;
        for (; x + 8 <= width; x += 8) {
          uint8_t b = 0;
          for (int k = 0; k < 8; ++k) b = uint8_t((b << 1) | (src[x + k] & 1));
          row[x >> 3] = b;
        }
        if (x < width) {
          uint8_t b = 0;
          for (int k = 0; x + k < width; ++k) b |= uint8_t((src[x + k] & 1) << (7 - k));
          row[x >> 3] = b;
        }
      }
    }
  }
}

// Decodes into a bitmap block whose padding and unreached pixels read as index 0.
void DecodeInto(std::span<const uint8_t> data, int codeSize, int width, int height, TPixelFormat pf, uint8_t* bits,
                size_t stride, bool interlaced) {
  const size_t count = size_t(width) * size_t(height);
  if (count == 0) return;
  if (pf == pf8bit && stride == size_t(width) && !interlaced) {
    const size_t n = DecodeLZW(data, codeSize, bits, count);
    std::memset(bits + n, 0, count - n);
    return;
  }
  std::vector<uint8_t> indices(count);
  const size_t n = DecodeLZW(data, codeSize, indices.data(), count);
  std::memset(indices.data() + n, 0, count - n);
  std::memset(bits, 0, stride * size_t(height));
  PackRows(indices.data(), width, height, pf, bits, stride, interlaced);
}

void CheckCodeSize(int codeSize) {
  enforce<EInvalidGraphic>(codeSize >= kMinLZWCodeSize && codeSize <= kMaxLZWCodeSize, msg::kGifInvalidFile);
}

}  // namespace

TBitmap DecodePending(const PendingPixels& pending) {
  if (pending.width == 0 || pending.height == 0) {
    TBitmap empty;
    empty.SetPixelFormat(pending.format);
    empty.SetSize(pending.width, pending.height);
    empty.SetColorTable(pending.palette);
    return empty;
  }
  TBitmapBuilder builder(pending.width, pending.height, pending.format);
  builder.Palette() = pending.palette;
  DecodeInto(pending.data, pending.codeSize, pending.width, pending.height, pending.format, builder.Row(0),
             builder.Bitmap().Stride(), pending.interlaced);
  return builder.Take();
}

}  // namespace gif

void DecodeGIFLZW(std::span<const uint8_t> data, TBitmap& bitmap, int codeSize) {
  gif::CheckCodeSize(codeSize);
  enforce<EInvalidGraphic>(IsIndexed(bitmap.PixelFormat()), msg::kGifFormatNotSupported);
  if (bitmap.Empty()) return;
  gif::DecodeInto(data, codeSize, bitmap.Width(), bitmap.Height(), bitmap.PixelFormat(), bitmap.Bits(),
                  bitmap.Stride(), false);
}

namespace {

// Rows reordered: with `toDisplay`, stored (interlaced) order into display order, else back.
void ReorderRows(TBitmap& bitmap, bool toDisplay) {
  const int height = bitmap.Height();
  if (height < 2) return;
  const size_t stride = bitmap.Stride();
  std::vector<uint8_t> copy(bitmap.Bits(), bitmap.Bits() + stride * size_t(height));
  for (int s = 0; s < height; ++s) {
    const int d = gif::InterlacedRow(s, height);
    const int from = toDisplay ? s : d;
    const int to = toDisplay ? d : s;
    std::memcpy(bitmap.ScanLine(to), copy.data() + size_t(from) * stride, stride);
  }
}

}  // namespace

void DeinterlaceRows(TBitmap& bitmap) { ReorderRows(bitmap, true); }
void InterlaceRows(TBitmap& bitmap) { ReorderRows(bitmap, false); }

}  // namespace vl
