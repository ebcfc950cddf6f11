// A memory stream that reads 16- and 32-bit values in the byte order of the data it holds: the
// stream under every reader of TIFF-structured and marker-structured blocks (EXIF, TIFF pages,
// RMETA, the JPEG marker walk).
#pragma once

#include <cstdint>

#include "platform/core/exceptions.h"
#include "platform/core/streams.h"

namespace vl {

class TBEMemoryStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;

  // Most significant byte first ("MM") when true, least significant first ("II") when false.
  // Readers set it from the block's byte-order mark before the first value they read.
  bool IsBigEndian = false;

  // Read the next two or four bytes and assemble them in the stream's byte order. Bytes missing at
  // the end of the data count as 0; nothing outside the block is touched. Each returns how many
  // bytes it actually read; Remaining() tells beforehand how many are left.
  int ReadShort(uint16_t& buffer);
  int ReadLong(uint32_t& buffer);

  // The same reads for formats that call data ending early an error: when fewer bytes remain,
  // EReadError with the message, nothing read and the position kept.
  uint16_t ReadShortExact(const char16_t* message = msg::kStreamRead);
  uint32_t ReadLongExact(const char16_t* message = msg::kStreamRead);
};

}  // namespace vl
