#include "documents/pdf/pdf_images.h"

#include "codecs/deflate.h"
#include "documents/pdf/pdf_messages.h"
#include "documents/tiff/tif_image.h"
#include "metadata/jpeg/vl_jpeg.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"

namespace vl {

namespace {

// The most pixels coded bytes can reach: Flate expands at most about 1032 times; a Group 4 row
// costs at least one bit.
uint64_t ReachablePixels(const TReadImageData& image) {
  switch (image.Format) {
    case ifZIPCol:
      return uint64_t(image.Length) * kMaxDeflateRatio / 3;
    case ifZIPBW:
      return uint64_t(image.Length) * kMaxDeflateRatio * 8;
    default:
      return uint64_t(image.Length) * 8 * image.Width;
  }
}

}  // namespace

TBitmap DecodePDFJpeg(std::span<const uint8_t> bytes) {
  TvlJpeg jpeg;
  jpeg.SetPixelFormat(jf24Bit);
  jpeg.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return jpeg.ReleaseBitmap();
}

TBitmap DecodePDFImage(const TPDFRead& reader, const TReadImageData& image, TPDFJpegDecoder decodeJpeg) {
  const TMemoryStream* data = reader.DataStream();
  enforce<EPDFError>(data && image.Length > 0, pdfmsg::kImageData);
  if (image.Format == ifJPEGCol || image.Format == ifJPEGGrey) {
    return decodeJpeg(data->Span().subspan(size_t(image.StreamPos), image.Length));
  }
  enforce<EPDFError>(ClaimFitsData(uint64_t(image.Width) * image.Height, ReachablePixels(image)), pdfmsg::kImageData);
  TTIFImage strip;
  const uint8_t format = image.Format == ifZIPCol ? kPDFStripFlateRGB : image.Format == ifZIPBW ? kPDFStripFlateGrey1
                                                                                                 : kPDFStripGroup4;
  strip.LoadFromPDFStream(*data, image.StreamPos, image.Width, image.Height, image.Length, format);
  TBitmap bitmap = strip.Decode();
  if (image.Inverted && bitmap.PixelFormat() == pf1bit) {
    const TRGBQuad swapped[2] = {bitmap.Palette()[1], bitmap.Palette()[0]};
    bitmap.SetColorTable(swapped);
  }
  return bitmap;
}

}  // namespace vl
