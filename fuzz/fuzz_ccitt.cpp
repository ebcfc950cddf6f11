// fuzz-links: velmora_documents
// The three CCITT decoders on arbitrary input. The first byte chooses the decoder (modified
// Huffman, Group 3, Group 4) and the fill order, the next three the width and the row count;
// every row a decoder reports must lie inside the rows it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "documents/tiff/ccitt_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t width = uint32_t(data[1] | (data[2] & 0x0F) << 8) + 1;
  const uint32_t rows = uint32_t(data[3] & 0x7F) + 1;
  const size_t stride = (width + 7) / 8;
  std::vector<uint8_t> out(stride * rows);
  const vl::ccitt::BitRows target{out.data(), stride, width, rows, bool(data[2] & 0x10)};
  const std::span<const uint8_t> strip(data + 4, size - 4);
  const bool reverse = data[0] & 0x80;
  vl::ccitt::DecodeResult r;
  switch (data[0] % 3) {
    case 0: r = vl::ccitt::DecodeModifiedHuffman(strip, reverse, target); break;
    case 1: r = vl::ccitt::DecodeGroup3(strip, reverse, target); break;
    default: r = vl::ccitt::DecodeGroup4(strip, reverse, target); break;
  }
  if (r.rows > rows) std::abort();
  return 0;
}
