#include "imageprocs/bmpimage.h"

#include <vector>

#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"
#include "platform/graphics/bmp/bmp.h"
#include "platform/graphics/bmp/bmp_format.h"
#include "platform/graphics/graphics_messages.h"

namespace vl {

namespace {

// File header and a 40-byte information header: everything the resolution and the probe need.
constexpr int64_t kHeaderBytes = bmp::kFileHeaderSize + bmp::kInfoHeaderSize;
// The resolutions lie at file offsets 38 and 42, so an information header shorter than this
// (the OS/2 1.x header of 12 bytes, a short OS/2 2.x one) has none: those bytes are already the
// colour table or the pixels.
constexpr uint32_t kHeaderWithResolution = 32;
constexpr size_t kXPelsOffset = 38;

// The first bytes of a BMP at the stream's position; the stream is put back where it was. Empty
// when fewer than kHeaderBytes + 1 bytes are left.
std::vector<uint8_t> PeekHeader(TStream& stream) {
  const int64_t start = stream.Position();
  if (stream.Size() - start <= kHeaderBytes) return {};
  std::vector<uint8_t> header(kHeaderBytes);
  stream.ReadBuffer(header.data(), kHeaderBytes);
  stream.SetPosition(start);
  return header;
}

}  // namespace

bool TBMPImage::IsGrayScale() const {
  if (!IsIndexed(PixelFormat())) return false;
  for (const TRGBQuad& q : Palette())
    if (q.Red != q.Green || q.Green != q.Blue) return false;
  return true;
}

void TBMPImage::LoadFromStream(TStream& stream) {
  uint32_t x = FXPelsPerMeter;
  uint32_t y = FYPelsPerMeter;
  const std::vector<uint8_t> header = PeekHeader(stream);
  if (!header.empty()) {
    ByteReader r(header);
    r.seek(bmp::kFileHeaderSize);
    if (r.u32le() >= kHeaderWithResolution) {
      r.seek(kXPelsOffset);
      x = r.u32le();
      y = r.u32le();
    }
  }
  TBitmap::LoadFromStream(stream);
  FXPelsPerMeter = x;
  FYPelsPerMeter = y;
}

// The resolutions go into every 24-bit file, and into other files where they are longer than
// their headers (the other depths patch them into a file of more than 54 bytes).
namespace {

// The resolutions a BMP of the bitmap carries.
BmpResolution FileResolutionOf(const TBitmap& bitmap, uint32_t xPelsPerMeter, uint32_t yPelsPerMeter) {
  const bool carriesResolution =
      bitmap.PixelFormat() == pf24bit || PaletteSizeOf(bitmap.PixelFormat()) > 0 || !bitmap.Empty();
  return carriesResolution ? BmpResolution{xPelsPerMeter, yPelsPerMeter} : BmpResolution{};
}

}  // namespace

BmpResolution TBMPImage::FileResolution() const { return FileResolutionOf(*this, FXPelsPerMeter, FYPelsPerMeter); }

void SaveBMPImage(const TBitmap& bitmap, uint32_t xPelsPerMeter, uint32_t yPelsPerMeter, TStream& stream) {
  // The one BMP writer gives the 24-bit header field by field as this class defines it, and the
  // other depths the platform's file with the resolutions patched in, row by row as it is made.
  const int64_t start = stream.Position();
  WriteBMP(bitmap, stream, FileResolutionOf(bitmap, xPelsPerMeter, yPelsPerMeter));
  // The platform writer's road ends at the BMP's first byte, where its patch left the stream.
  if (bitmap.PixelFormat() != pf24bit) stream.SetPosition(start);
}

void TBMPImage::SaveToStream(TStream& stream) const { SaveBMPImage(*this, FXPelsPerMeter, FYPelsPerMeter, stream); }

void TBMPImage::SaveToFile(const WideString& fileName) const { SaveBMPFile(*this, fileName, FileResolution()); }

void TBMPImage::GetDimensionsFromStream(TStream& stream) {
  const std::vector<uint8_t> header = PeekHeader(stream);
  enforce<EInvalidGraphic>(!header.empty() && header[0] == 'B' && header[1] == 'M', msg::kInvalidBitmap);
  ByteReader r(header);
  r.seek(bmp::kFileHeaderSize);
  const uint32_t headerSize = r.u32le();
  uint32_t width, height, x = 0, y = 0;
  if (headerSize == bmp::kCoreHeaderSize) {
    width = r.u16le();
    height = r.u16le();
  } else {
    width = r.u32le();
    const int32_t stored = int32_t(r.u32le());
    // Negative for rows stored top-down; the image has as many rows either way.
    height = stored < 0 ? uint32_t(-int64_t(stored)) : uint32_t(stored);
    if (headerSize >= kHeaderWithResolution) {
      r.seek(kXPelsOffset);
      x = r.u32le();
      y = r.u32le();
    }
  }
  FReadWidth = width;
  FReadHeight = height;
  FReadXPelsPerMeter = x;
  FReadYPelsPerMeter = y;
}

void TBMPImage::GetDimensionsFromFile(const WideString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  GetDimensionsFromStream(stream);
}

}  // namespace vl
