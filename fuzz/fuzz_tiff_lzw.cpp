// fuzz-links: velmora_documents
// The LZW strip decoder on arbitrary input: the first two bytes give the strip's size (kept
// small) and the fill order; nothing may be written past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "documents/tiff/strip_decoders.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::vector<uint8_t> out(size_t(data[0] | (data[1] & 0x7F) << 8));
  try {
    if (vl::tiff::DecodeLZW({data + 2, size - 2}, data[1] & 0x80, out) > out.size()) std::abort();
  } catch (const vl::Exception&) {
  }
  return 0;
}
