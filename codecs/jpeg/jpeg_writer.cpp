// Writing: the metadata segments behind saving and rewriting, and the density of the JFIF header.
#include <utility>

#include "codecs/jpeg/vl_jpeg.h"
#include "metadata/jpeg/jpeg_messages.h"
#include "metadata/jpeg/metadata_assembly.h"
#include "metadata/jpeg/side_files.h"
#include "platform/core/exceptions.h"

namespace vl {

using Bytes = std::vector<uint8_t>;

std::vector<uint8_t> TvlJpeg::WriteMetaData(std::span<const uint8_t> source, const TFileInfo& fileInfo, TExif& exif,
                                            const TXMP& xmp, bool saving, TEXIFThumbnail& thumbnail,
                                            bool& hasThumbnail) const {
  // An EXIF block that cannot be built, or an XMP packet too large for one segment, is left out;
  // the other segments are written.
  jpeg::WrittenRecords records = Written(fileInfo, exif, xmp, thumbnail, hasThumbnail);
  if (saving) {
    records.carried = &CarriedSegments;
    // Saving writes the density too; a rewrite in place keeps the file's.
    records.xdpi = XDPI;
    records.ydpi = YDPI;
    if (KeepThumbnail) {
      records.makeThumbnail = [&] {
        TBitmap scratch;
        hasThumbnail = jpeg::MakeExifThumbnail(PixelsFor(scratch), thumbnail);
      };
    }
  }
  jpeg::MetadataRewrite rewrite = jpeg::AssembleMetadata(source, records, jpeg::kAppendedLayout);
  enforce<EInvalidGraphic>(rewrite.plan.failure == jpeg::RewritePlan::Failure::None, jpegmsg::kError);
  return std::move(rewrite.bytes);
}

void TvlJpeg::SaveToStream(TStream& stream) {
  JPEGNeeded();
  std::as_const(*this).SaveToStream(stream);
}

void TvlJpeg::SaveToStream(TStream& stream) const {
  std::vector<uint8_t> scratch;
  const std::span<const uint8_t> encoded = DataFor(scratch);
  enforce<EInvalidGraphic>(!encoded.empty(), jpegmsg::kCannotSaveEmpty);
  Bytes bytes;
  try {
    // The writer changes the records it is given: it works on copies.
    TExif exif;
    exif.Assign(Exif);
    jpeg::AlignExifResolution(exif, XDPI, YDPI);
    TEXIFThumbnail thumbnail;
    bool hasThumbnail = HasThumbnail;
    bytes = WriteMetaData(encoded, FileInfo, exif, XMP, true, thumbnail, hasThumbnail);
  } catch (const Exception&) {
    // The file is written with the encoder's segments alone.
    bytes.assign(encoded.begin(), encoded.end());
  }
  jpeg::PatchJFIFDensity(bytes, XDPI, YDPI);
  // An empty memory stream takes the bytes as they are, without a copy.
  auto* memory = dynamic_cast<TMemoryStream*>(&stream);
  if (memory && memory->Size() == 0) {
    memory->Bytes() = std::move(bytes);
    memory->SetPosition(memory->Size());
  } else {
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  }
}

void TvlJpeg::OverwriteMetaDataStream(TMemoryStream& jpgStream, const TFileInfo& fileInfo, TExif& exif,
                                      const TXMP& xmp) {
  if (KeepThumbnail) HasThumbnail = jpeg::ReadExifThumbnail(jpgStream.Span(), FEXIFThumbnail);
  Bytes result = WriteMetaData(jpgStream.Span(), fileInfo, exif, xmp, false, FEXIFThumbnail, HasThumbnail);
  jpgStream.Bytes() = std::move(result);
  jpgStream.SetPosition(0);
}

void TvlJpeg::OverwriteMetaData(const WideString& fileName, const TFileInfo& fileInfo, TExif& exif,
                                const TXMP& xmp) {
  jpeg::RewriteFile(fileName, [&](TMemoryStream& stream) { OverwriteMetaDataStream(stream, fileInfo, exif, xmp); });
}

}  // namespace vl
