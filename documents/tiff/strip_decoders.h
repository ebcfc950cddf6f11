// The LZW (TIFF compression 5) and Deflate (compression 8, zlib-wrapped) strip decoders. Both
// expand one strip into a buffer the size the strip's rows need and stop there, so data that
// would expand further (an LZW or Deflate bomb) costs no more than the strip itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vl::tiff {

// TIFF LZW: codes most significant bit first, 9 to 12 bits wide with the early change, the clear
// code 256 and the end-of-information code 257 (which is skipped: codes after it are decoded
// too). With reverseBits every input byte is bit-reversed first. Returns the bytes written (up
// to out.size()). EInvalidGraphic "TIFF file image data corrupted" for a code above the next
// free one, a first code after a reset of 258 or more, or an entry past code 4095.
size_t DecodeLZW(std::span<const uint8_t> in, bool reverseBits, std::span<uint8_t> out);

// zlib-wrapped Deflate. Returns the bytes written (up to out.size()). Data that ends early gives
// the bytes decoded so far; damaged data raises EInvalidGraphic "TIFF file image data corrupted".
size_t DecodeDeflate(std::span<const uint8_t> in, std::span<uint8_t> out);

}  // namespace vl::tiff
