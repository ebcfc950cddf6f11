// The scans of a JPEG stream against the data that carries them, checked before a decode
// allocates anything: every scan is a pass over the blocks it covers, and what a small file can
// make the decoder do is bounded by the bytes of its scans.
#pragma once

#include <cstdint>
#include <span>

struct jpeg_decompress_struct;

namespace vl {

// The most scans a decode takes. Every scan is a pass over the blocks it covers; real encoders
// write about ten.
inline constexpr int kMaxScans = 500;

// Work is counted in sixteenths of a pass of a scan over one block: what libjpeg-turbo 2.1 spends
// on a block of a scan is about the same whatever the scan and its coding (a DC difference, an
// end-of-band run: 110 to 180 instructions, about 6 ns).
inline constexpr uint64_t kBlockPass = 16;

// What the data of a stream pays for beyond the work the check counted before the decode.
struct TScanAllowance {
  // Work the decode may still spend, in sixteenths of a block pass. Arithmetic-coded scans spend
  // it as they decode (the meter of jpeg_decode_hooks.h): what they cost depends on the
  // coefficients they decide.
  uint64_t work = 0;
  // Output passes over the whole frame (inverse DCT, upsampling, colour conversion: four passes
  // of a scan over each block) that the same work pays for. A decode that shows the image after
  // each scan as it arrives shows no more than that many before the last pass, so that a flat
  // page of ten scans still reads, its pixels the same, while hundreds of empty scans of a large
  // image cannot ask for a full output pass each.
  uint64_t outputPasses = 0;
};

// What a decompressor that has read its header (from a memory source over `data`) is about to
// decode, checked against the data that carries it before anything is allocated for the image.
// The markers are walked from the first scan to the end-of-image marker, and only the entropy-
// coded bytes of the scans count as their data: neither the tables and comments between scans nor
// anything after the end of the image makes the data look larger than it is.
//  - More than kMaxScans scans: EJPEG "JPEG image has too many scans".
//  - An image of more than 2^20 pixels (kSmallImagePixels of limits.h) whose scans hold less than
//    one bit for every 8 x 8 block of every component: EJPEG "JPEG data is too short for the
//    image size". Huffman coding takes that much at the least (each block has a DC code of a bit
//    or more), so no whole file is refused; arithmetic coding can take less, and a flat page so
//    coded is.
//  - Scans whose work stands out of all proportion to their data, the same EJPEG. A scan passes
//    over every block it covers, but an AC scan can be almost nothing but end-of-band runs (two
//    bytes for 32,767 blocks). The scans may together pass over 2^20 blocks, and 16 blocks for
//    each bit of their data beyond that (an ordinary photo takes under one, a flat image made
//    progressive by cjpeg about 6); a Huffman scan that refines AC coefficients counts a
//    sixteenth of a pass more for each coefficient of its band, which it looks at in every block.
//    An arithmetic-coded scan is counted here at one pass a block; the coefficients it decides
//    are counted as it decodes, against what is left.
TScanAllowance CheckScansAgainstData(std::span<const uint8_t> data, const jpeg_decompress_struct& c);

}  // namespace vl
