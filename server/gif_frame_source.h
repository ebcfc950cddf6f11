// What a GIF frame made of the current image holds: its pixels, and the index of the transparent
// colour in them (-1 when the image is not transparent or has no such pixels).
#pragma once

#include <optional>

#include "platform/graphics/bitmap.h"

namespace vl::server {

struct GifFrameSource {
  std::optional<TBitmap> changed;  // pixels other than the image's own
  int transIndex = -1;
};

}  // namespace vl::server
