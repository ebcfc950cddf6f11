/*
 * Reads 16- and 32-bit values in the byte order IsBigEndian names; the Exact forms check the
 * length first and raise rather than read short.
 */
#include "metadata/be_memory_stream.h"

namespace vl {

int TBEMemoryStream::ReadShort(uint16_t& buffer) {
  // Zeroed so that bytes missing at the end of the data read as 0.
  uint8_t b[2] = {0, 0};
  const int n = int(Read(b, 2));
  // Bytes 12 34 give 0x1234 big-endian and 0x3412 little-endian.
  buffer = IsBigEndian ? uint16_t((b[0] << 8) | b[1]) : uint16_t((b[1] << 8) | b[0]);
  return n;
}

int TBEMemoryStream::ReadLong(uint32_t& buffer) {
  uint8_t b[4] = {0, 0, 0, 0};
  const int n = int(Read(b, 4));
  buffer = IsBigEndian ? (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]
                       : (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
  return n;
}

uint16_t TBEMemoryStream::ReadShortExact(const char16_t* message) {
  enforce<EReadError>(Remaining() >= 2, message);
  uint16_t value = 0;
  ReadShort(value);
  return value;
}

uint32_t TBEMemoryStream::ReadLongExact(const char16_t* message) {
  enforce<EReadError>(Remaining() >= 4, message);
  uint32_t value = 0;
  ReadLong(value);
  return value;
}

}  // namespace vl
