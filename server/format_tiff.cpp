// TIFF on the roads of the object: the common reader's branch (the page ReadImageNumber names,
// with its records, resolution, compression and colour space), the loader of images for merging,
// the size probe, the encoder and ReadMetaData's branch.
#include "documents/tiff/tif_image.h"
#include "platform/core/numbers.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

namespace {

void ReadTiff(TManage& m, TMemoryStream& stream) {
  TTIFImage page;
  page.ImageNumber = m.FReadImageNumber;
  page.KeepICCProfile = m.FKeepICCProfile;
  page.XMPPriority = m.FXMPPriority;
  page.Exif.ConvertUTF8 = m.FExifConvertUTF8;
  page.LoadFromBytes(stream.Span());
  *m.bmpMemory = page.Decode();
  m.FDPI = page.XDPI;
  m.FYDPI = page.YDPI;
  m.FFileInfo->Assign(page.FileInfo);
  m.FExif->Assign(page.Exif);
  m.FXMP->Assign(page.XMP);
  m.FCompressionType = CompressionTypeOfTiff(page.Compression);
  m.FWasCMYK = page.WasCMYK;
  m.FICCProfile->Assign(page.ICCProfile);
}

void LoadTiff(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha&, TLoadedImage&) {
  TTIFImage page;
  page.ImageNumber = imageNumber;
  page.LoadFromBytes(stream.Span());
  bitmap = page.Decode();
}

// Centimetres when the unit says so, inches otherwise.
int32_t ToDpi(double resolution, uint16_t unit) {
  return int32_t(Round(unit == 3 ? resolution / 0.3937007874 : resolution));
}

void ProbeTiff(TMemoryStream& stream, int32_t page, TImageDimensions& dims) {
  uint32_t width = 0, height = 0;
  double xRes = 0, yRes = 0;
  uint16_t unit = 0;
  stream.SetPosition(0);
  GetTIFInfo(width, height, xRes, yRes, unit, stream, page);
  dims = {int32_t(width), int32_t(height), ToDpi(xRes, unit), ToDpi(yRes, unit)};
}

// The collected pages when there are any, else the current image as one page with copies of the
// records; the encoder by type name writes that page without the ICC profile.
void WriteTiff(TManage& m, TStream& out, EncodeRoad road) {
  if (m.FTIFList->Count() > 0) return m.FTIFList->SaveToStream(out);
  enforce<EInvalidGraphic>(m.bmpMemory->Width() != 0 && m.bmpMemory->Height() != 0, msg::kTifEmpty);
  const std::unique_ptr<TTIFImage> page = m.EncodeTIFPage(true);
  if (road == EncodeRoad::TypeName) page->KeepICCProfile = false;
  page->SaveToStream(out);
}

// ReadMetaData: the records, resolution and size of page ReadImageNumber; its strips stay
// undecoded and its ICC profile unread.
void ReadTiffFileMetadata(TManage& m, TMemoryStream& stream) {
  TTIFImage page;
  page.ImageNumber = m.FReadImageNumber;
  page.XMPPriority = m.FXMPPriority;
  page.Exif.ConvertUTF8 = m.FExifConvertUTF8;
  ReadingMetadata([&] { page.LoadFromBytes(stream.Span()); });
  TakeFileMetadata(m, {&page.FileInfo, &page.Exif, &page.XMP, std::pair{page.XDPI, page.YDPI},
                       int32_t(page.ImageWidth), int32_t(page.ImageLength)});
}

int32_t CountTiff(TMemoryStream& stream) { return TIFImageCountFromBytes(stream.Span()); }

}  // namespace

const FormatCodec kTiffCodec{ReadTiff, LoadTiff, ProbeTiff, WriteTiff, nullptr, ReadTiffFileMetadata, CountTiff};

}  // namespace vl::server
