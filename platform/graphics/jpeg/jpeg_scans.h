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

// What a decompressor that has read its header (from a memory source over `data`) is about to
// decode, checked against the data that carries it before anything is allocated for the image.
// The markers are walked from the first scan to the end-of-image marker, and only the entropy-
// coded bytes of the scans count as their data: neither the tables and comments between scans nor
// anything after the end of the image makes the data look larger than it is.
//  - More than kMaxScans scans: EJPEG "JPEG image has too many scans".
//  - An image of more than 2^20 pixels whose scan data cannot reach half of it at three bits for
//    each 8 x 8 block (the claims check of limits.h, ClaimFitsData): EJPEG "JPEG data is too short
//    for the image size".
//  - Scans whose work stands out of all proportion to their data, the same EJPEG. A scan passes
//    over every block it covers, but an AC scan can be almost nothing but end-of-band runs (two
//    bytes for 32,767 blocks, or an arithmetic decision of a hundredth of a bit a block). The
//    scans may together pass over 2^20 blocks, and 16 blocks for each bit of their data beyond
//    that (an ordinary photo takes under one, a flat image made progressive by cjpeg about 6, or
//    12 with arithmetic coding); a scan that refines AC coefficients counts a sixteenth of a pass
//    more for each coefficient of its band, which it looks at in every block.
// Returns how many output passes over the whole frame (inverse DCT, upsampling, colour conversion:
// four passes of a scan over each block) the data pays for beyond its scans. A decode that shows
// the image after each scan as it arrives shows no more than that many before the last pass, so
// that a flat page of ten scans still reads, its pixels the same, while hundreds of empty scans of
// a large image cannot ask for a full output pass each.
uint64_t CheckScansAgainstData(std::span<const uint8_t> data, const jpeg_decompress_struct& c);

}  // namespace vl
