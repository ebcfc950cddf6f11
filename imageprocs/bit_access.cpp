/*
 * Reads and sets single bits and nibbles of a byte. A bit number outside 1..8 or a nibble other
 * than 0 or 1 gives false or 0, or leaves the byte unchanged.
 */
#include "imageprocs/bit_access.h"

namespace vl {

namespace {

constexpr uint8_t kBitMask[8] = {128, 64, 32, 16, 8, 4, 2, 1};

}  // namespace

bool GetBit(uint8_t value, uint8_t n) {
  if (n < 1 || n > 8) return false;
  return (value & kBitMask[n - 1]) != 0;
}

bool GetBitOrdered(uint8_t value, uint8_t n, bool reversed) {
  // When reversed, n = 1 reads bit 9 - 1 = 8, the mask 1.
  return reversed ? GetBit(value, uint8_t(9 - n)) : GetBit(value, n);
}

void SetBit(uint8_t& b, uint8_t n, bool value) {
  if (n < 1 || n > 8) return;
  if (value)
    b = uint8_t(b | kBitMask[n - 1]);
  else
    b = uint8_t(b & ~kBitMask[n - 1]);
}

uint8_t GetNibble(uint8_t value, uint8_t which) {
  if (which == 0) return uint8_t(value >> 4);
  if (which == 1) return uint8_t(value & 15);
  return 0;
}

void SetNibble(uint8_t& b, uint8_t which, uint8_t value) {
  if (which == 0) b = uint8_t((b & 15) + value * 16);
  if (which == 1) b = uint8_t((b >> 4) * 16 + value);
}

}  // namespace vl
