// GIF LZW encoding: the string table, the two encoders and the image data in sub-blocks.
#include <algorithm>
#include <cstring>

#include "codecs/gif/gif_lzw.h"
#include "codecs/gif/gif_structures.h"
#include "codecs/messages.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace gif {

// The packed codes cut into sub-blocks of 254 bytes as they come (the last one shorter), each
// handed on with its length byte once full.
class SubBlocks {
 public:
  explicit SubBlocks(const TGIFOutput::Sink& put) : put_(put) {}
  void Add(uint8_t b) {
    block_[++size_] = b;
    if (size_ == 254) Emit();
  }
  void Finish() {
    if (size_ > 0) Emit();
    const uint8_t terminator = 0;
    put_(std::span<const uint8_t>(&terminator, 1));
  }

 private:
  void Emit() {
    block_[0] = uint8_t(size_);
    put_(std::span<const uint8_t>(block_, size_t(size_) + 1));
    size_ = 0;
  }

  const TGIFOutput::Sink& put_;
  uint8_t block_[255] = {};
  int size_ = 0;
};

// Codes packed least significant bit first, each byte written once its 8 bits are full.
class BitPacker {
 public:
  explicit BitPacker(SubBlocks& out) : out_(out) {}
  void Put(uint32_t code, int width) {
    acc_ |= uint64_t(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      out_.Add(uint8_t(acc_));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  void Flush() {
    if (count_ > 0) out_.Add(uint8_t(acc_));
    acc_ = 0;
    count_ = 0;
  }

 private:
  SubBlocks& out_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

// The palette indices of a bitmap row by row, read in place for 8 bits and unpacked for fewer.
class IndexRows {
 public:
  explicit IndexRows(const TBitmap& bitmap) : bitmap_(bitmap), row_(size_t(bitmap.Width())) {}
  int Height() const { return bitmap_.Height(); }
  std::span<const uint8_t> Row(int y) {
    const uint8_t* row = bitmap_.ScanLine(y);
    const TPixelFormat pf = bitmap_.PixelFormat();
    if (pf == pf8bit) return {row, row_.size()};
    for (size_t x = 0; x < row_.size(); ++x) row_[x] = uint8_t(GetPixelIndex(row, int(x), pf));
    return row_;
  }

 private:
  const TBitmap& bitmap_;
  std::vector<uint8_t> row_;
};

}  // namespace gif

namespace {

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

void TGIFOutput::WriteLZWStream(const TBitmap& bitmap, const Sink& put) {
  const TPixelFormat pf = bitmap.PixelFormat();
  enforce<EInvalidGraphic>(IsIndexed(pf), msg::kGifFormatNotSupported);
  FCodeSize = pf == pf1bit ? 3 : pf == pf4bit ? 5 : 9;
  FClear = uint16_t(1 << (FCodeSize - 1));
  FEnd = uint16_t(FClear + 1);
  const uint8_t minimum = uint8_t(FCodeSize - 1);
  put(std::span<const uint8_t>(&minimum, 1));
  gif::SubBlocks blocks(put);
  gif::BitPacker packer(blocks);
  gif::IndexRows rows(bitmap);
  if (UseLZW) {
    EncodeLZW(rows, packer);
  } else {
    EncodeUncompressed(rows, packer);
  }
  packer.Flush();
  blocks.Finish();
}

void TGIFOutput::GetLZWStream(std::vector<uint8_t>& out, const TBitmap& bitmap) {
  WriteLZWStream(bitmap, [&](std::span<const uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); });
}

void TGIFOutput::EncodeLZW(gif::IndexRows& rows, gif::BitPacker& packer) {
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
  int prefix = -1;
  for (int y = 0; y < rows.Height(); ++y) {
    for (const uint8_t index : rows.Row(y)) {
      const int c = index;
      if (prefix < 0) {
        prefix = c;
        continue;
      }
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
  }
  if (prefix >= 0) writeData(prefix);
  packer.Put(FEnd, decoder.width());
}

void TGIFOutput::EncodeUncompressed(gif::IndexRows& rows, gif::BitPacker& packer) {
  const int width = FCodeSize;
  // A clear code before the decoder's table reaches 2^width entries keeps every code this wide.
  const int limit = (1 << FCodeSize) - 1;
  packer.Put(FClear, width);
  int counter = FClear + 2;
  for (int y = 0; y < rows.Height(); ++y) {
    for (const uint8_t index : rows.Row(y)) {
      packer.Put(index, width);
      if (++counter == limit) {
        packer.Put(FClear, width);
        counter = FClear + 2;
      }
    }
  }
  packer.Put(FEnd, width);
}

}  // namespace vl
