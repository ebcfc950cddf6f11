// The structures of a BMP file, shared by its reader and writer.
#pragma once

#include <cstdint>

namespace vl::bmp {

inline constexpr uint32_t kFileHeaderSize = 14;
inline constexpr uint32_t kCoreHeaderSize = 12;   // OS/2 1.x: 16-bit sides, 3-byte colours
inline constexpr uint32_t kInfoHeaderSize = 40;   // Windows 3
inline constexpr uint32_t kV2HeaderSize = 52;     // + red, green, blue masks
inline constexpr uint32_t kV3HeaderSize = 56;     // + alpha mask
inline constexpr uint32_t kV4HeaderSize = 108;    // + colour space
inline constexpr uint32_t kV5HeaderSize = 124;    // + intent and profile
inline constexpr uint32_t kOs2MinHeaderSize = 16;
inline constexpr uint32_t kOs2MaxHeaderSize = 64;

// Compression codes of the Windows headers.
inline constexpr uint32_t kRgb = 0;
inline constexpr uint32_t kRle8 = 1;
inline constexpr uint32_t kRle4 = 2;
inline constexpr uint32_t kBitFields = 3;  // in an OS/2 2.x header: Huffman 1D
inline constexpr uint32_t kJpeg = 4;       // in an OS/2 2.x header: RLE24
inline constexpr uint32_t kPng = 5;
inline constexpr uint32_t kAlphaBitFields = 6;

// What the header says, whatever its kind.
struct Header {
  uint32_t dataOffset = 0;  // from the start of the file; 0 = right after the colour table
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // as stored: negative for top-down rows
  uint16_t bitCount = 0;
  uint32_t compression = kRgb;
  uint32_t imageSize = 0;
  uint32_t coloursUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool hasMasks = false;
  bool core = false;  // 3-byte colour-table entries
};

}  // namespace vl::bmp
