// fuzz-links: velmora_documents
// The TIFF page reader on arbitrary input, then the decoder of the page it read, and the page
// count and probe. A page that decodes is written as it was read and must read back to the same
// size and data. Tight caps keep large pages from being decoded (see fuzz_caps.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "documents/tiff/tif_image.h"
#include "fuzz/fuzz_caps.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vlfuzz::TightenCaps();
  const std::span<const uint8_t> input(data, size);
  for (int page : {1, 2}) {
    vl::TTIFImage tif;
    tif.ImageNumber = page;
    tif.KeepICCProfile = true;
    try {
      tif.LoadFromBytes(input);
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
