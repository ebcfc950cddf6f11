// fuzz-links: velmora_codecs
// The JPEG segment walk on arbitrary bytes: the metadata reader (every record, ICC chunks kept),
// the metadata rewrite of the same bytes, and the trailing-data cut. No pixels are decoded.
// The rewrite must be a fixed point: the records read from a rewritten file, written once more,
// read back the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "codecs/jpeg/vl_jpeg.h"
#include "platform/core/exceptions.h"

namespace {

// Everything the rewrite carries, in a form that compares.
struct Records {
  std::vector<vl::WideString> exif;
  std::vector<uint8_t> icc, iptc, xmp;
  bool operator==(const Records&) const = default;
};

Records RecordsOf(const vl::TvlJpeg& j) {
  Records r;
  for (int i = 0; i < j.Exif.Count(); ++i) r.exif.push_back(j.Exif.ExifData().GetItem(i));
  r.icc = j.ICCProfile.ICCStream.Bytes();
  vl::TMemoryStream iptc, xmp;
  j.FileInfo.WriteToApp14().GetOutput(iptc);
  j.XMP.WriteXMPStream(xmp);
  r.iptc = iptc.Bytes();
  r.xmp = xmp.Bytes();
  // Every packet written is told apart by a new uuid.
  static constexpr std::string_view kUuid = "uuid:";
  for (auto at = r.xmp.begin(); (at = std::search(at, r.xmp.end(), kUuid.begin(), kUuid.end())) != r.xmp.end();) {
    at += kUuid.size();
    for (int i = 0; i < 36 && at != r.xmp.end(); ++i) *at++ = '-';
  }
  return r;
}

// Rewrites the metadata of `file` with the records of `from` (its thumbnail kept) and reads the
// result into `to`; false when the file cannot be rewritten.
bool Rewrite(vl::TvlJpeg& from, vl::TMemoryStream& file, vl::TvlJpeg& to) {
  vl::TvlJpeg writer;
  writer.KeepThumbnail = true;
  writer.KeepICCProfile = true;
  writer.ICCProfile.Assign(from.ICCProfile);
  try {
    writer.OverwriteMetaDataStream(file, from.FileInfo, from.Exif, from.XMP);
  } catch (const vl::Exception&) {
    return false;
  }
  to.KeepICCProfile = true;
  to.ReadSegments(file.Span());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  vl::TvlJpeg reader;
  reader.KeepICCProfile = true;
  reader.ReadSegments(bytes);
  if (reader.ApproxCompression() < 0 || reader.ApproxCompression() > 100) __builtin_trap();

  vl::TMemoryStream stream(data, size);
  vl::TvlJpeg once, twice;
  if (Rewrite(reader, stream, once)) {
    const Records first = RecordsOf(once);
    if (!Rewrite(once, stream, twice) || RecordsOf(twice) != first) __builtin_trap();
  }

  vl::TMemoryStream trailing(data, size);
  vl::TvlJpeg::DeleteTrailingDataStream(trailing);
  if (trailing.Size() > int64_t(size) || trailing.Position() != 0) __builtin_trap();
  return 0;
}
