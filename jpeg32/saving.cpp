// Saving with the metadata segments and the density, the metadata rewrite of existing JPEGs, and
// the files beside an image.
#include "jpeg32/jpeg32_messages.h"
#include "jpeg32/vl_jpeg32.h"
#include "metadata/jpeg/jpeg_messages.h"
#include "metadata/jpeg/metadata_assembly.h"
#include "metadata/jpeg/metadata_segments.h"
#include "metadata/jpeg/side_files.h"
#include "platform/core/exceptions.h"
#include "platform/core/existing_files.h"
#include "platform/core/files.h"
#include "platform/graphics/jpeg/jpeg_segments.h"

namespace vl::jpeg32 {

using jpeg::Bytes;

namespace {

// Each segment is made in its turn and goes in front of those made before it, so the file holds
// them in the opposite order: EXIF, XMP, the ICC chunks, IPTC. The chunks are counted as size div
// 65,519 + 1 in one byte, so a profile of a whole number of chunks ends with an empty one, and
// one of 255 whole chunks (16,707,345 bytes) or more is not written at all.
constexpr jpeg::MetadataLayout kSaveLayout{{jpeg::Record::IPTC, jpeg::Record::ICC, jpeg::Record::XMP, jpeg::Record::Exif},
                                           jpeg::MetadataLayout::Placement::InFront,
                                           jpeg::ICCChunking::CountPlusOne};

}  // namespace

std::vector<uint8_t> TvlJpeg::WithMetaData(std::span<const uint8_t> data,
                                           const std::function<const TBitmap&()>& thumbnailPixels) const {
  // The records are the object's: the EXIF segment is built from a copy.
  TExif exif;
  exif.Assign(Exif);
  jpeg::AlignExifResolution(exif, FImage->FXDPI, FImage->FYDPI);
  TEXIFThumbnail thumbnail;
  bool hasThumbnail = HasThumbnail;
  // The held bytes are the codec's (or a file's): the segments of the records take the place of
  // any record segments they have, the carried list that of any carried segments, and they go
  // after the JFIF APP0 wherever it stands. An EXIF block that cannot be built, or an XMP packet
  // too large for one segment, is left out; failures of the IPTC, ICC and XMP writers and of the
  // thumbnail reach the caller.
  jpeg::WrittenRecords records = Written(FileInfo, exif, XMP, thumbnail, hasThumbnail);
  records.carried = &CarriedSegments;
  records.xdpi = FImage->FXDPI;
  records.ydpi = FImage->FYDPI;
  // Made after the other records' segments, right before the EXIF one.
  if (KeepThumbnail) records.makeThumbnail = [&] { hasThumbnail = jpeg::MakeExifThumbnail(thumbnailPixels(), thumbnail); };
  jpeg::MetadataRewrite rewrite = jpeg::AssembleMetadata(data, records, kSaveLayout);
  if (rewrite.plan.failure != jpeg::RewritePlan::Failure::None) return Bytes(data.begin(), data.end());
  return std::move(rewrite.bytes);
}

void TvlJpeg::SaveToStream(TStream& stream) {
  JPEGNeeded();
  // The thumbnail comes from the bitmap as compression left it (grey after a grey compression).
  WriteSaved(stream, HeldData(), [this]() -> const TBitmap& {
    DecodeToBitmap();
    return *Pixels();
  });
}

void TvlJpeg::SaveToStream(TStream& stream) const {
  std::vector<uint8_t> compressed;
  std::unique_ptr<TBMPImage> pixels;  // the grey image compressed, or pixels decoded for the thumbnail
  const std::span<const uint8_t> data = DataFor(compressed, pixels);
  WriteSaved(stream, data, [&]() -> const TBitmap& { return pixels ? *pixels : PixelsFor(pixels); });
}

void TvlJpeg::WriteSaved(TStream& stream, std::span<const uint8_t> data,
                         const std::function<const TBitmap&()>& thumbnailPixels) const {
  // An image without pixels has no bytes: it is refused, as the other JPEG class refuses it, and
  // nothing is written that was never made.
  enforce<EInvalidGraphic>(!data.empty(), jpegmsg::kCannotSaveEmpty);
  Bytes bytes = WithMetaData(data, thumbnailPixels);
  jpeg::PatchJFIFDensity(bytes, FImage->FXDPI, FImage->FYDPI);
  stream.WriteBytes(bytes);
  stream.SetPosition(0);
}

void TvlJpeg::OverwriteMetaDataStream(TMemoryStream& jpgStream, const TFileInfo& fileInfo, TExif& exif,
                                      const TXMP& xmp) {
  const std::span<const uint8_t> source = jpgStream.Span();
  if (KeepThumbnail) HasThumbnail = jpeg::ReadExifThumbnail(source, FEXIFThumbnail);
  bool hasThumbnail = HasThumbnail;
  // The profile chunks of the source stay where they are; no others are added. A record that
  // cannot be written (an EXIF block the writer cannot build, an XMP packet too large for one
  // segment) fails the rewrite, and the data stays as it was.
  jpeg::WrittenRecords records = Written(fileInfo, exif, xmp, FEXIFThumbnail, hasThumbnail);
  records.profile = nullptr;
  records.onFailure = [](jpeg::Record) { throw EJPEG(WideString(msg::kErrorWritingFile)); };
  jpeg::MetadataRewrite rewrite = jpeg::AssembleMetadata(source, records, jpeg::kAppendedLayout);
  using Failure = jpeg::RewritePlan::Failure;
  const jpeg::RewritePlan& plan = rewrite.plan;
  if (plan.failure == Failure::DamagedSegment && plan.damagedMarker != jpeg::kAPP1 && plan.damagedMarker != jpeg::kAPP13)
    throw EReadError(WideString(vl::msg::kStreamRead));  // a segment to be copied is cut short
  enforce<EInvalidGraphic>(plan.failure == Failure::None, msg::kError);
  jpgStream.Bytes() = std::move(rewrite.bytes);
  jpgStream.SetPosition(0);
}

void TvlJpeg::OverwriteMetaData(const WideString& fileName, const TFileInfo& fileInfo, TExif& exif,
                                const TXMP& xmp) {
  jpeg::RewriteFile(fileName, [&](TMemoryStream& stream) { OverwriteMetaDataStream(stream, fileInfo, exif, xmp); });
}

void TvlJpeg::LoadMetaDataFromFile(const WideString& fileName) {
  RequireExistingFile<EJPEG>(fileName, fileName);
  jpeg::LoadSideFile(fileName, FileInfo, XMP);
}

}  // namespace vl::jpeg32
