#include "formats/format_jpeg_class.h"

#include "formats/format_messages.h"
#include "platform/core/exceptions.h"

namespace vl {

#if __SIZEOF_POINTER__ == 4

TBitmap TakeJpegBitmap(TBuildJpeg& jpeg) {
  TBitmap image;
  jpeg.AssignTo(image);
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
