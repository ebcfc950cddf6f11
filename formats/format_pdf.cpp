// PDF: an embedded image into a plain bitmap, and the count of the images the reader can decode.
// Embedded JPEG images and JPEG pages go through the JPEG class of this build.
#include "documents/pdf/pdf_images.h"
#include "documents/pdf/pdf_messages.h"
#include "formats/format_jpeg_class.h"
#include "formats/format_messages.h"
#include "formats/format_pdf.h"
#include "formats/format_steps.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {

TBitmap DecodePdfJpegImage(std::span<const uint8_t> bytes) {
  TBuildJpeg jpeg;
  jpeg.SetPixelFormat(jf24Bit);
  jpeg.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return TakeJpegBitmap(jpeg);
}

}  // namespace

std::vector<uint8_t> CompressJpegPage(const TBitmap& bitmap, bool grey, uint16_t xdpi, uint16_t ydpi, int quality) {
  TBuildJpeg jpeg;
  jpeg.SetGrayscale(grey);
  SetJpegImage(jpeg, bitmap);
  SetJpegDensity(jpeg, xdpi, ydpi);
  jpeg.SetCompressionQuality(quality);
  TMemoryStream data;
  jpeg.SaveToStream(data);
  return std::move(data.Bytes());
}

void ParsePdf(TPDFRead& reader, TMemoryStream& stream) {
  reader.LoadFromBytes(std::move(stream.Bytes()));
  stream.Clear();
  enforce<EPDFError>(!reader.Encrypted(), pdfmsg::kEncryptedFile);
}

TBitmap LoadImageFromPDF(const TPDFRead& reader, int32_t index) {
  enforce<EIndexError>(index >= 1 && index <= reader.ImageCount(), formatmsg::kImageIndexOutOfRange);
  return DecodePDFImage(reader, reader.GetImageData(index), DecodePdfJpegImage);
}

void DecodePdf(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha&, TLoadedImage&) {
  TPDFRead reader;
  ParsePdf(reader, stream);
  bitmap = LoadImageFromPDF(reader, imageNumber);
}

int32_t CountPdf(TMemoryStream& stream) {
  TPDFRead reader;
  reader.LoadFromBytes(stream.Bytes());
  return reader.ImageCount();
}

}  // namespace vl
