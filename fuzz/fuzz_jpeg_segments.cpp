// fuzz-links: velmora_metadata
// The JPEG segment walk on arbitrary bytes: the metadata reader (every record, ICC chunks kept),
// the metadata rewrite of the same bytes, and the trailing-data cut. No pixels are decoded.
#include <cstddef>
#include <cstdint>
#include <span>

#include "metadata/jpeg/vl_jpeg.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  vl::TvlJpeg reader;
  reader.KeepICCProfile = true;
  reader.ReadSegments(bytes);
  if (reader.ApproxCompression() < 0 || reader.ApproxCompression() > 100) __builtin_trap();

  // Rewrite with what was read (the thumbnail of the source kept), then read the result again.
  vl::TvlJpeg writer;
  writer.KeepThumbnail = true;
  writer.KeepICCProfile = true;
  writer.ICCProfile.Assign(reader.ICCProfile);
  vl::TMemoryStream stream(data, size);
  try {
    writer.OverwriteMetaDataStream(stream, reader.FileInfo, reader.Exif, reader.XMP);
    vl::TvlJpeg again;
    again.ReadSegments(stream.Span());
  } catch (const vl::Exception&) {
  }

  vl::TMemoryStream trailing(data, size);
  vl::TvlJpeg::DeleteTrailingDataStream(trailing);
  if (trailing.Size() > int64_t(size) || trailing.Position() != 0) __builtin_trap();
  return 0;
}
