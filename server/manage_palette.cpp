// Palette and pixel-row members of Manage: the palette of an image of 1, 4 or 8 bits per pixel
// as colour strings, and the raw bytes of any pixel row. The members go by ColorDepth, which
// mirrors the image's pixel format.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <optional>
#include <vector>

#include "imageprocs/palettes.h"
#include "imageprocs/transparency/transparent_keys.h"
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

// The lowest palette index of an image of `depth` bits (1, 4 or 8) that no pixel uses and that
// is neither `skip` nor `skipToo`; -1 when there is none. The image knows its indexes in use
// between edits, so a script that paints colours a full palette lacks does not pay for a look at
// every pixel a call.
int32_t FreePaletteEntry(const TImage& image, int32_t depth, int32_t skip = -1, int32_t skipToo = -1) {
  if ((depth != 1 && depth != 4 && depth != 8) || !IsIndexed(image->PixelFormat())) return -1;
  const std::bitset<256> used = image.IndexesInUse();
  for (int32_t i = 0; i < (1 << depth); ++i)
    if (!used[size_t(i)] && i != skip && i != skipToo) return i;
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
  // A table of 2 to the power ColorDepth entries, every pixel keeping its index.
  bmpMemory.SetColourMap(map, FColourDepth - 1);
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
  return FreePaletteEntry(bmpMemory, FColourDepth);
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
  if (count) bmpMemory.WriteRow(row, std::span<const uint8_t>(bytes.Bytes().data(), count));
}

int32_t TManage::GetBytesPerRow() const {
  CheckImageLoaded(*bmpMemory);
  return int32_t(RowBytes(*bmpMemory));
}

void TManage::EnsurePaletteColour(TColor colour, std::optional<TColor> taken) {
  if (FColourDepth > 8) return;
  const WideString text = OLEColorToStr(colour);
  if (ColorIndex(text) != -1) return;
  // The entry the first colour took is spoken for; free entries that merely hold its colour too
  // (unused entries are often black) are not.
  const int32_t spoken = taken ? ColorIndex(OLEColorToStr(*taken)) : -1;
  // The entry that holds the marked pixels is spoken for too, though no pixel shows it now: the
  // transparent colour alone is laid on it.
  const int32_t unused = FreePaletteEntry(bmpMemory, FColourDepth, spoken, bmpMemory.MarkedIndex());
  if (unused != -1) SetPaletteEntry(unused, text);
}

}  // namespace vl::server
