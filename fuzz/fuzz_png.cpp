// fuzz-links: velmora_codecs
// The PNG reader on arbitrary bytes, the ICC profile read too; every image it accepts is written
// back out and read again with the same size and the same chunks carried beside the fields, and
// the size probe never fails where the reader succeeded.
#include <cstddef>
#include <cstdint>

#include "codecs/png/png_image.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vl::TvlPNGImage png;
  png.KeepICCProfile = true;
  vl::TMemoryStream in(data, size);
  try {
    png.LoadFromStream(in);
  } catch (const vl::Exception&) {
    return 0;
  }
  in.SetPosition(0);
  vl::TvlPNGImage probe;
  probe.GetDimensionsFromStream(in);
  vl::TMemoryStream out;
  png.SaveToStream(out);
  vl::TvlPNGImage again;
  again.KeepICCProfile = true;
  out.SetPosition(0);
  again.LoadFromStream(out);
  if (again.Bitmap().Width() != png.Bitmap().Width() || again.Bitmap().Height() != png.Bitmap().Height() ||
      int64_t(probe.ReadWidth()) != png.Bitmap().Width() || again.Carried.Other != png.Carried.Other)
    __builtin_trap();
  return 0;
}
