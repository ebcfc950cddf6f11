// The CCITT decoders of bilevel strips: modified Huffman (TIFF compression 2), Group 3
// one-dimensional (compression 3, T.4 with end-of-line codes) and Group 4 (compression 4, T.6).
// Plain library functions: the TIFF page decoder and the PDF image reader both use them.
//
// Each decodes up to `rows` rows of `width` pixels into packed 1-bit rows (most significant bit
// first, `stride` bytes apart) and never writes outside them: a run that would pass the end of a
// row is corrupt data. A white-coded run gives the bit `whiteBit`, a black-coded run the other
// bit; every row is first set to the white-coded value, so the part of a row that a failure
// leaves undecoded is white-coded too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vl::ccitt {

enum class Outcome {
  Done,       // the rows decoded (or the data ended where a decoder may end)
  Overrun,    // Group 4: the data ended inside the runs of a horizontal mode code
  Corrupted,  // no code matched, a run passed the end of its row, a1 lay left of a0
};

struct DecodeResult {
  uint32_t rows = 0;  // rows completed
  Outcome outcome = Outcome::Done;
};

struct BitRows {
  uint8_t* data;
  size_t stride;
  uint32_t width;
  uint32_t rows;
  bool whiteBit;  // the bit value of white-coded runs
};

// Modified Huffman: each row starts on a byte boundary. Data that runs out is Corrupted.
DecodeResult DecodeModifiedHuffman(std::span<const uint8_t> data, bool reverseBits, const BitRows& out);
// Group 3 one-dimensional: end-of-line codes (with any fill zeros before them) at row starts are
// skipped. Data that runs out is Corrupted.
DecodeResult DecodeGroup3(std::span<const uint8_t> data, bool reverseBits, const BitRows& out);
// Group 4: the first reference line is white. Data that ends while a mode code is read, or an
// end-of-facsimile-block code, ends the decode as Done.
DecodeResult DecodeGroup4(std::span<const uint8_t> data, bool reverseBits, const BitRows& out);

// Sets bits [x0, x1) of a packed row to value.
void FillBits(uint8_t* row, uint32_t x0, uint32_t x1, bool value);
// The byte with its bits in the opposite order.
uint8_t ReverseByte(uint8_t b);

}  // namespace vl::ccitt
