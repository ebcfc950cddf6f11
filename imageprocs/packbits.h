// The PackBits run-length coder.
//
// PackBits packets: a header n of 0..127 is followed by n + 1 literal bytes; 129..255 by one byte
// repeated 257 - n times; 128 is a packet of its own that expands to nothing.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/streams.h"

namespace vl {

namespace msg {
inline constexpr const char16_t* kUnPackBitsError = u"Error in UnPackBits procedure";
}  // namespace msg

// Decodes PackBits from the source's position to the destination's position. Packets are whole:
// after each one, decoding stops once the source has advanced by sourceCount bytes or the
// destination by destCount bytes, so at least one packet is decoded and the destination may pass
// destCount by up to 127 bytes. Decoding also stops where the source ends. A failure of either
// stream raises Exception(msg::kUnPackBitsError); what was written before it stays.
void UnPackBits(TStream& dest, TStream& source, uint32_t sourceCount, uint32_t destCount);

// Encodes the bytes as PackBits packets at the destination's position (runs of 2..128 equal bytes,
// literals of 1..128 bytes, never the header 128). An empty buffer writes nothing.
void PackBits(TStream& dest, std::span<const uint8_t> buffer);
inline void PackBits(TStream& dest, const uint8_t* buffer, uint32_t count) {
  PackBits(dest, std::span<const uint8_t>(buffer, count));
}

}  // namespace vl
