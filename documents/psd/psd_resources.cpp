#include "documents/psd/psd_resources.h"

#include <vector>

#include "metadata/iptc/resource_blocks.h"
#include "metadata/jpeg/metadata_segments.h"
#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {

// 16.16 fixed point, to whole dots: the integer part, plus one from a half up.
int32_t Resolution(ByteReader& r) {
  const int32_t whole = r.u16be();
  const uint8_t fraction = r.u8();
  return whole + (fraction >= 128 ? 1 : 0);
}

}  // namespace

void ReadResolution(std::span<const uint8_t> resources, int32_t& xdpi, int32_t& ydpi) {
  xdpi = ydpi = 0;
  TResourceBlock block;
  for (TResourceBlocks walk(resources); walk.Next(block);) {
    if (!block.Whole() || block.Id != kResolutionResource) continue;
    if (block.Data.size() != 16) return;
    ByteReader r(block.Data);
    xdpi = Resolution(r);
    r.skip(5);  // the rest of the fraction, the unit and the width unit
    ydpi = Resolution(r);
    return;
  }
}

void ReadXMPResources(std::span<const uint8_t> resources, TXMP& xmp) {
  TResourceBlock block;
  for (TResourceBlocks walk(resources); walk.Next(block);) {
    if (!block.Whole() || block.Id != kXMPResource) continue;
    // A packet of odd length carries a pad byte, which is no part of the XML.
    const std::span<const uint8_t> data = block.Data;
    const size_t length = !data.empty() && data.back() == '>' ? data.size() : data.size() - (data.empty() ? 0 : 1);
    TMemoryStream packet(data.data(), length);
    xmp.ReadXMPStream(packet);
  }
}

void WriteXMPResource(TStream& out, const TXMP& xmp) {
  TMemoryStream packet;
  xmp.WriteXMPStream(packet);
  std::vector<uint8_t>& bytes = packet.Bytes();
  if (bytes.size() % 2 == 1 && bytes.size() >= 2 && bytes[bytes.size() - 2] == '?' && bytes.back() == '>')
    bytes.insert(bytes.end() - 2, ' ');
  WriteResourceBlock(out, kXMPResource, u"", bytes);
}

void WriteExifResource(TStream& out, const TExif& exif, int32_t xdpi, int32_t ydpi) {
  TExif written;
  written.Assign(exif);
  const bool resolution = xdpi >= 1 && xdpi <= 65535 && ydpi >= 1 && ydpi <= 65535;
  jpeg::AlignExifResolution(written, uint16_t(resolution ? xdpi : 0), uint16_t(resolution ? ydpi : 0));
  written.VerifyExifData();
  TMemoryStream block;
  try {
    if (written.GetOutput(block, true) <= 0) return;
  } catch (const Exception&) {
    // A block the writer cannot build is left out, as a JPEG leaves its EXIF segment out; the
    // rest of the file is written.
    return;
  }
  WriteResourceBlock(out, kExifResource, u"", block.Span());
}

void WriteICCResource(TStream& out, const TICCProfile& profile) {
  WriteResourceBlock(out, kICCResource, u"", profile.ICCStream.Span());
}

void WriteResolutionResource(TStream& out, int32_t xdpi, int32_t ydpi) {
  WriteResourceHead(out, kResolutionResource, u"Resolution");
  out.WriteU32BE(16);
  for (const int32_t dpi : {xdpi, ydpi}) {
    out.WriteU16BE(uint16_t(dpi));
    out.WriteU16BE(0);
    out.WriteU16BE(1);  // pixels per inch
    out.WriteU16BE(2);  // the side in inches
  }
}

}  // namespace vl
