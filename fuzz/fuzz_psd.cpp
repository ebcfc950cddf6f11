// fuzz-links: velmora_documents
// The PSD reader, the metadata reader and the size probe on arbitrary bytes; every image the
// reader accepts is written back and read again with the same size, pixel format and pixels.
#include <cstddef>
#include <cstdint>

#include "documents/psd/psd_image.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  try {
    uint32_t w = 0, h = 0;
    int32_t x = 0, y = 0;
    vl::GetPSDInfoFromBytes(w, h, x, y, input);
  } catch (const vl::Exception&) {
  }
  try {
    vl::TPSDImage metadata;
    metadata.LoadMetaDataFromBytes(input);
  } catch (const vl::Exception&) {
  }
  vl::TPSDImage psd;
  try {
    psd.LoadFromBytes(input);
  } catch (const vl::Exception&) {
    return 0;
  }
  vl::TMemoryStream out;
  psd.SaveToStream(out);
  vl::TPSDImage again;
  again.LoadFromBytes(out.Span());
  const vl::TBitmap &a = psd.Bitmap(), &b = again.Bitmap();
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) __builtin_trap();
  for (int row = 0; row < a.Height(); ++row)
    for (int col = 0; col < a.Width(); ++col)
      if (a.PixelColor(col, row) != b.PixelColor(col, row)) __builtin_trap();
  return 0;
}
