// Palette and pixel-row members of Manage: the palette of an image of 1, 4 or 8 bits per pixel
// as colour strings, and the raw bytes of any pixel row. The members go by ColorDepth, which
// mirrors the image's pixel format.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "imageprocs/palettes.h"
#include "platform/core/exceptions.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// The bytes that carry one row's pixels; 0 for formats other than 1, 4, 8 and 24 bits.
size_t RowBytes(const TBitmap& image) {
  return image.PixelFormat() == pf32bit ? 0 : image.RowPixelBytes();
}

void CheckImageLoaded(const TBitmap& image) { enforce<EInvalidGraphic>(image.Height() != 0, msg::kNoImageLoaded); }

void CheckPaletteIndex(int32_t index) {
  enforce<EInvalidGraphic>(index >= 0 && index <= 255, msg::kIndexOutOfRangeDot);
}

void CheckRow(const TBitmap& image, int32_t row) {
  enforce<EInvalidGraphic>(row >= 0 && row < image.Height(), msg::kIndexOutOfRangeDot);
}

// The lowest palette index of an image of `depth` bits (1, 4 or 8) that no pixel uses, that does
// not hold the colour `taken` and that is not `reserved`; -1 when there is none.
int32_t FreePaletteEntry(const TBitmap& image, int32_t depth, std::optional<TColor> taken, int reserved = -1) {
  const TPixelFormat pf = image.PixelFormat();
  if ((depth != 1 && depth != 4 && depth != 8) || !IsIndexed(pf)) return -1;
  std::array<bool, 256> used{};
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) used[size_t(GetPixelIndex(row, x, pf))] = true;
  }
  TColourMap map{};
  if (taken) GetColourMap(image, map);
  for (int32_t i = 0; i < (1 << depth); ++i)
    if (!used[size_t(i)] && i != reserved && !(taken && (map[size_t(i)] & 0xFFFFFF) == (*taken & 0xFFFFFF)))
      return i;
  return -1;
}

}  // namespace

WideString TManage::GetPaletteEntry(int32_t index) const {
  CheckImageLoaded(*bmpMemory);
  if (FColourDepth > 8) return ColourToString(clBlack);
  CheckPaletteIndex(index);
  TColourMap map{};
  GetColourMap(*bmpMemory, map);
  return ColourToString(map[size_t(index)]);
}

void TManage::SetPaletteEntry(int32_t index, const WideString& colour) {
  CheckImageLoaded(*bmpMemory);
  if (FColourDepth > 8) return;
  CheckPaletteIndex(index);
  TColourMap map{};
  GetColourMap(*bmpMemory, map);
  map[size_t(index)] = TColor(StrToOLEColor(colour));
  // A table of 2 to the power ColorDepth entries, every pixel keeping its index: the index a
  // file named stays the transparent one in its new colour.
  const bool named = index == DecidingIndex();
  SetColourMap(*bmpMemory, map, FColourDepth - 1);
  if (named) NameTransparentIndex(index);
}

int32_t TManage::GetPaletteSize() const {
  CheckImageLoaded(*bmpMemory);
  return FColourDepth == 24 ? 0 : 1 << FColourDepth;
}

int32_t TManage::ColorIndex(const WideString& colour) const {
  CheckImageLoaded(*bmpMemory);
  if (FColourDepth == 24) return -1;
  const TColor wanted = TColor(StrToOLEColor(colour));
  const auto& palette = bmpMemory->Palette();
  const size_t count = std::min(size_t(1) << FColourDepth, palette.size());
  for (size_t i = 0; i < count; ++i)
    if (QuadToColor(palette[i]) == wanted) return int32_t(i);
  return -1;
}

int32_t TManage::FindUnusedColor() const {
  CheckImageLoaded(*bmpMemory);
  return FreePaletteEntry(*bmpMemory, FColourDepth, std::nullopt);
}

Variant TManage::GetPixelArray(int32_t row) {
  CheckImageLoaded(*bmpMemory);
  CheckRow(*bmpMemory, row);
  FlattenAlphaUnlessKept();
  const uint8_t* pixels = bmpMemory->ScanLine(row);
  return Variant::Bytes(std::span<const uint8_t>(pixels, RowBytes(*bmpMemory)), 1);
}

void TManage::SetPixelArray(int32_t row, const Variant& value) {
  CheckImageLoaded(*bmpMemory);
  CheckRow(*bmpMemory, row);
  // Read before anything changes: a value that holds no byte array leaves the image as it was.
  TMemoryStream bytes = VariantToStream(value);
  FlattenAlphaUnlessKept();
  const size_t count = std::min(RowBytes(*bmpMemory), size_t(bytes.Size()));
  if (count) std::memcpy(bmpMemory->ScanLine(row), bytes.Bytes().data(), count);
  // The pixels whose bytes were written are painted (a pixel of which one bit or byte was).
  const PaintScope painting(*this);
  if (const TPaintRecord* record = bmpMemory->Canvas().PaintRecord(); record && record->MarksFor(*bmpMemory)) {
    const uint64_t bits = uint64_t(BitsPerPixel(bmpMemory->PixelFormat()));
    record->MarkRun(row, 0, int(std::min<uint64_t>((uint64_t(count) * 8 + bits - 1) / bits, INT32_MAX)));
  }
}

int32_t TManage::GetBytesPerRow() const {
  CheckImageLoaded(*bmpMemory);
  return int32_t(RowBytes(*bmpMemory));
}

void TManage::EnsurePaletteColour(TColor colour, std::optional<TColor> taken, int reserved) {
  if (FColourDepth > 8) return;
  const WideString text = OLEColorToStr(colour);
  int32_t held = ColorIndex(text);
  if (held != -1 && held == reserved) {
    // The reserved entry does not count: a later one may hold the colour too.
    const auto& palette = bmpMemory->Palette();
    const size_t count = std::min(size_t(1) << FColourDepth, palette.size());
    held = -1;
    for (size_t i = size_t(reserved) + 1; i < count && held == -1; ++i)
      if (QuadToColor(palette[i]) == (colour & 0xFFFFFF)) held = int32_t(i);
  }
  if (held != -1) return;
  const int32_t unused = FreePaletteEntry(*bmpMemory, FColourDepth, taken, reserved);
  if (unused != -1) SetPaletteEntry(unused, text);
}

}  // namespace vl::server
