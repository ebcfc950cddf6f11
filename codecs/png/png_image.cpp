/*
 * Holds the PNG layout table with its lookups, the chunk CRC, and the parts of TvlPNGImage that
 * neither read nor write. kLayouts is indexed by TPNGColour, and BytesPerPixel, PNGLayoutOf and
 * PNGBitmapFormat all index or search it. The image shows either its own FBitmap or a borrowed
 * bitmap through FBorrowed. Pixels() reads whichever one is set, and OwnPixels copies a borrowed
 * bitmap before any change. Text fields are reached through member pointers from png::TextFields,
 * where an entry without a Field stands for TextCreationTime.
 */
#include "codecs/png/png_image.h"

#include <libdeflate.h>

#include <cstdio>

#include "codecs/messages.h"
#include "codecs/png/png_chunks.h"
#include "imageprocs/colour_depth.h"
#include "imageprocs/palettes.h"
#include "platform/core/datetime.h"
#include "platform/core/numbers.h"
#include "platform/core/rfc1123_dates.h"
#include "platform/core/strings.h"

namespace vl {

namespace {

struct LayoutRow {
  uint8_t ColourType;
  uint8_t BitDepth;
  TPixelFormat Format;
  uint8_t BitsPerPixel;  // of the PNG scanline
};
// In TPNGColour order.
constexpr LayoutRow kLayouts[] = {
    {0, 1, pf1bit, 1},  {0, 2, pf4bit, 2},   {0, 4, pf4bit, 4},  {0, 8, pf8bit, 8},   {0, 16, pf8bit, 16},
    {2, 8, pf24bit, 24}, {2, 16, pf24bit, 48}, {3, 1, pf1bit, 1},  {3, 2, pf4bit, 2},   {3, 4, pf4bit, 4},
    {3, 8, pf8bit, 8},  {4, 8, pf8bit, 16},  {4, 16, pf8bit, 32}, {6, 8, pf24bit, 32}, {6, 16, pf24bit, 64},
};

using png::FindTextField;
using png::TextField;

// "yyyy-mm-dd hh:nn:ss" (or with "T", seconds optional): the date form of the process.
bool TryParseDateTime(const WideString& text, TDateTime& out) {
  const std::string s = WideToUtf8(Trim(text));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  char sep = 0;
  // n counts the fields matched. It is 3 for a date alone, 6 for a time without seconds and 7 for
  // a full one.
  int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &sep, &h, &mi, &sec);
  // A date alone encodes as that day at midnight.
  if (n == 3) return TryEncodeDate(y, mo, d, out);
  // An n of 4 or 5 means the time is cut short, so the text is rejected.
  if (n < 6 || (sep != ' ' && sep != 'T')) return false;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, n == 7 ? sec : 0, 0, time)) return false;
  out = ComposeDateTime(date, time);
  return true;
}

}  // namespace

TPNGRowSize BytesPerPixel(TPNGColour layout, uint64_t pixels) {
  const uint32_t bits = kLayouts[layout].BitsPerPixel;
  // For pc4BitPalette with 5 pixels there are 4 bits, so the step is 1 and the row is (20 + 7) / 8
  // = 3 bytes. For pc16BitRGB there are 48 bits, so the step is 6 bytes.
  return {bits < 8 ? 1 : int(bits / 8), (pixels * bits + 7) / 8};
}

// A linear search that returns the first match. On false, layout is left untouched.
bool PNGLayoutOf(uint8_t colourType, uint8_t bitDepth, TPNGColour& layout) {
  for (size_t i = 0; i < std::size(kLayouts); ++i)
    if (kLayouts[i].ColourType == colourType && kLayouts[i].BitDepth == bitDepth) {
      layout = TPNGColour(i);
      return true;
    }
  return false;
}

TPixelFormat PNGBitmapFormat(TPNGColour layout) { return kLayouts[layout].Format; }

uint32_t PNGChunkCRC(const uint8_t type[4], const uint8_t* data, size_t size) {
  const uint32_t crc = libdeflate_crc32(0, type, 4);
  // The CRC runs over the type first, then the data. An empty chunk skips the second call, so data
  // may then be null.
  return size ? libdeflate_crc32(crc, data, size) : crc;
}

TvlPNGImage::TvlPNGImage() = default;
TvlPNGImage::~TvlPNGImage() = default;

// Leaves the pixels, text fields, XMP and EXIF records as they are.
void TvlPNGImage::ResetImageInfo() {
  FBitDepth = 0;
  FColourType = 0;
  HasBackground = false;
  BackgroundColour = clWhite;
  XPixelsPerMetre = 0;
  YPixelsPerMetre = 0;
  FAlpha.Reset();
}

void TvlPNGImage::CopyBitmap(const TBitmap& source) {
  // Palette and indices as they are, a 4-bit image included.
  TBitmap copy;
  DuplicateBitmap(source, copy);
  FBitmap = std::move(copy);
  // Clearing the borrow makes Pixels() return the new copy.
  FBorrowed = nullptr;
}

TBitmap& TvlPNGImage::OwnPixels() {
  // The copy happens once, because CopyBitmap clears FBorrowed.
  if (FBorrowed) CopyBitmap(*FBorrowed);
  return FBitmap;
}

void TvlPNGImage::AssignBorrowed(const TBitmap& bitmap) {
  FBitmap = TBitmap();
  FBorrowed = &bitmap;
  ResetImageInfo();
}

void TvlPNGImage::AssignEmpty() {
  FBitmap = TBitmap();
  FBorrowed = nullptr;
  ResetImageInfo();
}

void TvlPNGImage::Assign(const TGraphic& source) {
  // Assigning to itself changes nothing.
  if (&source == this) return;
  if (const auto* png = dynamic_cast<const TvlPNGImage*>(&source)) {
    // Pixels() copies a borrowed source's pixels, so this image owns its result.
    CopyBitmap(png->Pixels());
    FAlpha.Assign(png->FAlpha);
    XMP.Assign(png->XMP);
    XPixelsPerMetre = png->XPixelsPerMetre;
    YPixelsPerMetre = png->YPixelsPerMetre;
    HasBackground = png->HasBackground;
    BackgroundColour = png->BackgroundColour;
    // Copies every text field that has a member pointer. The creation time, which has none,
    // follows separately.
    for (const TextField& f : png::TextFields())
      if (f.Field) this->*f.Field = png->*f.Field;
    TextCreationTime = png->TextCreationTime;
  } else if (const auto* bitmap = dynamic_cast<const TBitmap*>(&source)) {
    CopyBitmap(*bitmap);
    // The text fields and XMP record keep their values.
    ResetImageInfo();
  }
}

int32_t TvlPNGImage::XDPI() const { return int32_t(Round(XPixelsPerMetre / kInchesPerMetre)); }
int32_t TvlPNGImage::YDPI() const { return int32_t(Round(YPixelsPerMetre / kInchesPerMetre)); }
void TvlPNGImage::SetXDPI(int32_t value) { XPixelsPerMetre = uint32_t(Round(value * kInchesPerMetre)); }
void TvlPNGImage::SetYDPI(int32_t value) { YPixelsPerMetre = uint32_t(Round(value * kInchesPerMetre)); }

bool TvlPNGImage::Greyscale() const {
  if (!IsIndexed(Pixels().PixelFormat())) return false;
  const auto& palette = Pixels().Palette();
  for (size_t i = 0; i < palette.size(); ++i)
    if (palette[i].Red != i || palette[i].Green != i || palette[i].Blue != i) return false;
  // An empty palette is not greyscale.
  return !palette.empty();
}

void TvlPNGImage::SetGreyscale(bool value) {
  if (!value || Greyscale() || Pixels().Empty()) return;
  // 1-bit and 4-bit bitmaps are left unchanged.
  if (Pixels().PixelFormat() == pf1bit || Pixels().PixelFormat() == pf4bit) return;
  // A borrowed image has an empty FBitmap, so the pixels must be owned before FBitmap is
  // converted.
  OwnPixels();
  TBitmap grey;
  ConvertToGreyscale(FBitmap, grey);
  FBitmap = std::move(grey);
}

bool TvlPNGImage::HasText() const {
  for (const TextField& f : png::TextFields())
    if (f.Field && !(this->*f.Field).empty()) return true;
  // A creation time of 0 counts as none.
  return TextCreationTime != 0;
}

void TvlPNGImage::SetTextMetadata(const WideString& name, const WideString& value) {
  const TextField* f = FindTextField(name);
  if (!f) return;
  if (f->Field) {
    this->*f->Field = value;
    return;
  }
  TDateTime when = RFC1123ToDateTime(value);
  // An RFC 1123 result of 0 counts as a failure, and the local date form is tried next.
  if (when == 0 && !TryParseDateTime(value, when)) when = Now();
  TextCreationTime = when;
}

WideString TvlPNGImage::GetTextMetadata(const WideString& name) const {
  const TextField* f = FindTextField(name);
  if (!f) return {};
  // A null Field is the creation time.
  return f->Field ? this->*f->Field : DateTimeToRFC1123(TextCreationTime);
}

void TvlPNGImage::ClearText() {
  for (const TextField& f : png::TextFields())
    if (f.Field) (this->*f.Field).clear();
  TextCreationTime = 0;
}

void TvlPNGImage::SetTransparency(TColor transparentColour, bool isTransparent) {
  const TTransparencyType kind = FAlpha.TransparencyType();
  if (kind == ttPalette || kind == ttAlpha) return;
  const TPixelFormat format = Pixels().PixelFormat();
  const uint8_t red = GetRValue(transparentColour), green = GetGValue(transparentColour),
                blue = GetBValue(transparentColour);
  if (isTransparent && format == pf24bit) {
    FAlpha.SetTransparencyType(ttSingleRGB);
    FAlpha.SetHasSingleTransparency(true);
    FAlpha.SetSingleTransColour(transparentColour);
    FAlpha.SetRed(red);
    FAlpha.SetGreen(green);
    FAlpha.SetBlue(blue);
    return;
  }
  if (isTransparent && format == pf8bit && Greyscale()) {
    // A colour that is not grey leaves the companion as it was, not ttNone.
    if (red == green && green == blue) {
      FAlpha.SetTransparencyType(ttSingleGrey);
      FAlpha.SetHasSingleTransparency(true);
      FAlpha.SetSingleTransColour(transparentColour);
      FAlpha.SetGrey(red);
    }
    return;
  }
  // Only a companion already of kind ttGIF is kept.
  if (isTransparent && IsIndexed(format) && kind == ttGIF) {
    const int index = TransparentIndexOf(FAlpha, Pixels(), transparentColour);
    if (index >= 0) {
      FAlpha.SetHasSingleTransparency(true);
      FAlpha.SetSingleTransColour(transparentColour);
      FAlpha.SetTransparentIndex(uint8_t(index));
      return;
    }
  }
  // Reached when isTransparent is false, for other formats, and for a ttGIF palette without the
  // colour.
  FAlpha.SetTransparencyType(ttNone);
}

void TvlPNGImage::SetTransparentArray(const TTransparentArray& transparentArray) {
  FAlpha.SetTransparentArray(transparentArray);
  // The array is stored in any case. The kind changes only when some entry is below 255.
  for (uint8_t a : transparentArray)
    if (a != 255) {
      if (IsIndexed(Pixels().PixelFormat())) FAlpha.SetTransparencyType(ttPalette);
      return;
    }
}

void TvlPNGImage::SetColourFormat(uint8_t colourType, uint8_t bitDepth) {
  TPixelFormat format;
  // The pair is checked before the early return, so an unsupported pair throws even when it
  // matches the current header.
  if (colourType == 2 && bitDepth == 8)
    format = pf24bit;
  else if (colourType == 3 && (bitDepth == 1 || bitDepth == 4 || bitDepth == 8))
    format = bitDepth == 1 ? pf1bit : bitDepth == 4 ? pf4bit : pf8bit;
  else
    throw EInvalidGraphic(WideString(msg::kPngConversion));
  // The same pair as the last read or write does nothing, and the bitmap format is not checked.
  if (colourType == FColourType && bitDepth == FBitDepth) return;
  // A borrowed bitmap is copied first, so the caller's bitmap is never converted.
  OwnPixels().SetPixelFormat(format);
  FAlpha.Reset();
  FColourType = colourType;
  FBitDepth = bitDepth;
}

void TvlPNGImage::GetDimensionsFromFile(const WideString& fileName) {
  // The stream's destructor closes the file when the probe throws.
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  GetDimensionsFromStream(file);
}

}  // namespace vl
