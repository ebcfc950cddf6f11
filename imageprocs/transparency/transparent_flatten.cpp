// Flattening an image's alpha onto the background: what the exports and the members that work
// on opaque colours do before they run.
#include "imageprocs/transparency/kept_transparency.h"
#include "imageprocs/merge.h"
#include "imageprocs/transparency/transparent_keys.h"

namespace vl {

void TImageTransparency::Flatten(TColor background, const TTransparentArray* paletteAlpha) {
  if (paletteAlpha && IsIndexed(image.PixelFormat())) {
    // As an alpha channel is: the colours under partial or full transparency would show.
    FlattenPaletteAlpha(image, *paletteAlpha, background);
    alpha.Reset();
  } else if (alpha.TransparencyType() == ttAlpha) {
    CombineAlphaWithBackground(image, alpha, background);
    alpha.Reset();
  }
}

}  // namespace vl
