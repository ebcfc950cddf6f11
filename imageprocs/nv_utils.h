// Bit and nibble access for 1- and 4-bit pixel rows, and the PackBits run-length coder.
//
// Bit numbers run from 1 (the most significant bit, mask 128) to 8 (mask 1): pixel x of a 1-bit
// row is bit (x mod 8) + 1 of byte x div 8. Nibble 0 is the high half of a byte, nibble 1 the low
// half: pixel x of a 4-bit row is nibble x mod 2 of byte x div 2.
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

// Bit n (1..8) of value; any other n gives false.
bool GetBit(uint8_t value, uint8_t n);
// GetBit(value, n), or GetBit(value, 9 - n) when reversed (the fill order that puts the first
// pixel in the least significant bit).
bool GetBitOrdered(uint8_t value, uint8_t n, bool reversed);
// Sets (value true) or clears bit n (1..8) of b; any other n leaves b unchanged.
void SetBit(uint8_t& b, uint8_t n, bool value);

// Nibble 0 is value div 16, nibble 1 value mod 16; any other nibble gives 0.
uint8_t GetNibble(uint8_t value, uint8_t which);
// Replaces nibble 0 or 1 of b with value (8-bit arithmetic); any other nibble leaves b unchanged.
void SetNibble(uint8_t& b, uint8_t which, uint8_t value);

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
