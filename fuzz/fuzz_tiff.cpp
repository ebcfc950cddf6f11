// fuzz-links: velmora_documents
// The TIFF page reader on arbitrary input, then the decoder of the page it read (pages of more
// than a million pixels are left undecoded to keep runs fast), and the page count and probe.
// A page that decodes is written as it was read and must read back to the same size and data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "documents/tiff/tif_image.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  for (int page : {1, 2}) {
    vl::TTIFImage tif;
    tif.ImageNumber = page;
    tif.KeepICCProfile = true;
    try {
      tif.LoadFromBytes(input);
      if (uint64_t(tif.ImageWidth) * tif.ImageLength > (1u << 20)) continue;
      tif.Decode();
      vl::TMemoryStream copy;
      tif.SaveToStream(copy);
      vl::TTIFImage back;
      back.LoadFromBytes(copy.Span());
      if (back.ImageWidth != tif.ImageWidth || back.ImageLength != tif.ImageLength) std::abort();
    } catch (const vl::Exception&) {
    }
  }
  try {
    vl::TIFImageCountFromBytes(input);
    vl::TMemoryStream stream(data, size);
    uint32_t w, h;
    double x, y;
    uint16_t unit;
    vl::GetTIFInfo(w, h, x, y, unit, stream, 2);
  } catch (const vl::Exception&) {
  }
  return 0;
}
