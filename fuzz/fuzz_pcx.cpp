// fuzz-links: velmora_codecs
// The PCX reader on arbitrary bytes; every image it accepts is written back out and read again
// with the same size and pixel format.
#include <cstddef>
#include <cstdint>

#include "codecs/pcx/pcx_image.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::TPCXImage pcx;
  vl::TMemoryStream in(data, size);
  try {
    pcx.LoadFromStream(in);
  } catch (const vl::Exception&) {
    return 0;
  }
  vl::TMemoryStream out;
  pcx.SaveToStream(out);
  vl::TPCXImage again;
  out.SetPosition(0);
  again.LoadFromStream(out);
  const vl::TBitmap &a = pcx.Bitmap(), &b = again.Bitmap();
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) __builtin_trap();
  return 0;
}
