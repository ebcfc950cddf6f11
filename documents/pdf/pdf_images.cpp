#include "documents/pdf/pdf_images.h"

#include "codecs/deflate.h"
#include "codecs/jpeg/vl_jpeg.h"
#include "documents/pdf/pdf_messages.h"
#include "documents/tiff/tif_image.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"
#include "platform/graphics/jpeg/jpeg_codec.h"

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

// Each component whose bit is set runs from 1 down to 0 (/Decode [1 0]): its samples are
// inverted. A grey image's one component is all three colours.
void InvertComponents(TBitmap& bitmap, uint8_t inverted, int components) {
  const auto flips = [&](int component) { return bool(inverted & (1 << (components == 1 ? 0 : component))); };
  const uint8_t masks[3] = {uint8_t(flips(2) ? 0xFF : 0), uint8_t(flips(1) ? 0xFF : 0), uint8_t(flips(0) ? 0xFF : 0)};
  if (bitmap.PixelFormat() != pf24bit) {
    std::vector<TRGBQuad> palette = bitmap.Palette();
    for (TRGBQuad& q : palette) q = {uint8_t(q.Blue ^ masks[0]), uint8_t(q.Green ^ masks[1]), uint8_t(q.Red ^ masks[2]), 0};
    bitmap.SetColorTable(palette);
    return;
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3)
      for (int i = 0; i < 3; ++i) p[i] ^= masks[i];
  }
}

// A JPEG image as the PDF means it: the samples as the JPEG stores them, with the /Decode
// inversions. Four samples are CMYK inks (0 no ink) whatever markers the JPEG carries: Adobe's
// marker tells Photoshop that its inks are inverted, but in a PDF only /Decode [1 0 ...] says
// so. Other images go through the library's JPEG class.
TBitmap DecodeJpegAsThePdfSays(std::span<const uint8_t> bytes, uint8_t inverted, TPDFJpegDecoder decodeJpeg) {
  int components = 0;
  try {
    components = ReadJPEGHeader(bytes).Components;
  } catch (const Exception&) {
    // Not a JPEG the codec can open: the class reports it as it reports any such file.
  }
  if (components == 4) {
    TJPEGDecodeOptions options;
    options.InvertedInks = uint8_t(inverted & 0x0F);
    return DecodeJPEG(bytes, options);
  }
  TBitmap bitmap = decodeJpeg(bytes);
  if (inverted) InvertComponents(bitmap, inverted, components);
  return bitmap;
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
    return DecodeJpegAsThePdfSays(data->Span().subspan(size_t(image.StreamPos), image.Length), image.Inverted, decodeJpeg);
  }
  // The caps first, as for any image: what the data can fill matters only to an image they allow.
  const TPixelFormat pixels = image.Format == ifZIPCol ? pf24bit : pf1bit;
  enforce<EInvalidGraphic>(BitmapFitsCaps(image.Width, image.Height, pixels), msg::kImageTooLarge);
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
