// PNG: the reader into a plain bitmap with its transparency and background, and the probe of the
// IHDR and pHYs chunks.
#include "codecs/png/png_image.h"
#include "formats/format_png.h"
#include "formats/format_steps.h"

namespace vl {

bool HasSingleTransparentColour(const TAlpha& alpha) {
  const TTransparencyType kind = alpha.TransparencyType();
  return kind == ttGIF || kind == ttSingleGrey || kind == ttSingleRGB;
}

void DecodePng(TMemoryStream& stream, TBitmap& bitmap, int32_t, TAlpha& alpha, TLoadedImage& result) {
  TvlPNGImage png;
  png.LoadFromStream(stream);
  bitmap = std::move(png.Bitmap());
  alpha.Assign(png.Alpha());
  result.Transparent = HasSingleTransparentColour(alpha);
  if (result.Transparent) result.TransColour = alpha.SingleTransColour();
  result.BackgroundColour = png.BackgroundColour;
}

void ProbePng(TMemoryStream& stream, int32_t, TImageDimensions& dims) {
  TvlPNGImage probe;
  probe.GetDimensionsFromStream(stream);
  dims = {int32_t(probe.ReadWidth()), int32_t(probe.ReadHeight()), PelsPerMetreToDpi(probe.ReadXPixelsPerMetre()),
          PelsPerMetreToDpi(probe.ReadYPixelsPerMetre())};
}

}  // namespace vl
