// The LZW coding of GIF image data as the image class uses it: the decoder that fills a frame
// bitmap, the row order of interlaced frames, and the encoder with its string table.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace vl {

// Decodes the image data of one frame (the sub-blocks joined) into a bitmap that already has the
// frame's size, pixel format (1, 4 or 8 bits) and palette; rows are filled from the top in stored
// order. Indices wider than the pixel format keep their low bits; pixels the data does not reach
// keep index 0. codeSize 2..11, else EInvalidGraphic "Invalid file.".
void DecodeGIFLZW(std::span<const uint8_t> data, TBitmap& bitmap, int codeSize);

// Rows decoded in interlaced order into display order, and back.
void DeinterlaceRows(TBitmap& bitmap);
void InterlaceRows(TBitmap& bitmap);

// The string table of the encoder: keys (the prefix code shl 8 or the next index, 20 bits) to
// codes (12 bits), each slot holding key shl 12 or code. Open addressing over 8192 slots (32 KB,
// which stays in the first-level cache), at most half of them taken. The key 0xFFFFF never occurs
// (no prefix code reaches 4095), so a slot of all ones is empty.
class THashTable {
 public:
  static constexpr int kSize = 8192;

  THashTable();
  void Clear();
  void Insert(int32_t key, int16_t code);
  // The code stored for the key, or -1.
  int16_t Lookup(int32_t key) const;

 private:
  static uint32_t SlotOf(int32_t key) { return (uint32_t(key) * 0x9E3779B1u) >> (32 - 13); }

  std::vector<uint32_t> HashTable;
};

namespace gif {
class BitPacker;
class IndexRows;
}  // namespace gif

// The image data of one frame: the bitmap's indices, compressed with GIF LZW (or, without
// UseLZW, written as literal codes that any decoder reads without a string table), cut into
// sub-blocks, read from the bitmap row by row and handed on as they are made.
class TGIFOutput {
 public:
  // Receives the image data in pieces, in order.
  using Sink = std::function<void(std::span<const uint8_t>)>;

  TGIFOutput() = default;

  bool UseLZW = true;

  // Hands to `put`: the minimum code size byte, the data in sub-blocks of at most 254 bytes and
  // the zero terminator. EInvalidGraphic "File format not supported." for a bitmap of more than 8
  // bits per pixel. Interlacing is the caller's (InterlaceRows first).
  void WriteLZWStream(const TBitmap& bitmap, const Sink& put);
  // The same appended to out.
  void GetLZWStream(std::vector<uint8_t>& out, const TBitmap& bitmap);

 private:
  void EncodeLZW(gif::IndexRows& rows, gif::BitPacker& packer);
  void EncodeUncompressed(gif::IndexRows& rows, gif::BitPacker& packer);

  THashTable NewHashTable;
  // Initial code width (3, 5 or 9 for 1-, 4- and 8-bit pixels); the minimum code size written is
  // one less.
  uint8_t FCodeSize = 0;
  uint16_t FClear = 0;
  uint16_t FEnd = 0;
};

}  // namespace vl
