// The transparency of an image through a change of its depth: the pixels that were transparent
// stay the transparent ones, on an entry of their own where the new palette has room.
#include <optional>
#include <utility>
#include <vector>

#include "imageprocs/colour_depth.h"
#include "imageprocs/transparency/kept_transparency.h"
#include "imageprocs/transparency/transparent_keys.h"

namespace vl {

namespace {

// Fewer colours: each pixel takes the nearest of a new palette.
void Reduce(TImageTransparency& kept, TPixelFormat format) {
  TBitmap& image = kept.image;
  TAlpha& alpha = kept.alpha;
  TBitmap work;
  // The marked pixels (of an index, or of a key channel) take an entry of their own, which then
  // holds the marks, and the other pixels share the other entries.
  std::optional<TBitmap> indexPixels;
  const TBitmap* marked = alpha.Marked() ? KeyChannelOf(alpha, image) : nullptr;
  if (const int index = marked ? -1 : MarkedIndex(kept.alpha, kept.image); index >= 0)
    marked = &indexPixels.emplace(IndexChannel(image, uint8_t(index)));
  // A channel that marks no pixel keeps nothing apart: the plain reduction below does the work.
  if (marked && MarksAnyPixel(*marked)) {
    const int index = ReduceKeepingChannel(image, *marked, work, kept.colour, format);
    if (index >= 0) {
      MarkIndex(alpha, uint8_t(index), alpha.SingleTransColour(), alpha.MarksOwn());
      // The entry shows the transparent colour, as a file's transparent entry does.
      std::vector<TRGBQuad> palette = work.Palette();
      palette[size_t(index)] = ColorToQuad(kept.colour);
      work.SetColorTable(palette);
      image = std::move(work);
      return;
    }
  }
  kept.KeepingTransparentPixels([&] {
    // Two colours are chosen from sixteen.
    if (format == pf1bit && image.PixelFormat() != pf4bit) {
      ReduceColours(image, work, pf4bit);
      image = std::move(work);
    }
    ReduceColours(image, work, format);
    image = std::move(work);
  });
}

}  // namespace

void TImageTransparency::ChangeDepth(TPixelFormat format) {
  const int current = BitsPerPixel(image.PixelFormat());
  if (BitsPerPixel(format) < current) {
    Reduce(*this, format);
  } else if (BitsPerPixel(format) > current) {
    if (format == pf24bit) KeepIndexAsChannel();
    KeepingTransparentPixels([&] {
      TBitmap work;
      ConvertKeepPalette(image, work, format);
      image = std::move(work);
    });
  }
}

}  // namespace vl
