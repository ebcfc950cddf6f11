// BMP: the platform reader into a plain bitmap, and the header probe.
#include "formats/format_steps.h"
#include "imageprocs/bmpimage.h"

namespace vl {

// The platform reader: images decoded this way carry no resolution.
void DecodeBmp(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha&, TLoadedImage&) { bitmap.LoadFromStream(stream); }

void ProbeBmp(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  TBMPImage probe;
  probe.GetDimensionsFromStream(stream);
  dims = {int32_t(probe.ReadWidth()), int32_t(probe.ReadHeight()), PelsPerMetreToDpi(probe.ReadXPelsPerMeter()),
          PelsPerMetreToDpi(probe.ReadYPelsPerMeter())};
}

}  // namespace vl
