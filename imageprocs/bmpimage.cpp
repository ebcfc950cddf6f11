#include "imageprocs/bmpimage.h"

#include <cstring>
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
constexpr size_t kYPelsOffset = 42;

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

void PutLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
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

void TBMPImage::SaveToStream(TStream& stream) const {
  if (PixelFormat() != pf24bit) {
    std::vector<uint8_t> file = EncodeBMP(*this);
    if (file.size() > size_t(kHeaderBytes)) {
      PutLE32(file.data() + kXPelsOffset, FXPelsPerMeter);
      PutLE32(file.data() + kYPelsOffset, FYPelsPerMeter);
    }
    const int64_t start = stream.Position();
    stream.WriteBuffer(file.data(), int64_t(file.size()));
    stream.SetPosition(start);
    return;
  }
  // The whole file is built in memory first, so a failing target gets one write or none.
  // An image without columns has rows of no bytes.
  const uint32_t rowSize = Empty() ? 0 : uint32_t(Stride());
  const uint32_t dataSize = rowSize * uint32_t(Height());  // at most MaxDecodedBytes()
  TMemoryStream file;
  file.SetSize(kHeaderBytes + dataSize);
  file.WriteByte('B');
  file.WriteByte('M');
  file.WriteU32LE(uint32_t(kHeaderBytes) + dataSize);
  file.WriteU32LE(0);
  file.WriteU32LE(uint32_t(kHeaderBytes));
  file.WriteU32LE(bmp::kInfoHeaderSize);
  file.WriteU32LE(uint32_t(Width()));
  file.WriteU32LE(uint32_t(Height()));  // positive: bottom row first
  file.WriteU16LE(1);
  file.WriteU16LE(24);
  file.WriteU32LE(bmp::kRgb);
  file.WriteU32LE(dataSize);
  file.WriteU32LE(FXPelsPerMeter);
  file.WriteU32LE(FYPelsPerMeter);
  file.WriteU32LE(0);
  file.WriteU32LE(0);
  // Padding goes out as zeros, whatever the bitmap's padding bytes hold.
  uint8_t* out = file.Memory() + kHeaderBytes;
  for (int row = Height() - 1; row >= 0 && rowSize; --row, out += rowSize)
    std::memcpy(out, ScanLine(row), RowPixelBytes());
  stream.WriteBuffer(file.Memory(), file.Size());
}

void TBMPImage::SaveToFile(const WideString& fileName) const {
  // SaveToStream writes the resolutions into every 24-bit header, and into others only where the
  // file is longer than its headers.
  const bool carriesResolution = PixelFormat() == pf24bit || PaletteSizeOf(PixelFormat()) > 0 || !Empty();
  SaveBMPFile(*this, fileName,
              carriesResolution ? BmpResolution{FXPelsPerMeter, FYPelsPerMeter} : BmpResolution{});
}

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
