// Writing: the metadata segments behind saving and rewriting, and the density of the JFIF header.
#include <utility>

#include "codecs/jpeg/vl_jpeg.h"
#include "metadata/jpeg/jpeg_messages.h"
#include "metadata/jpeg/metadata_segments.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"

namespace vl {

using Bytes = std::vector<uint8_t>;

std::vector<uint8_t> TvlJpeg::WriteMetaData(std::span<const uint8_t> source, const TFileInfo& fileInfo, TExif& exif,
                                            const TXMP& xmp, bool saving, TEXIFThumbnail& thumbnail,
                                            bool& hasThumbnail) const {
  if (KeepThumbnail) {
    TBitmap scratch;
    hasThumbnail = saving ? jpeg::MakeExifThumbnail(PixelsFor(scratch), thumbnail) : jpeg::ReadExifThumbnail(source, thumbnail);
  }
  const bool writeICC = KeepICCProfile && jpeg::ProfileWritable(ICCProfile, source);
  const jpeg::RewritePlan plan = jpeg::PlanMetadataRewrite(source, writeICC, saving);
  enforce<EInvalidGraphic>(plan.failure == jpeg::RewritePlan::Failure::None, jpegmsg::kError);

  Bytes added;
  // Saving writes the density too; a rewrite in place keeps the file's.
  jpeg::AppendIPTCSegments(added, fileInfo, saving ? XDPI : 0, saving ? YDPI : 0);
  // An EXIF block that cannot be built, or is too large for one segment, is left out.
  if (exif.HasEntries()) jpeg::AppendExifSegment(added, exif, thumbnail, hasThumbnail);
  if (xmp.HasPacketContent() && KeepXMP) jpeg::AppendXMPSegment(added, xmp);
  // One set of chunks, in place of the source's, whether or not the source has an APP0.
  if (writeICC) jpeg::AppendICCChunks(added, ICCProfile);
  if (saving) added.insert(added.end(), CarriedSegments.begin(), CarriedSegments.end());
  return jpeg::AssembleRewrite(source, plan, added);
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
  Bytes result = WriteMetaData(jpgStream.Span(), fileInfo, exif, xmp, false, FEXIFThumbnail, HasThumbnail);
  jpgStream.Bytes() = std::move(result);
  jpgStream.SetPosition(0);
}

void TvlJpeg::OverwriteMetaData(const WideString& fileName, const TFileInfo& fileInfo, TExif& exif,
                                const TXMP& xmp) {
  TMemoryStream stream(ReadFileBytes(fileName));
  OverwriteMetaDataStream(stream, fileInfo, exif, xmp);
  WriteFileAtomic(fileName, stream.Span());
}

}  // namespace vl
