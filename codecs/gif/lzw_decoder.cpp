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

LZWDecoder::LZWDecoder(std::span<const uint8_t> data, int codeSize)
    : data_(data), codeSize_(codeSize), next_((1 << codeSize) + 2), width_(codeSize + 1) {
  for (int i = 0; i < (1 << codeSize); ++i) {
    prefix_[i] = 0;
    last_[i] = first_[i] = uint8_t(i);  // roots wider than a byte keep their low bits
    length_[i] = 1;
  }
}

size_t LZWDecoder::WriteTail(int code, size_t length, uint8_t* out, size_t count) const {
  int p = code;
  if (length > count) {
    for (size_t skip = length - count; skip > 0; --skip) p = prefix_[p];
    length = count;
  }
  for (uint8_t* o = out + length; o > out;) {
    *--o = last_[p];
    p = prefix_[p];
  }
  return length;
}

size_t LZWDecoder::Read(uint8_t* out, size_t count) {
  size_t pos = 0;
  if (tailLength_ > 0) {
    pos = WriteTail(tailCode_, tailLength_, out, count);
    tailLength_ -= pos;
  }
  if (stopped_) return pos;
  const int clear = 1 << codeSize_;
  const int end = clear + 1;
  const int base = clear + 2;
  // The state in locals while the codes are read.
  int next = next_;
  int width = width_;
  bool firstCode = firstCode_;
  int previous = previous_;
  uint64_t bits = bits_;
  int bitCount = bitCount_;
  size_t in = in_;
  const uint8_t* data = data_.data();
  const size_t size = data_.size();

  // Writes string(code), cut at the end of the output; the rest waits for the next Read.
  auto emit = [&](int code) {
    const size_t len = length_[code];
    if (len > count - pos) {
      const size_t room = count - pos;
      tailCode_ = code;
      tailLength_ = len - room;
      // The first `room` bytes of the string: the ones before its last tailLength_.
      int p = code;
      for (size_t skip = tailLength_; skip > 0; --skip) p = prefix_[p];
      WriteTail(p, room, out + pos, room);
      pos = count;
      return;
    }
    int p = code;
    uint8_t* o = out + pos + len;
    while (o > out + pos) {
      *--o = last_[p];
      p = prefix_[p];
    }
    pos += len;
  };

  while (pos < count) {
    if (bitCount < width) {
      if (in + 8 <= size) {
        // Eight bytes at once; the bytes that do not fit stay for the next refill.
        uint64_t word;
        std::memcpy(&word, data + in, 8);
        word = LittleEndian64(word);
        bits |= word << bitCount;
        in += size_t(63 - bitCount) >> 3;
        bitCount |= 56;
      } else {
        while (bitCount < width) {
          if (in >= size) {
            stopped_ = true;
            break;
          }
          bits |= uint64_t(data[in++]) << bitCount;
          bitCount += 8;
        }
        if (stopped_) break;
      }
    }
    int code = int(bits & ((1u << width) - 1));
    bits >>= width;
    bitCount -= width;

    if (code == end) continue;  // nothing; decoding goes on while data lasts
    if (firstCode) {
      next = base;
      width = codeSize_ + 1;
      if (code == clear) continue;
      // A first code must be a root: any other names no entry, and the data is damaged.
      if (code > clear) {
        stopped_ = true;
        break;
      }
      out[pos++] = last_[code];
      previous = code;
      firstCode = false;
      continue;
    }
    if (code == clear) {
      next = base;
      width = codeSize_ + 1;
      firstCode = true;
      continue;
    }
    if (next < kMaxCodes) {
      // A code at or beyond the next free one stands for that one: the previous string and its
      // own first byte.
      const bool known = code < next;
      prefix_[next] = uint16_t(previous);
      last_[next] = known ? first_[code] : first_[previous];
      first_[next] = first_[previous];
      length_[next] = uint16_t(length_[previous] + 1);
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
  next_ = next;
  width_ = width;
  firstCode_ = firstCode;
  previous_ = previous;
  bits_ = bits;
  bitCount_ = bitCount;
  in_ = in;
  return pos;
}

size_t DecodeLZW(std::span<const uint8_t> data, int codeSize, uint8_t* out, size_t count) {
  return LZWDecoder(data, codeSize).Read(out, count);
}

DecodedRows::DecodedRows(std::span<const uint8_t> data, int codeSize, int width)
    : decoder_(data, codeSize), row_(size_t(width)) {}

const uint8_t* DecodedRows::Next() {
  NextInto(row_.data());
  return row_.data();
}

void DecodedRows::NextInto(uint8_t* out) {
  const size_t n = decoder_.Read(out, row_.size());
  std::memset(out + n, 0, row_.size() - n);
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

// Packs one row of indices (one a pixel) into a row of the format, which it fills to its stride:
// indices keep the bits the format holds, and the padding is 0.
void PackRow(const uint8_t* src, int width, TPixelFormat pf, uint8_t* row, size_t stride) {
  size_t used = 0;
  switch (pf) {
    case pf8bit:
      std::memcpy(row, src, size_t(width));
      used = size_t(width);
      break;
    case pf4bit: {
      int x = 0;
      for (; x + 1 < width; x += 2) row[x >> 1] = uint8_t((src[x] << 4) | (src[x + 1] & 0x0F));
      if (x < width) row[x >> 1] = uint8_t(src[x] << 4);
      used = (size_t(width) + 1) / 2;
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
      used = (size_t(width) + 7) / 8;
    }
  }
  std::memset(row + used, 0, stride - used);
}

// Decodes into a bitmap block whose padding and unreached pixels read as index 0, a row at a
// time (interlaced: stored row s goes to its display row): beside the block itself only one row
// of indices is needed.
void DecodeInto(std::span<const uint8_t> data, int codeSize, int width, int height, TPixelFormat pf, uint8_t* bits,
                size_t stride, bool interlaced) {
  if (width == 0 || height == 0) return;
  if (pf == pf8bit && stride == size_t(width) && !interlaced) {
    const size_t count = size_t(width) * size_t(height);
    const size_t n = DecodeLZW(data, codeSize, bits, count);
    std::memset(bits + n, 0, count - n);
    return;
  }
  DecodedRows rows(data, codeSize, width);
  for (int s = 0; s < height; ++s) {
    uint8_t* row = bits + size_t(interlaced ? InterlacedRow(s, height) : s) * stride;
    if (pf == pf8bit) {
      rows.NextInto(row);
      std::memset(row + width, 0, stride - size_t(width));
    } else {
      PackRow(rows.Next(), width, pf, row, stride);
    }
  }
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
