// fuzz-links: velmora_imageprocs
// PackBits decoding of arbitrary input: the first four bytes give the two limits (kept small),
// the rest is the packet stream. Whatever decodes must re-encode and decode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imageprocs/packbits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t sourceCount = uint32_t(data[0] | (data[1] << 8)) % 8192;
  const uint32_t destCount = uint32_t(data[2] | (data[3] << 8)) % 65536;
  vl::TMemoryStream source(data + 4, size - 4), dest;
  vl::UnPackBits(dest, source, sourceCount, destCount);
  if (dest.Size() > int64_t(destCount) + 128) std::abort();

  vl::TMemoryStream packed, back;
  vl::PackBits(packed, dest.Span());
  packed.SetPosition(0);
  vl::UnPackBits(back, packed, uint32_t(packed.Size()), uint32_t(dest.Size()));
  if (!dest.Bytes().empty() && back.Bytes() != dest.Bytes()) std::abort();
  return 0;
}
