// Saving with the metadata segments and the density, the metadata rewrite of existing JPEGs, and
// the files beside an image.
#include <cstring>

#include "jpeg32/jpeg32_messages.h"
#include "jpeg32/vl_jpeg32.h"
#include "metadata/jpeg/metadata_segments.h"
#include "metadata/jpeg/side_files.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/vl_utils.h"
#include "platform/graphics/jpeg/jpeg_segments.h"

namespace vl::jpeg32 {

using jpeg::Bytes;

namespace {

// The chunks are counted as size div 65,519 + 1 in one byte, so a profile of a whole number of
// chunks ends with an empty one, and one of 255 whole chunks (16,707,345 bytes) or more is not
// written at all.
bool ProfileWritable32(const TICCProfile& profile, std::span<const uint8_t> data) {
  const int64_t size = profile.Size();
  return size >= 1 && size < jpeg::kMaxICCProfileSize && jpeg::ProfileFits(profile, jpeg::FrameComponents(data));
}

void AppendICCChunks32(Bytes& out, const TICCProfile& profile) {
  const std::span<const uint8_t> data = profile.ICCStream.Span();
  const size_t count = data.size() / jpeg::kMaxICCChunkData + 1;
  for (size_t i = 0; i < count; ++i) {
    uint8_t head[14];
    std::memcpy(head, "ICC_PROFILE\0", 12);
    head[12] = uint8_t(i + 1);
    head[13] = uint8_t(count);
    const size_t from = i * jpeg::kMaxICCChunkData;
    const size_t length = i + 1 < count ? size_t(jpeg::kMaxICCChunkData) : data.size() % jpeg::kMaxICCChunkData;
    jpeg::AppendSegment(out, jpeg::kAPP2, head, data.subspan(from, length));
  }
}

}  // namespace

std::vector<uint8_t> TvlJpeg::WithMetaData(std::span<const uint8_t> data,
                                           const std::function<const TBitmap&()>& thumbnailPixels) const {
  const bool writeICC = KeepICCProfile && ProfileWritable32(ICCProfile, data);
  // The held bytes are the codec's (or a file's): the segments of the records take the place of
  // any record segments they have, the carried list that of any carried segments, and they go
  // after the JFIF APP0 wherever it stands.
  const jpeg::RewritePlan plan = jpeg::PlanMetadataRewrite(data, writeICC, true);
  if (plan.failure != jpeg::RewritePlan::Failure::None) return Bytes(data.begin(), data.end());

  // Each segment is made in its turn and goes in front of those made before it, so the file
  // holds them in the opposite order: EXIF, XMP, the ICC chunks, IPTC; the carried segments follow
  // them. Failures of the IPTC, ICC
  // and XMP writers and of the thumbnail reach the caller.
  Bytes iptc, icc, xmp, exif;
  jpeg::AppendIPTCSegments(iptc, FileInfo, FImage->FXDPI, FImage->FYDPI);
  if (writeICC) AppendICCChunks32(icc, ICCProfile);
  // A packet too large for one segment is left out.
  if (XMP.HasPacketContent() && KeepXMP) jpeg::AppendXMPSegment(xmp, XMP);
  // The records are the object's: the EXIF segment is built from a copy.
  TEXIFThumbnail thumbnail;
  bool hasThumbnail = HasThumbnail;
  if (KeepThumbnail) hasThumbnail = jpeg::MakeExifThumbnail(thumbnailPixels(), thumbnail);
  if (Exif.HasEntries()) {
    TExif record;
    record.Assign(Exif);
    jpeg::AlignExifResolution(record, FImage->FXDPI, FImage->FYDPI);
    // An EXIF block that cannot be built, or is too large for one segment, is left out.
    jpeg::AppendExifSegment(exif, record, thumbnail, hasThumbnail);
  }
  Bytes added;
  added.reserve(exif.size() + xmp.size() + icc.size() + iptc.size() + CarriedSegments.size());
  for (const Bytes* segments : {&exif, &xmp, &icc, &iptc}) added.insert(added.end(), segments->begin(), segments->end());
  added.insert(added.end(), CarriedSegments.begin(), CarriedSegments.end());
  return jpeg::AssembleRewrite(data, plan, added);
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
  // An image without pixels has no bytes, and nothing is written that was never made.
  if (!data.empty()) {
    Bytes bytes = WithMetaData(data, thumbnailPixels);
    jpeg::PatchJFIFDensity(bytes, FImage->FXDPI, FImage->FYDPI);
    stream.WriteBytes(bytes);
  }
  stream.SetPosition(0);
}

void TvlJpeg::OverwriteMetaDataStream(TMemoryStream& jpgStream, const TFileInfo& fileInfo, TExif& exif,
                                      const TXMP& xmp) {
  const std::span<const uint8_t> source = jpgStream.Span();
  if (KeepThumbnail) HasThumbnail = jpeg::ReadExifThumbnail(source, FEXIFThumbnail);
  // The profile chunks of the source stay where they are; no others are added.
  const jpeg::RewritePlan plan = jpeg::PlanMetadataRewrite(source, false);
  using Failure = jpeg::RewritePlan::Failure;
  if (plan.failure == Failure::DamagedSegment && plan.damagedMarker != jpeg::kAPP1 && plan.damagedMarker != jpeg::kAPP13)
    throw EReadError(WideString(vl::msg::kStreamRead));  // a segment to be copied is cut short
  enforce<EInvalidGraphic>(plan.failure == Failure::None, msg::kError);

  Bytes added;
  jpeg::AppendIPTCSegments(added, fileInfo);
  if (exif.HasEntries()) {
    bool hasThumbnail = HasThumbnail;
    const jpeg::ExifOutcome outcome = jpeg::AppendExifSegment(added, exif, FEXIFThumbnail, hasThumbnail);
    enforce<EJPEG>(outcome != jpeg::ExifOutcome::Failed, msg::kErrorWritingFile);
  }
  if (xmp.HasPacketContent() && KeepXMP) jpeg::AppendXMPSegment(added, xmp);
  Bytes result = jpeg::AssembleRewrite(source, plan, added);
  jpgStream.Bytes() = std::move(result);
  jpgStream.SetPosition(0);
}

void TvlJpeg::OverwriteMetaData(const WideString& fileName, const TFileInfo& fileInfo, TExif& exif,
                                const TXMP& xmp) {
  TMemoryStream stream(ReadFileBytes(fileName));
  OverwriteMetaDataStream(stream, fileInfo, exif, xmp);
  WriteFileAtomic(fileName, stream.Span());
}

void TvlJpeg::DeleteTrailingDataStream(TMemoryStream& jpgStream) { jpeg::CutTrailingData(jpgStream); }

void TvlJpeg::DeleteTrailingData(const WideString& fileName) { jpeg::CutTrailingData(fileName); }

void TvlJpeg::LoadMetaDataFromFile(const WideString& fileName) {
  RequireExistingFile<EJPEG>(fileName, fileName);
  jpeg::LoadSideFile(fileName, FileInfo, XMP);
}

void TvlJpeg::SaveMetaDataToFile(const WideString& fileName) const { jpeg::SaveSideFile(fileName, FileInfo, XMP); }

}  // namespace vl::jpeg32
