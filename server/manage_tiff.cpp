// The TIFF page members: the object's page list and the pages of files.
#include "documents/tiff/group4_encoder.h"
#include "documents/tiff/tif_image.h"
#include "documents/tiff/tiff_structures.h"
#include "platform/core/existing_files.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/core/streams.h"
#include "platform/core/strings.h"
#include "server/format_codecs.h"
#include "server/manage.h"

namespace vl::server {

std::unique_ptr<TTIFImage> TManage::EncodeTIFPage(bool records, bool borrow) {
  auto page = std::make_unique<TTIFImage>();
  page->Compression = TiffCompressionFor(FCompressionType);
  if (page->Compression == tiff::kCompressionGroup4 && !IsBlackAndWhiteBitmap(*bmpMemory)) ConvertToBW();
  if (borrow) {
    page->AssignBorrowed(*bmpMemory);
  } else {
    page->Assign(*bmpMemory);
  }
  page->XDPI = FDPI;
  page->YDPI = WrittenYDPI();
  if (records) {
    DropStalePreviews();
    page->FileInfo.Assign(*FFileInfo);
    page->Exif.Assign(*FExif);
    if (FKeepXMP) {
      page->KeepXMP = true;
      page->XMP.Assign(*FXMP);
    } else {
      page->KeepXMP = false;
    }
    page->ICCProfile.Assign(*FICCProfile);
    page->KeepICCProfile = FKeepICCProfile;
  }
  return page;
}

void TManage::AddToTIF(int32_t page) {
  if (bmpMemory->Width() == 0) return;
  // A negative page arrives as a very large position, which appends.
  FTIFList->Add(EncodeTIFPage(true), uint32_t(page));
}

void TManage::ClearTIF() { FTIFList->Clear(); }

void TManage::DeleteTIF(const WideString& source, const WideString& dest, int32_t first, int32_t count) {
  const WideString from = TIFFileName(Trim(source));
  WideString to = Trim(dest);
  to = TIFFileName(to.empty() ? from : to);
  const RewriteScope scope(from, to);
  // An address is fetched and counted, and nothing more: only a local file is rewritten.
  if (!IsExistingFile(from)) {
    TIFImageCount(from, u"", u"", u"", FHTTPTimeout);
    return;
  }
  // The file is read once: counted, then its kept pages copied from memory.
  TBEMemoryStream file(ReadFileBytes(from));
  const int32_t pages = TIFImageCountFromStream(file);
  if (first <= 0 || first > pages || count <= 0 || (first == 1 && count >= pages)) return;
  const int32_t last = int32_t(std::min<int64_t>(int64_t(first) + count - 1, pages));
  // The kept pages are copied whole (every entry, strip and sub-directory, in the file's byte
  // order); one that cannot be copied refuses the call before anything is written.
  const std::vector<uint64_t> offsets = TIFPageOffsets(file.Span(), pages);
  std::vector<uint64_t> kept;
  for (int32_t p = 1; p <= int32_t(offsets.size()); ++p)
    if (p < first || p > last) kept.push_back(offsets[size_t(p - 1)]);
  TTIFList list;
  list.AddImagesFromDirectories(file, kept);
  TFileWriterStream out(to, scope.kind());
  list.SaveToStream(out);
  out.Commit();
}

void TManage::InsertTIF(const WideString& source, const WideString& dest, int32_t page) {
  auto image = EncodeTIFPage(false);
  InsertTIFPage(Trim(source), Trim(dest), page, *image);
}

}  // namespace vl::server
