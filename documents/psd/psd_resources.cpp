#include "documents/psd/psd_resources.h"

#include <cstring>
#include <vector>

#include "metadata/iptc/app14_segment.h"
#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {

constexpr uint8_t kSignature[4] = {'8', 'B', 'I', 'M'};

bool SignatureAt(std::span<const uint8_t> data, size_t at) {
  return at + 4 <= data.size() && std::memcmp(data.data() + at, kSignature, 4) == 0;
}

// Moves past a block's length-prefixed name, padded to an even total.
void SkipName(ByteReader& r) {
  const uint8_t n = r.u8();
  r.skip(n % 2 == 0 ? n + 1u : n);
}

// 16.16 fixed point, to whole dots: the integer part, plus one from a half up.
int32_t Resolution(ByteReader& r) {
  const int32_t whole = r.u16be();
  const uint8_t fraction = r.u8();
  return whole + (fraction >= 128 ? 1 : 0);
}

}  // namespace

void ReadResolution(std::span<const uint8_t> resources, int32_t& xdpi, int32_t& ydpi) {
  xdpi = ydpi = 0;
  for (size_t at = 0; at + 6 <= resources.size(); ++at) {
    if (!SignatureAt(resources, at) || resources[at + 4] != 0x03 || resources[at + 5] != 0xED) continue;
    try {
      ByteReader r(resources.subspan(at + 6));
      SkipName(r);
      if (r.u32be() != 16) return;
      const int32_t x = Resolution(r);
      r.skip(5);  // the rest of the fraction, the unit and the width unit
      const int32_t y = Resolution(r);
      xdpi = x;
      ydpi = y;
    } catch (const EReadError&) {
    }
    return;
  }
}

void ReadXMPResources(std::span<const uint8_t> resources, TXMP& xmp) {
  ByteReader r(resources);
  while (r.pos() + 1 < r.size()) {
    if (!SignatureAt(resources, r.pos())) {
      r.skip(1);
      continue;
    }
    r.skip(4);
    const uint16_t id = r.u16be();
    SkipName(r);
    const uint32_t size = r.u32be();
    const std::span<const uint8_t> data = r.bytes(size);
    if (id != kXMPResource) continue;
    // A packet of odd length carries a pad byte, which is no part of the XML.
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
  out.WriteBuffer(kSignature, 4);
  out.WriteU16BE(kXMPResource);
  out.WriteU16BE(0);  // an empty name and its pad
  out.WriteU32BE(uint32_t(bytes.size()));
  out.WriteBytes(bytes);
  if (bytes.size() % 2 == 1) out.WriteByte(0);
}

void WriteResolutionResource(TStream& out, int32_t xdpi, int32_t ydpi) {
  out.WriteBuffer(kSignature, 4);
  out.WriteU16BE(kResolutionResource);
  out.WriteByte(10);
  out.WriteBuffer("Resolution", 10);
  out.WriteByte(0);
  out.WriteU32BE(16);
  for (const int32_t dpi : {xdpi, ydpi}) {
    out.WriteU16BE(uint16_t(dpi));
    out.WriteU16BE(0);
    out.WriteU16BE(1);  // pixels per inch
    out.WriteU16BE(2);  // the side in inches
  }
}

}  // namespace vl
