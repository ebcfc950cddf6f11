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

// LZW data decoded a piece at a time: each Read goes on where the one before stopped, so a frame
// can be decoded row by row into wherever its rows go, without the whole frame's indices at once.
// codeSize must be kMinLZWCodeSize..kMaxLZWCodeSize.
class LZWDecoder {
 public:
  LZWDecoder(std::span<const uint8_t> data, int codeSize);
  // Writes up to `count` more indices at `out`; returns how many. Fewer than asked only where the
  // data ends or where a first code after a clear code names no table entry (damaged data: what
  // was decoded so far stays); every later Read then gives none.
  size_t Read(uint8_t* out, size_t count);

 private:
  // The last `length` bytes of string(code), or their first `count` bytes when fewer fit, written
  // at out; returns how many were written.
  size_t WriteTail(int code, size_t length, uint8_t* out, size_t count) const;

  // The string table: each entry is an earlier entry (its prefix) and one more byte; the first
  // byte and the length of its string are kept so that a string is written back to front
  // straight into the output.
  uint16_t prefix_[kMaxCodes];
  uint8_t last_[kMaxCodes];
  uint8_t first_[kMaxCodes];
  uint16_t length_[kMaxCodes];
  std::span<const uint8_t> data_;
  int codeSize_;
  int next_;
  int width_;
  bool firstCode_ = true;
  bool stopped_ = false;
  int previous_ = 0;
  uint64_t bits_ = 0;
  int bitCount_ = 0;
  size_t in_ = 0;
  // The end of a string a Read could not write whole, for the next one.
  int tailCode_ = 0;
  size_t tailLength_ = 0;
};

// Decodes LZW data into at most `count` indices at `out`; returns how many were written (as one
// Read of an LZWDecoder).
size_t DecodeLZW(std::span<const uint8_t> data, int codeSize, uint8_t* out, size_t count);

// The rows of a frame's image data in stored order, `width` indices each (those the data does not
// reach 0): rows decoded one at a time, so that no buffer of the whole frame's indices is needed.
class DecodedRows {
 public:
  DecodedRows(std::span<const uint8_t> data, int codeSize, int width);
  // The next row; valid until the next call.
  const uint8_t* Next();
  // The next row written at out (width bytes).
  void NextInto(uint8_t* out);

 private:
  LZWDecoder decoder_;
  std::vector<uint8_t> row_;
};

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
