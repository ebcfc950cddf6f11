// The structures of a GIF file as the codec reads and writes them, and the LZW coding of its image
// data. Private to codecs/gif.
//
// A file: "GIF87a" or "GIF89a"; the logical screen descriptor (width, height, a packed byte, the
// background colour index, the aspect ratio); an optional global colour table; then blocks, each
// opened by an introducer byte: 0x21 an extension (a label, then data sub-blocks), 0x2C an image
// (descriptor, optional local colour table, minimum code size, data sub-blocks), 0x3B the trailer.
// A sub-block is a size byte s and s bytes; a size byte 0 ends a sequence of them. All numbers
// are little-endian.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace vl::gif {

inline constexpr uint8_t kExtensionIntroducer = 0x21;
inline constexpr uint8_t kImageIntroducer = 0x2C;
inline constexpr uint8_t kTrailer = 0x3B;

inline constexpr uint8_t kGraphicControlLabel = 0xF9;
inline constexpr uint8_t kApplicationLabel = 0xFF;

// The smallest stream the reader looks at: signature, screen descriptor and one byte more.
inline constexpr size_t kMinimumFileSize = 14;
// Left, top, width, height and the packed byte of an image descriptor.
inline constexpr size_t kImageDescriptorSize = 9;
// The first sub-block of an application extension: an identifier of 8 bytes and a code of 3.
inline constexpr uint8_t kApplicationBlockSize = 11;
inline constexpr char kLoopApplication[] = "NETSCAPE2.0";

// Packed byte of the screen descriptor.
inline constexpr uint8_t kGlobalTableFlag = 0x80;
// Packed byte of an image descriptor.
inline constexpr uint8_t kLocalTableFlag = 0x80;
inline constexpr uint8_t kInterlaceFlag = 0x40;
// Packed byte of a graphic control extension.
inline constexpr uint8_t kTransparentFlag = 0x01;
inline constexpr uint8_t kUserInputFlag = 0x02;

// LZW: codes are 3 to 12 bits wide, so a string table holds at most 4096 entries.
inline constexpr int kMaxCodeBits = 12;
inline constexpr int kMaxCodes = 1 << kMaxCodeBits;
// The minimum code sizes a stream may name: a table of 4 roots up to one of 2048, whose first
// code is then already 12 bits wide.
inline constexpr int kMinLZWCodeSize = 2;
inline constexpr int kMaxLZWCodeSize = 11;

// The most indices `bytes` bytes of LZW data with this minimum code size can decode to: every
// code has at least codeSize + 1 bits, and the i-th code after a clear code stands for at most i
// indices (at most 4096 once the table is full). Frames that claim more pixels than their data
// can give are held to what it can give (see the reader).
uint64_t MaxDecodedIndices(uint64_t bytes, int codeSize);

// Decodes LZW data into at most `count` indices at `out`; returns how many were written. Stops
// at the end of the data, after `count` indices, or at a first code after a clear code that
// names no table entry (damaged data: what was decoded so far stays). codeSize must be
// kMinLZWCodeSize..kMaxLZWCodeSize.
size_t DecodeLZW(std::span<const uint8_t> data, int codeSize, uint8_t* out, size_t count);

// Display row of the s-th stored row of an interlaced image of `height` rows: rows 0, 8, 16 ...,
// then 4, 12 ..., then 2, 6 ..., then 1, 3, 5 ...
int InterlacedRow(int stored, int height);

}  // namespace vl::gif

namespace vl::gif {

// A frame's image data as read, decoded on the frame's first use: the sub-blocks joined, the
// minimum code size (checked), and the bitmap the data is decoded into.
struct PendingPixels {
  std::vector<uint8_t> data;
  int codeSize = kMinLZWCodeSize;
  bool interlaced = false;
  int width = 0;
  int height = 0;
  TPixelFormat format = pf8bit;
  std::vector<TRGBQuad> palette;  // 2, 16 or 256 entries, as the format has
};

// The bitmap of pending image data (sizes already checked against the caps).
TBitmap DecodePending(const PendingPixels& pending);

}  // namespace vl::gif
