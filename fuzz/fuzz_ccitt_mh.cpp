// fuzz-links: velmora_documents
// The CCITT decoder (DecodeModifiedHuffman) on arbitrary input: the first three bytes give the width, the
// row count and the fill order; every row it reports must lie inside the rows it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "documents/tiff/ccitt_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint32_t width = uint32_t(data[0] | (data[1] & 0x0F) << 8) + 1;
  const uint32_t rows = uint32_t(data[2] & 0x7F) + 1;
  const size_t stride = (width + 7) / 8;
  std::vector<uint8_t> out(stride * rows);
  const auto r = vl::ccitt::DecodeModifiedHuffman({data + 3, size - 3}, data[2] & 0x80, {out.data(), stride, width, rows, bool(data[1] & 0x10)});
  if (r.rows > rows) std::abort();
  return 0;
}
