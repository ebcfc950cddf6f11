// PCX: the reader into a plain bitmap, and the header probe.
#include "codecs/pcx/pcx_image.h"
#include "formats/format_steps.h"

namespace vl {

void DecodePcx(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha&, TLoadedImage&) {
  TPCXImage pcx;
  pcx.LoadFromStream(stream);
  bitmap = std::move(pcx.Bitmap());
}

void ProbePcx(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  TPCXImage probe;
  probe.GetDimensionsFromStream(stream);
  dims = {probe.ReadWidth(), probe.ReadHeight(), probe.ReadXDPI(), probe.ReadYDPI()};
}

}  // namespace vl
