// TIFF on the object's roads: the common reader's branch (the page ReadImageNumber names, with
// its records, resolution, compression and colour space), the encoder and ReadMetaData's branch.
#include "documents/tiff/tif_image.h"
#include "formats/reading.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

namespace {

void ReadTiff(TManage& m, TMemoryStream& stream) {
  TTIFImage page;
  Configure(page, ReadingSettings(m));
  page.LoadFromBytes(stream.Span());
  m.bmpMemory.Replace(page.Decode());
  TakeReadResult(m, ResultOf(page));
}

// The collected pages when there are any, else the current image as one page with copies of the
// records; the encoder by type name writes that page without the ICC profile.
void WriteTiff(TManage& m, TStream& out, EncodeRoad road) {
  if (m.FTIFList->Count() > 0) return m.FTIFList->SaveToStream(out);
  enforce<EInvalidGraphic>(m.bmpMemory->Width() != 0 && m.bmpMemory->Height() != 0, msg::kTifEmpty);
  // The strip is coded from the current image as the page is written, not held beside it.
  const std::unique_ptr<TTIFImage> page = m.EncodeTIFPage(true, true);
  if (road == EncodeRoad::TypeName) page->KeepICCProfile = false;
  page->SaveToStream(out);
}

// ReadMetaData: the records, resolution and size of page ReadImageNumber; its strips stay
// undecoded and its ICC profile unread.
void ReadTiffFileMetadata(TManage& m, TMemoryStream& stream) {
  TTIFImage page;
  Configure(page, MetadataReadingSettings(m));
  ReadingMetadata([&] { page.LoadFromBytes(stream.Span()); });
  TakeFileMetadata(m, {&page.FileInfo, &page.Exif, &page.XMP, std::pair{page.XDPI, page.YDPI},
                       int32_t(page.ImageWidth), int32_t(page.ImageLength)});
}

}  // namespace

const FormatCodec kTiffCodec{ReadTiff, WriteTiff, nullptr, ReadTiffFileMetadata};

}  // namespace vl::server
