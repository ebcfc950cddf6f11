#include "platform/graphics/jpeg/jpeg_scans.h"

// jpeglib.h needs FILE and size_t declared first.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>

#include <jpeglib.h>

#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/graphics/jpeg/jpeg_segments.h"

namespace vl {
namespace {

// Work is counted in sixteenths of a pass of a scan over one block. What libjpeg-turbo 2.1 spends
// on a block of a scan is about the same whatever the scan and its coding (a DC difference, an
// end-of-band run, an arithmetic decision: 110 to 180 instructions); a scan that refines AC
// coefficients also looks at every coefficient of its band in each block, at about 7 instructions
// each (590 a block for the whole band); an output pass (inverse DCT, upsampling, colour
// conversion) takes about 550 a block.
constexpr uint64_t kPass = 16;
constexpr uint64_t kOutputPass = 4 * kPass;
// Work any data may ask for: 2^20 passes, a few hundredths of a second.
constexpr uint64_t kFreeWork = (uint64_t(1) << 20) * kPass;
// Work a bit of scan data may ask for beyond that: 16 passes over a block, so that the scans of
// 100 KB cost at most about 13 million passes, a fraction of a second.
constexpr uint64_t kWorkPerBit = 16 * kPass;

uint64_t ComponentBlocks(const jpeg_component_info& comp) {
  return uint64_t(comp.width_in_blocks) * uint64_t(comp.height_in_blocks);
}

uint64_t ScanWork(const jpeg_decompress_struct& c, uint64_t blocks, int Ss, int Se, int Ah) {
  const bool refinesAC = c.progressive_mode && Ah != 0 && Ss != 0 && Se >= Ss;
  return blocks * (kPass + (refinesAC ? uint64_t(Se - Ss + 1) : 0));
}

struct ScanWalk {
  int scans = 0;
  uint64_t dataBytes = 0;  // entropy-coded bytes of the scans
  uint64_t work = 0;
};

// The work of the scan whose header is this payload (after the first), or nullopt when the header
// is damaged: the decoder stops there.
std::optional<uint64_t> NextScanWork(const jpeg_decompress_struct& c, std::span<const uint8_t> header) {
  ByteReader r = ByteReader::Quiet(header);
  if (!r.has(1)) return std::nullopt;
  const int count = r.u8();
  if (count < 1 || count > MAX_COMPS_IN_SCAN || header.size() != size_t(count) * 2 + 4) return std::nullopt;
  uint64_t blocks = 0;
  for (int i = 0; i < count; ++i) {
    const int id = r.u8();
    r.skip(1);  // the table selectors
    // An identifier the frame does not have stops the decoder at this scan; it is counted as the
    // largest component, on the side of more work.
    uint64_t componentBlocks = 0;
    for (int ci = 0; ci < c.num_components; ++ci)
      if (c.comp_info[ci].component_id == id) {
        componentBlocks = ComponentBlocks(c.comp_info[ci]);
        break;
      }
    if (componentBlocks == 0)
      for (int ci = 0; ci < c.num_components; ++ci) componentBlocks = std::max(componentBlocks, ComponentBlocks(c.comp_info[ci]));
    blocks += componentBlocks;
  }
  const int Ss = r.u8(), Se = r.u8(), Ah = r.u8() >> 4;
  return ScanWork(c, blocks, Ss, Se, Ah);
}

// The scans from the one whose header the decompressor has just read to the end of the image, or
// to the first scan past kMaxScans.
ScanWalk WalkScans(std::span<const uint8_t> data, const jpeg_decompress_struct& c) {
  uint64_t blocks = 0;
  for (int i = 0; i < c.comps_in_scan; ++i) blocks += ComponentBlocks(*c.cur_comp_info[i]);
  ScanWalk walk;
  walk.scans = 1;
  walk.work = ScanWork(c, blocks, c.Ss, c.Se, c.Ah);
  size_t pos = data.size() - std::min<size_t>(data.size(), c.src->bytes_in_buffer);
  while (walk.scans <= kMaxScans) {
    const size_t end = jpeg::EntropyEnd(data, pos);
    walk.dataBytes += end - pos;
    std::optional<uint64_t> work;
    jpeg::Segment s;
    for (pos = end; jpeg::NextSegment(data, pos, s) == jpeg::Step::Segment && s.marker != jpeg::kEOI; pos = s.end) {
      if (s.marker != jpeg::kSOS) continue;
      work = NextScanWork(c, s.Payload(data));
      break;
    }
    if (!work) break;
    ++walk.scans;
    walk.work += *work;
    pos = s.end;
  }
  return walk;
}

uint64_t FrameBlocks(const jpeg_decompress_struct& c) {
  uint64_t blocks = 0;
  for (int ci = 0; ci < c.num_components; ++ci) blocks += ComponentBlocks(c.comp_info[ci]);
  return blocks;
}

// The bits of scan data a block of the image is counted at, for the claims check. A block takes
// two bits at the least in a sequential Huffman scan (a DC difference and an end of block) and one
// in a progressive DC scan, and flat pages as the tools write them take two to three (cjpeg
// -optimize, -progressive). Counting one bit would let 100 KB of scans claim 100 million grey
// pixels, which a progressive decode turns into a zeroed coefficient buffer of 200 MB and an image
// of 100 MB, more than a second of work; at three bits such a file holds at most a third of that.
constexpr uint64_t kBitsPerBlock = 3;

// The most pixels scan data of this many bits can reach: a frame of B blocks and P pixels reaches
// at most bits x P / (3 B) pixels.
uint64_t ReachablePixels(const jpeg_decompress_struct& c, uint64_t bits) {
  const uint64_t units = FrameBlocks(c) * kBitsPerBlock;
  const uint64_t pixels = uint64_t(c.image_width) * uint64_t(c.image_height);
  if (units == 0 || bits >= units) return pixels;
  return pixels / units * bits + pixels % units * bits / units;
}

}  // namespace

uint64_t CheckScansAgainstData(std::span<const uint8_t> data, const jpeg_decompress_struct& c) {
  const ScanWalk walk = WalkScans(data, c);
  enforce<EJPEG>(walk.scans <= kMaxScans, msg::kJpegTooManyScans);
  const uint64_t bits = walk.dataBytes * 8;
  const uint64_t pixels = uint64_t(c.image_width) * uint64_t(c.image_height);
  enforce<EJPEG>(ClaimFitsData(pixels, ReachablePixels(c, bits)), msg::kJpegDataTooShort);
  const uint64_t allowed = std::max(kFreeWork, bits * kWorkPerBit);
  enforce<EJPEG>(walk.work <= allowed, msg::kJpegDataTooShort);
  const uint64_t frameBlocks = FrameBlocks(c);
  return frameBlocks == 0 ? 0 : (allowed - walk.work) / (frameBlocks * kOutputPass);
}

}  // namespace vl
