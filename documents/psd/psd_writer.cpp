#include <vector>

#include "documents/psd/psd_image.h"
#include "documents/psd/psd_messages.h"
#include "documents/psd/psd_resources.h"
#include "documents/tiff/group4_encoder.h"
#include "metadata/iptc/app14_segment.h"
#include "platform/core/exceptions.h"

namespace vl {

namespace {

// The mode a bitmap is written in; "PSD file not saved" for a pixel format the file cannot hold.
TPSDMode ModeFor(const TBitmap& b) {
  if (b.PixelFormat() == pf24bit) return psdRGB;
  if (IsBlackAndWhiteBitmap(b)) return psdBitmap;
  if (IsGrayPaletteBitmap(b)) return psdGrayscale;
  if (IsIndexed(b.PixelFormat())) return psdIndexed;
  throw EFileNotSaved(psdmsg::kNotSaved);
}

void WriteHeader(TStream& out, const TBitmap& b, TPSDMode mode) {
  out.WriteBuffer("8BPS", 4);
  out.WriteU16BE(1);
  for (int i = 0; i < 6; ++i) out.WriteByte(0);
  out.WriteU16BE(mode == psdRGB ? 3 : 1);
  out.WriteU32BE(uint32_t(b.Height()));
  out.WriteU32BE(uint32_t(b.Width()));
  out.WriteU16BE(mode == psdBitmap ? 1 : 8);
  out.WriteU16BE(mode);
}

void WriteColourTable(TStream& out, const TBitmap& b) {
  out.WriteU32BE(768);
  uint8_t table[768] = {};
  const std::vector<TRGBQuad>& palette = b.Palette();
  for (size_t i = 0; i < palette.size() && i < 256; ++i) {
    table[i] = palette[i].Red;
    table[256 + i] = palette[i].Green;
    table[512 + i] = palette[i].Blue;
  }
  out.WriteBuffer(table, sizeof table);
}

// One plane of a bitmap-mode image: PSD's bit 1 is black, so a black-first bitmap's bytes are
// inverted; the bits past the width are 0.
void WriteBitmapPlane(TStream& out, const TBitmap& b) {
  const bool whiteFirst = b.Palette()[0].Red == 255;
  const size_t rowBytes = b.RowPixelBytes();
  const uint8_t lastMask = uint8_t(0xFF << ((8 - b.Width() % 8) % 8));
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* src = b.ScanLine(y);
    for (size_t i = 0; i < rowBytes; ++i) row[i] = whiteFirst ? src[i] : uint8_t(~src[i]);
    row[rowBytes - 1] &= lastMask;
    out.WriteBytes(row);
  }
}

// One byte a pixel: the palette index, or for a grey palette the grey level of the entry.
void WriteIndexedPlane(TStream& out, const TBitmap& b, bool greyLevels) {
  std::vector<uint8_t> row(size_t(b.Width()));
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* src = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      const int index = GetPixelIndex(src, x, b.PixelFormat());
      row[size_t(x)] = greyLevels ? b.Palette()[size_t(index)].Red : uint8_t(index);
    }
    out.WriteBytes(row);
  }
}

void WriteRGBPlanes(TStream& out, const TBitmap& b) {
  std::vector<uint8_t> row(size_t(b.Width()));
  for (int channel = 0; channel < 3; ++channel)
    for (int y = 0; y < b.Height(); ++y) {
      const uint8_t* src = b.ScanLine(y) + (2 - channel);
      for (int x = 0; x < b.Width(); ++x) row[size_t(x)] = src[3 * x];
      out.WriteBytes(row);
    }
}

}  // namespace

void TPSDImage::SaveToStream(TStream& stream) const {
  const TBitmap& b = Pixels();
  const TPSDMode mode = ModeFor(b);
  enforce<EFileNotSaved>(b.Width() >= 1 && uint32_t(b.Width()) <= kMaxPSDSide && b.Height() >= 1 &&
                             uint32_t(b.Height()) <= kMaxPSDSide,
                         psdmsg::kNotSaved);
  // Everything before the pixels is made first, so that a failure writes nothing; the pixels
  // then go to the stream row by row.
  TMemoryStream head;
  WriteHeader(head, b, mode);
  if (mode == psdIndexed)
    WriteColourTable(head, b);
  else
    head.WriteU32BE(0);

  TMemoryStream blocks;
  // The IPTC resources, and every other resource the file read held but the resolution, which is
  // written from XDPI and YDPI below.
  constexpr uint16_t kWrittenApart[] = {kResolutionResource};
  FileInfo.PhotoshopResources(kWrittenApart).GetOutputPSD(blocks);
  // A profile describes one colour space: the one of the samples written.
  if (KeepICCProfile && ProfileFits(ICCProfile, mode == psdRGB || mode == psdIndexed ? 3 : 1))
    WriteICCResource(blocks, ICCProfile);
  if (Exif.HasEntries()) WriteExifResource(blocks, Exif, XDPI, YDPI);
  if (KeepXMP && XMP.HasPacketContent()) WriteXMPResource(blocks, XMP);
  const bool resolution = XDPI >= 1 && XDPI <= 65535 && YDPI >= 1 && YDPI <= 65535;
  head.WriteU32BE(uint32_t(blocks.Size()) + (resolution ? kResolutionBlockSize : 0));
  head.WriteBytes(blocks.Span());
  if (resolution) WriteResolutionResource(head, XDPI, YDPI);

  head.WriteU32BE(0);  // no layers
  head.WriteU16BE(0);  // raw image data
  stream.WriteBytes(head.Span());
  switch (mode) {
    case psdBitmap:
      WriteBitmapPlane(stream, b);
      break;
    case psdGrayscale:
    case psdIndexed:
      WriteIndexedPlane(stream, b, mode == psdGrayscale);
      break;
    default:
      WriteRGBPlanes(stream, b);
  }
}

void TPSDImage::AssignBorrowed(const TBitmap& bitmap) {
  FBitmap = TBMPImage();
  FBorrowed = &bitmap;
}

}  // namespace vl
