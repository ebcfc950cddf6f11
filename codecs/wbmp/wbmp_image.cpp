#include "codecs/wbmp/wbmp_image.h"

#include <algorithm>
#include <cstring>

#include "codecs/messages.h"
#include "platform/core/byte_reader.h"
#include "platform/core/exceptions.h"
#include "platform/core/limits.h"

namespace vl {

namespace {

constexpr size_t kWbmpMaxIntegerBytes = 5;

// A black-and-white bitmap of that size: palette black (0) and white (1), every pixel black.
TBitmap WbmpBlack(int width, int height) {
  TBitmapBuilder builder(width, height, pf1bit);
  builder.Palette() = {RGBQuad(0, 0, 0), RGBQuad(255, 255, 255)};
  builder.Clear();
  return builder.Take();
}

// Reads the two header bytes; "Error reading WBMP file." unless type 0 without extensions.
void WbmpHeader(ByteReader& in) {
  enforce<EInvalidGraphic>(in.has(2) && in.u8() == 0 && (in.u8() & 0x80) == 0, msg::kWbmpReadError);
}

// One multi-byte integer: 0 when a sixth byte would be needed, when the value passes 32 bits or
// when the data ends inside it.
uint32_t WbmpInteger(ByteReader& in) {
  uint64_t value = 0;
  for (size_t n = 1; !in.eof(); ++n) {
    const uint8_t b = in.u8();
    value = (value << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) return value > UINT32_MAX ? 0 : uint32_t(value);
    // Five groups are the most the reader accepts.
    if (n == kWbmpMaxIntegerBytes) return 0;
  }
  return 0;
}

bool WbmpPixelWhite(TColor c) { return GetRValue(c) > 126 && GetGValue(c) > 126 && GetBValue(c) > 126; }

}  // namespace

uint32_t TWBMPImage::ReadWBMPInteger(std::span<const uint8_t> data, size_t pos, size_t& bytesRead) {
  ByteReader in(data.subspan(std::min(pos, data.size())));
  const uint32_t value = WbmpInteger(in);
  bytesRead = in.pos();
  return value;
}

std::vector<uint8_t> TWBMPImage::WriteWBMPInteger(uint32_t value) {
  std::vector<uint8_t> bytes;
  int groups = 1;
  while (groups < 5 && (value >> (7 * groups)) != 0) ++groups;
  for (int g = groups - 1; g >= 0; --g) bytes.push_back(uint8_t(((value >> (7 * g)) & 0x7F) | (g ? 0x80 : 0)));
  return bytes;
}

void TWBMPImage::Assign(const TGraphic& source) {
  if (&source == this) return;
  const auto* bitmap = dynamic_cast<const TBitmap*>(&source);
  if (!bitmap) return;
  TBitmap result = WbmpBlack(bitmap->Width(), bitmap->Height());
  for (int y = 0; y < bitmap->Height(); ++y) {
    uint8_t* dest = result.ScanLine(y);
    for (int x = 0; x < bitmap->Width(); ++x) {
      const TColor c = bitmap->PixelColor(x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) >= 384) SetPixelIndex(dest, x, pf1bit, 1);
    }
  }
  FBitmap = std::move(result);
  FBorrowed = nullptr;
}

void TWBMPImage::AssignBorrowed(const TBitmap& bitmap) {
  FBitmap = TBitmap();
  FBorrowed = &bitmap;
}

void TWBMPImage::PaintOnCanvas(TCanvas&, const TRect&) const {
  throw EInvalidGraphic(WideString(msg::kWbmpFunctionNotSupported));
}
void TWBMPImage::LoadFromClipboardFormat(uint16_t, intptr_t, intptr_t) {
  throw EInvalidGraphic(WideString(msg::kWbmpClipboardNotSupported));
}
void TWBMPImage::SaveToClipboardFormat(uint16_t&, intptr_t&, intptr_t&) const {
  throw EInvalidGraphic(WideString(msg::kWbmpClipboardNotSupported));
}

void TWBMPImage::LoadFromStream(TStream& stream) {
  // The whole stream from its start, whatever its position; the stream is left at its end.
  stream.SetPosition(0);
  StreamBytes file(stream);
  file.finish(file.span().size());
  ByteReader in(file.span(), msg::kWbmpReadError);
  WbmpHeader(in);
  const uint32_t width = WbmpInteger(in);
  const uint32_t height = WbmpInteger(in);
  // A side of 0 is no image; then the size against the caps before anything is allocated.
  enforce<EInvalidGraphic>(width > 0 && height > 0, msg::kWbmpReadError);
  enforce<EInvalidGraphic>(BitmapFitsCaps(width, height, pf1bit), msg::kImageTooLarge);
  // Missing rows read black, but a file must hold at least half of the rows it claims, so a
  // small file never costs more than twice its size.
  const size_t rowBytes = (size_t(width) - 1) / 8 + 1;
  enforce<EInvalidGraphic>(2 * uint64_t(in.remaining()) >= uint64_t(rowBytes) * height, msg::kWbmpReadError);
  TBitmap image = WbmpBlack(int(width), int(height));
  // Bytes missing at the end read as 0: those pixels stay black. The bits past the width are
  // padding, kept clear.
  const uint8_t lastByteMask = uint8_t(0xFF << ((8 - width % 8) % 8));
  for (uint32_t y = 0; y < height && !in.eof(); ++y) {
    const std::span<const uint8_t> bytes = in.bytesUpTo(rowBytes);
    uint8_t* row = image.ScanLine(int(y));
    std::memcpy(row, bytes.data(), bytes.size());
    row[rowBytes - 1] &= lastByteMask;
  }
  FBitmap = std::move(image);
  FBorrowed = nullptr;
}

void TWBMPImage::SaveToStream(TStream& stream) const {
  const TBitmap& image = FBorrowed ? *FBorrowed : FBitmap;
  const int width = image.Width(), height = image.Height();
  std::vector<uint8_t> out = {0, 0};
  for (uint32_t side : {uint32_t(width), uint32_t(height)}) {
    const std::vector<uint8_t> bytes = WriteWBMPInteger(side);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  const size_t rowBytes = width > 0 ? (size_t(width) - 1) / 8 + 1 : 0;
  std::vector<uint8_t> row(rowBytes);
  const TPixelFormat format = image.PixelFormat();
  // Which colours are white: a bitmap of our own is black and white already, whose white entries
  // count; a borrowed one is reduced as Assign reduces it, by the sum of its colour's components.
  const auto white = [&](TColor c) {
    return FBorrowed ? GetRValue(c) + GetGValue(c) + GetBValue(c) >= 384 : WbmpPixelWhite(c);
  };
  std::vector<uint8_t> whiteIndex;  // per palette index: does the entry count as white
  for (const TRGBQuad& q : image.Palette()) whiteIndex.push_back(white(QuadToColor(q)));
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    const uint8_t* src = image.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const bool isWhite = IsIndexed(format) ? whiteIndex[size_t(GetPixelIndex(src, x, format))] != 0
                                             : white(image.PixelColor(x, y));
      if (isWhite) SetPixelIndex(row.data(), x, pf1bit, 1);
    }
    out.insert(out.end(), row.begin(), row.end());
    // The file goes to the stream in pieces as its rows are made.
    if (out.size() >= size_t(1) << 16) {
      stream.WriteBuffer(out.data(), int64_t(out.size()));
      out.clear();
    }
  }
  stream.WriteBuffer(out.data(), int64_t(out.size()));
  stream.SetPosition(0);
}

void TWBMPImage::GetDimensionsFromStream(TStream& stream, int32_t& width, int32_t& height) {
  // The whole stream from its start, whatever its position; the stream is left at its end.
  stream.SetPosition(0);
  StreamBytes file(stream);
  file.finish(file.span().size());
  ByteReader in(file.span(), msg::kWbmpReadError);
  WbmpHeader(in);
  FBitmap = TBitmap();
  width = int32_t(WbmpInteger(in));
  height = int32_t(WbmpInteger(in));
}

void TWBMPImage::GetDimensionsFromFile(const WideString& fileName, int32_t& width, int32_t& height) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  GetDimensionsFromStream(file, width, height);
}

void TWBMPImage::Merge(uint16_t x, uint16_t y, const TWBMPImage& source, TMergeType mergeType) {
  if (x > FBitmap.Width() || y > FBitmap.Height()) return;
  const TBitmap& src = source.FBitmap;
  const auto whiteAt = [](const TBitmap& b, int px, int py) { return WbmpPixelWhite(b.PixelColor(px, py)); };
  for (int row = y; row < FBitmap.Height() && row - y < src.Height(); ++row)
    for (int col = x; col < FBitmap.Width() && col - x < src.Width(); ++col) {
      const bool s = whiteAt(src, col - x, row - y), d = whiteAt(FBitmap, col, row);
      bool white = s;
      if (mergeType == mtXOR) white = s != d;
      if (mergeType == mtAND) white = s && d;
      if (mergeType == mtOR) white = s || d;
      FBitmap.SetPixelColor(col, row, white ? clWhite : clBlack);
    }
}

}  // namespace vl
