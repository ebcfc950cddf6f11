// fuzz-links: velmora_codecs
// The WBMP reader on arbitrary bytes, with the real caps (a small input must stay cheap); every
// image it accepts is written back out and read again with the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codecs/wbmp/wbmp_image.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::TWBMPImage wbmp;
  vl::TMemoryStream in(data, size);
  try {
    wbmp.LoadFromStream(in);
  } catch (const vl::Exception&) {
    return 0;
  }
  vl::TMemoryStream out;
  wbmp.SaveToStream(out);
  vl::TWBMPImage again;
  again.LoadFromStream(out);
  const vl::TBitmap &a = wbmp.Bitmap(), &b = again.Bitmap();
  if (a.Width() != b.Width() || a.Height() != b.Height()) __builtin_trap();
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowPixelBytes()) != 0) __builtin_trap();
  return 0;
}
