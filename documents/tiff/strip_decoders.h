// The strip decoders of the sample classes: LZW (TIFF compression 5), Deflate (compression 8,
// zlib-wrapped) and PackBits (32773), and the plain bytes of uncompressed strips. Each expands one
// strip piece by piece into buffers the caller hands in, so a page of any size costs one piece of
// memory beyond its bitmap, and none reads or writes past what it is given: data that would
// expand further than the strip needs (an LZW or Deflate bomb) costs no more than the strip.
//
// FillOrder 2 puts the first pixel of every byte in its least significant bit. As in libtiff, the
// bits of each byte of the strip as kept are reversed before anything else reads them, whatever
// the compression and the sample width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vl::tiff {

// One strip's sample bytes, in order.
class StripReader {
 public:
  virtual ~StripReader() = default;
  // Fills `out` with the next bytes and returns how many it wrote: all of them unless the data
  // ends first. EInvalidGraphic "TIFF file image data corrupted" for data that cannot be decoded.
  virtual size_t Read(std::span<uint8_t> out) = 0;
  // True when the bytes read so far end on a boundary of the coding's own units (a PackBits
  // packet): a strip that must unpack to an exact count checks it after its last read.
  virtual bool AtBoundary() const { return true; }
};

// The reader of a strip of the given compression (1, 5, 8 or 32773; any other value reads the
// bytes as they are). `reverseBits`: FillOrder 2.
std::unique_ptr<StripReader> OpenStrip(uint16_t compression, std::span<const uint8_t> data, bool reverseBits);

// TIFF LZW: codes most significant bit first, 9 to 12 bits wide with the early change, the clear
// code 256 and the end-of-information code 257 (which is skipped: codes after it are decoded
// too). With reverseBits every input byte is bit-reversed first. Returns the bytes written (up
// to out.size()). EInvalidGraphic "TIFF file image data corrupted" for a code above the next
// free one, a first code after a reset of 258 or more, or an entry past code 4095; "Unknown or
// unsupported Compression method" for old-style codes (first bytes 0x00 and an odd one).
size_t DecodeLZW(std::span<const uint8_t> in, bool reverseBits, std::span<uint8_t> out);

// zlib-wrapped Deflate. Returns the bytes written (up to out.size()). Data that ends early gives
// the bytes decoded so far; damaged data raises EInvalidGraphic "TIFF file image data corrupted".
size_t DecodeDeflate(std::span<const uint8_t> in, std::span<uint8_t> out);

}  // namespace vl::tiff
