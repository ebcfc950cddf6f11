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

// A scan that refines AC coefficients with Huffman codes also looks at every coefficient of its
// band in each block, at about 7 instructions each (590 a block for the whole band); an output
// pass (inverse DCT, upsampling, colour conversion) takes about 550 a block.
constexpr uint64_t kOutputPass = 4 * kBlockPass;
// Work any data may ask for: 2^20 passes, a few hundredths of a second.
constexpr uint64_t kFreeWork = (uint64_t(1) << 20) * kBlockPass;
// Work a bit of scan data may ask for beyond that: 16 passes over a block, so that the scans of
// 100 KB cost at most about 13 million passes, a tenth of a second.
constexpr uint64_t kWorkPerBit = 16 * kBlockPass;

uint64_t ComponentBlocks(const jpeg_component_info& comp) {
  return uint64_t(comp.width_in_blocks) * uint64_t(comp.height_in_blocks);
}

// An arithmetic-coded scan's coefficients are counted as it decodes (jpeg_decode_hooks.h).
uint64_t ScanWork(const jpeg_decompress_struct& c, uint64_t blocks, int Ss, int Se, int Ah) {
  const bool refinesAC = c.progressive_mode && !c.arith_code && Ah != 0 && Ss != 0 && Se >= Ss;
  return blocks * (kBlockPass + (refinesAC ? uint64_t(Se - Ss + 1) : 0));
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

// Whether scan data of this many bits can hold the whole image. A Huffman scan codes each block of
// the components it covers in a bit at the least (a DC code), so the scans of a whole image hold
// at least a bit for every block of every component; a blank page whose encoder optimised its
// tables (cjpeg -optimize, with one DC scan when progressive) takes just that. An image of more
// than kSmallImagePixels needs that much: no file that decodes whole is refused, and 100 KB of
// scans claim at most 819,200 blocks, 52 million grey pixels or 35 million in colour at 4:2:0,
// whose progressive decode takes a coefficient buffer of 128 bytes a block beside the image.
bool DataCoversFrame(const jpeg_decompress_struct& c, uint64_t bits) {
  const uint64_t pixels = uint64_t(c.image_width) * uint64_t(c.image_height);
  return pixels <= kSmallImagePixels || bits >= FrameBlocks(c);
}

}  // namespace

TScanAllowance CheckScansAgainstData(std::span<const uint8_t> data, const jpeg_decompress_struct& c) {
  const ScanWalk walk = WalkScans(data, c);
  enforce<EJPEG>(walk.scans <= kMaxScans, msg::kJpegTooManyScans);
  const uint64_t bits = walk.dataBytes * 8;
  enforce<EJPEG>(DataCoversFrame(c, bits), msg::kJpegDataTooShort);
  const uint64_t allowed = std::max(kFreeWork, bits * kWorkPerBit);
  enforce<EJPEG>(walk.work <= allowed, msg::kJpegDataTooShort);
  const uint64_t frameBlocks = FrameBlocks(c);
  TScanAllowance left;
  left.work = allowed - walk.work;
  left.outputPasses = frameBlocks == 0 ? 0 : left.work / (frameBlocks * kOutputPass);
  return left;
}

}  // namespace vl
