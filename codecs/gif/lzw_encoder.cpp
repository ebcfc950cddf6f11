// GIF LZW encoding: the string table, the two encoders and the image data in sub-blocks.
#include <algorithm>
#include <cstring>

#include "codecs/gif/gif_format.h"
#include "codecs/gif/gif_lzw.h"
#include "codecs/messages.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {

// Codes packed least significant bit first, each byte written once its 8 bits are full.
class BitPacker {
 public:
  explicit BitPacker(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint32_t code, int width) {
    acc_ |= uint64_t(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      out_.push_back(uint8_t(acc_));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  void Flush() {
    if (count_ > 0) out_.push_back(uint8_t(acc_));
    acc_ = 0;
    count_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

// What the decoder will do with the codes written: each code goes out as wide as the decoder
// reads it. After a clear code the decoder's table holds the roots and the two control codes;
// the first code then adds nothing, every later one adds an entry (until the table is full), and
// the width grows as soon as the next free code reaches 2^width.
class DecoderWidth {
 public:
  explicit DecoderWidth(int codeSize) : codeSize_(codeSize) { Reset(); }
  int width() const { return width_; }
  void Reset() {
    next_ = (1 << codeSize_) + 2;
    width_ = codeSize_ + 1;
    first_ = true;
  }
  // After a data code (not a clear or end code) has been written.
  void Data() {
    if (first_) {
      first_ = false;
      return;
    }
    if (next_ >= gif::kMaxCodes) return;
    ++next_;
    if (next_ == (1 << width_) && width_ < gif::kMaxCodeBits) ++width_;
  }

 private:
  int codeSize_;
  int next_ = 0;
  int width_ = 0;
  bool first_ = true;
};

}  // namespace

// ---- THashTable ----------------------------------------------------------------------------------

namespace {

constexpr uint32_t kEmptySlot = 0xFFFFFFFF;

}  // namespace

THashTable::THashTable() : HashTable(kSize, kEmptySlot) {}

void THashTable::Clear() { std::fill(HashTable.begin(), HashTable.end(), kEmptySlot); }

void THashTable::Insert(int32_t key, int16_t code) {
  uint32_t h = SlotOf(key);
  while (HashTable[h] != kEmptySlot) h = (h + 1) & (kSize - 1);
  HashTable[h] = (uint32_t(key) << 12) | (uint32_t(code) & 0xFFF);
}

int16_t THashTable::Lookup(int32_t key) const {
  for (uint32_t h = SlotOf(key);; h = (h + 1) & (kSize - 1)) {
    const uint32_t slot = HashTable[h];
    if (slot == kEmptySlot) return -1;
    if ((slot >> 12) == uint32_t(key)) return int16_t(slot & 0xFFF);
  }
}

// ---- TGIFOutput ----------------------------------------------------------------------------------

void TGIFOutput::BitmapToIndices(const TBitmap& bitmap) {
  const TPixelFormat pf = bitmap.PixelFormat();
  enforce<EInvalidGraphic>(IsIndexed(pf), msg::kGifFormatNotSupported);
  FCodeSize = pf == pf1bit ? 3 : pf == pf4bit ? 5 : 9;
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  InStream.resize(size_t(width) * size_t(height));
  uint8_t* out = InStream.data();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    if (pf == pf8bit) {
      std::memcpy(out, row, size_t(width));
    } else {
      for (int x = 0; x < width; ++x) out[x] = uint8_t(GetPixelIndex(row, x, pf));
    }
    out += width;
  }
}

void TGIFOutput::EncodeLZW() {
  OutStream.clear();
  OutStream.reserve(InStream.size() + 16);
  BitPacker packer(OutStream);
  FClear = uint16_t(1 << (FCodeSize - 1));
  FEnd = uint16_t(FClear + 1);
  DecoderWidth decoder(FCodeSize - 1);
  int next = 0;
  auto reset = [&] {
    NewHashTable.Clear();
    next = FClear + 2;
  };
  auto writeData = [&](int code) {
    packer.Put(uint32_t(code), decoder.width());
    decoder.Data();
  };
  auto writeClear = [&] {
    packer.Put(FClear, decoder.width());
    decoder.Reset();
  };

  reset();
  writeClear();
  if (!InStream.empty()) {
    int prefix = InStream[0];
    for (size_t i = 1; i < InStream.size(); ++i) {
      const int c = InStream[i];
      const int32_t key = (prefix << 8) | c;
      const int16_t found = NewHashTable.Lookup(key);
      if (found >= 0) {
        prefix = found;
        continue;
      }
      NewHashTable.Insert(key, int16_t(next));
      ++next;
      writeData(prefix);
      prefix = c;
      if (next == gif::kMaxCodes) {
        writeClear();
        reset();
      }
    }
    writeData(prefix);
  }
  packer.Put(FEnd, decoder.width());
  packer.Flush();
}

void TGIFOutput::EncodeUncompressed() {
  OutStream.clear();
  OutStream.reserve(InStream.size() * 2 + 16);
  BitPacker packer(OutStream);
  const int width = FCodeSize;
  FClear = uint16_t(1 << (FCodeSize - 1));
  FEnd = uint16_t(FClear + 1);
  // A clear code before the decoder's table reaches 2^width entries keeps every code this wide.
  const int limit = (1 << FCodeSize) - 1;
  packer.Put(FClear, width);
  int counter = FClear + 2;
  for (const uint8_t index : InStream) {
    packer.Put(index, width);
    if (++counter == limit) {
      packer.Put(FClear, width);
      counter = FClear + 2;
    }
  }
  packer.Put(FEnd, width);
  packer.Flush();
}

void TGIFOutput::GetLZWStream(std::vector<uint8_t>& out, const TBitmap& bitmap) {
  BitmapToIndices(bitmap);
  if (UseLZW) {
    EncodeLZW();
  } else {
    EncodeUncompressed();
  }
  out.reserve(out.size() + OutStream.size() + OutStream.size() / 254 + 3);
  out.push_back(uint8_t(FCodeSize - 1));
  // Sub-blocks of 254 bytes, then the rest.
  size_t pos = 0;
  while (OutStream.size() - pos >= 254) {
    out.push_back(254);
    out.insert(out.end(), OutStream.begin() + ptrdiff_t(pos), OutStream.begin() + ptrdiff_t(pos + 254));
    pos += 254;
  }
  if (pos < OutStream.size()) {
    out.push_back(uint8_t(OutStream.size() - pos));
    out.insert(out.end(), OutStream.begin() + ptrdiff_t(pos), OutStream.end());
  }
  out.push_back(0);
}

}  // namespace vl
