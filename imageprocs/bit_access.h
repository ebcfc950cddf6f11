// Bit and nibble access for 1- and 4-bit pixel rows.
//
// Bit numbers run from 1 (the most significant bit, mask 128) to 8 (mask 1): pixel x of a 1-bit
// row is bit (x mod 8) + 1 of byte x div 8. Nibble 0 is the high half of a byte, nibble 1 the low
// half: pixel x of a 4-bit row is nibble x mod 2 of byte x div 2.
#pragma once

#include <cstdint>

namespace vl {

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

}  // namespace vl
