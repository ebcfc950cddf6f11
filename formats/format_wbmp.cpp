// WBMP: the reader into a plain bitmap, and the header probe (a WBMP has no resolution).
#include "codecs/wbmp/wbmp_image.h"
#include "formats/format_steps.h"

namespace vl {

void DecodeWbmp(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha&, TLoadedImage&) {
  TWBMPImage wbmp;
  wbmp.LoadFromStream(stream);
  bitmap = std::move(wbmp.Bitmap());
}

void ProbeWbmp(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  TWBMPImage probe;
  int32_t width = 0, height = 0;
  probe.GetDimensionsFromStream(stream, width, height);
  dims = {width, height, 0, 0};
}

}  // namespace vl
