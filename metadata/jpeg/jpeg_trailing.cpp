// Cutting the bytes that follow the end of the image.
#include <algorithm>
#include <optional>

#include "metadata/jpeg/side_files.h"
#include "platform/core/file_writer.h"
#include "platform/core/files.h"
#include "platform/graphics/jpeg/jpeg_segments.h"

namespace vl {
namespace {

// The offset just after the image's EOI: segments are passed over by their lengths (so a
// thumbnail inside EXIF, or any bytes inside metadata, never end the image) and only
// entropy-coded data is scanned for markers. Nothing when the data is no JPEG, is damaged or has
// no EOI.
std::optional<size_t> ImageEnd(std::span<const uint8_t> data) {
  if (data.size() < 2 || data[0] != 0xFF || data[1] != jpeg::kSOI) return std::nullopt;
  size_t pos = 2;
  jpeg::Segment s;
  while (jpeg::NextSegment(data, pos, s) == jpeg::Step::Segment) {
    if (s.marker == jpeg::kEOI) return s.end;
    pos = s.marker == jpeg::kSOS ? jpeg::EntropyEnd(data, s.end) : s.end;
  }
  return std::nullopt;
}

}  // namespace

namespace jpeg {

void CutTrailingData(TMemoryStream& jpgStream) {
  const int64_t start = std::min(jpgStream.Position(), jpgStream.Size());
  const int64_t size = jpgStream.Size();
  const auto end = ImageEnd(jpgStream.Span().subspan(size_t(start)));
  jpgStream.SetPosition(0);
  if (!end) return;
  const int64_t cut = start + int64_t(*end);
  // At most a fifth of the data goes: more than that after the end marker is more likely a
  // second image (or data we do not understand) than trailing rubbish.
  if (double(cut) < 0.8 * double(size)) return;
  jpgStream.SetSize(cut);
}

void CutTrailingData(const WideString& fileName) {
  const RewriteScope scope(fileName, fileName);
  TMemoryStream stream(ReadFileBytes(fileName));
  CutTrailingData(stream);
  WriteFileBytes(fileName, stream.Span(), WriteKind::Rewrite);
}

}  // namespace jpeg
}  // namespace vl
