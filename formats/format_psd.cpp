// PSD: the reader into a plain bitmap, and the probe of the header and resolution resource.
#include "documents/psd/psd_image.h"
#include "formats/format_steps.h"

namespace vl {

void DecodePsd(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha&, TLoadedImage&) {
  TPSDImage psd;
  psd.LoadFromBytes(stream.Span());
  bitmap = std::move(psd.Bitmap());
}

void ProbePsd(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  uint32_t width = 0, height = 0;
  int32_t xdpi = 0, ydpi = 0;
  GetPSDInfoFromBytes(width, height, xdpi, ydpi, stream.Span());
  dims = {int32_t(width), int32_t(height), xdpi, ydpi};
}

}  // namespace vl
