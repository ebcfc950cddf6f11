#include "formats/format_jpeg_class.h"

#include <array>
#include <vector>

#include "formats/format_messages.h"
#include "imageprocs/palettes.h"
#include "platform/core/exceptions.h"

namespace vl {

#if __SIZEOF_POINTER__ == 4

namespace {

// A grey decode of this build's class comes out as the codec's grey levels, indices into a map of
// fewer than 256 of them: the same picture is given as the grey ramp the other build decodes to,
// each pixel its level, so that every writer sees a grey image (a PNG is written grey, with a
// grey profile) and not a palette of greys.
void MakeGreyRamp(TBitmap& image) {
  if (image.PixelFormat() != pf8bit) return;
  const std::vector<TRGBQuad>& palette = image.Palette();
  std::array<uint8_t, 256> level{};
  for (size_t i = 0; i < palette.size() && i < level.size(); ++i) {
    const TRGBQuad& q = palette[i];
    if (q.Red != q.Green || q.Red != q.Blue) return;
    level[i] = q.Red;
  }
  for (int y = 0; y < image.Height(); ++y) {
    uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) row[x] = level[row[x]];
  }
  image.SetColorTable(GreyPalette());
}

}  // namespace

TBitmap TakeJpegBitmap(TBuildJpeg& jpeg) {
  TBitmap image;
  jpeg.AssignTo(image);
  MakeGreyRamp(image);
  return image;
}

void SetJpegImage(TBuildJpeg& jpeg, const TBitmap& image) { jpeg.AssignBorrowed(image); }

int32_t JpegXDPI(const TBuildJpeg& jpeg) { return jpeg.XDPI(); }

int32_t JpegYDPI(const TBuildJpeg& jpeg) { return jpeg.YDPI(); }

void SetJpegDensity(TBuildJpeg& jpeg, int32_t xdpi, int32_t ydpi) {
  jpeg.SetXDPI(xdpi);
  jpeg.SetYDPI(ydpi);
}

#else

TBitmap TakeJpegBitmap(TBuildJpeg& jpeg) { return jpeg.ReleaseBitmap(); }

void SetJpegImage(TBuildJpeg& jpeg, const TBitmap& image) { jpeg.AssignBorrowed(image); }

int32_t JpegXDPI(const TBuildJpeg& jpeg) { return jpeg.XDPI; }

int32_t JpegYDPI(const TBuildJpeg& jpeg) { return jpeg.YDPI; }

void SetJpegDensity(TBuildJpeg& jpeg, int32_t xdpi, int32_t ydpi) {
  jpeg.XDPI = uint16_t(xdpi);
  jpeg.YDPI = uint16_t(ydpi);
}

#endif

void LoadJpegData(TBuildJpeg& jpeg, TMemoryStream& stream, bool take) {
  jpeg.SetPixelFormat(jf24Bit);
  try {
    if (take) {
      jpeg.LoadFromBytes(std::move(stream.Bytes()));
      stream.Clear();
    } else {
      jpeg.LoadFromStream(stream);
    }
  } catch (const Exception&) {
    throw EInvalidGraphic(formatmsg::kJpegUnreadable);
  }
}

}  // namespace vl
