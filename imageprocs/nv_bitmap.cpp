/*
 * Implements the general-purpose bitmap's colour-format work: classifying pixel format and
 * palette, converting between formats, flipping and rotating, and editing the palette. Convert
 * picks one helper per target format (Quantised, Greys256, Greys16, ToSixteenColours,
 * ToTwoColours). Each helper builds a new TBitmap that then replaces only the base-class part of
 * this object, so FColorFormat changes only after that step has run. Quarter turns and free angles
 * reclassify through InitColorFormat once the new pixels are in place. SetBGColor and Add2Colors
 * combine ColorIndex, FindUnusedColorFrom and SetPaletteEntry, and each SetPaletteEntry classifies
 * the image again.
 */
#include "imageprocs/nv_bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "imageprocs/colour_depth.h"
#include "imageprocs/merge.h"
#include "imageprocs/messages.h"
#include "imageprocs/quantize.h"
#include "imageprocs/rotate.h"
#include "imageprocs/rotate_rows.h"
#include "platform/core/exceptions.h"
#include "platform/core/numbers.h"
#include "platform/graphics/stretch.h"

namespace vl {

namespace {

constexpr TRGBQuad kBlack = RGBQuad(0, 0, 0);
constexpr TRGBQuad kWhite = RGBQuad(255, 255, 255);

// True when every entry has equal red, green and blue; an empty palette counts as all grey.
bool AllGrey(const std::vector<TRGBQuad>& palette) {
  for (const TRGBQuad& q : palette)
    if (q.Red != q.Green || q.Green != q.Blue) return false;
  return true;
}

// Calls f(x, y, red, green, blue) for every pixel, row by row from the top: the palette colour of
// an indexed pixel, the own bytes of a 24- or 32-bit one.
template <class F>
void ForEachColour(const TBitmap& bitmap, F&& f) {
  const TPixelFormat pf = bitmap.PixelFormat();
  const auto& palette = bitmap.Palette();
  // Only used for direct-colour pixels: 24-bit pixels take 3 bytes and 32-bit ones 4.
  const int step = pf == pf24bit ? 3 : 4;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (IsIndexed(pf)) {
        const TRGBQuad& q = palette[size_t(GetPixelIndex(row, x, pf))];
        f(x, y, q.Red, q.Green, q.Blue);
      } else {
        const uint8_t* p = row + size_t(x) * step;
        // Pixel bytes are stored blue, green, red, so red is the third byte.
        f(x, y, p[2], p[1], p[0]);
      }
    }
  }
}

// A bitmap of the source's size in the format, with the palette, the source drawn onto it (each
// pixel the nearest palette colour).
TBitmap DrawnWithPalette(const TBitmap& source, TPixelFormat pf, std::span<const TRGBQuad> palette) {
  TBitmap result(source.Width(), source.Height(), pf);
  result.SetColorTable(palette);
  BlockCopy(result, 0, 0, source);
  return result;
}

// Octree reduction to maxColors colours: the quantiser's table (black past its colours) as the
// palette, every pixel drawn to the nearest entry, then pixels of exactly a table colour given
// that entry.
TBitmap Quantised(const TBitmap& image, int maxColors, int colorBits, TPixelFormat pf) {
  TBitmap rgb;
  const TBitmap* source = &image;
  if (image.PixelFormat() == pf32bit) {
    // The quantiser reads 24-bit pixels; the fourth byte is no part of the colour.
    rgb = image;
    rgb.SetPixelFormat(pf24bit);
    source = &rgb;
  }
  TColorQuantizer quantizer(maxColors, colorBits);
  quantizer.ProcessImage(*source);
  TRGBQuadArray table{};
  quantizer.GetColorTable(table);
  // Only the first maxColors table entries become the palette: 256 for 8 bits, 16 for 4 bits.
  TBitmap result = DrawnWithPalette(*source, pf, std::span<const TRGBQuad>(table.data(), size_t(maxColors)));
  RemapToColourTable(*source, result, table, maxColors);
  return result;
}

TBitmap Greys256(const TBitmap& image) {
  std::array<TRGBQuad, 256> greys;
  for (int i = 0; i < 256; ++i) greys[i] = RGBQuad(uint8_t(i), uint8_t(i), uint8_t(i));
  TBitmap result(image.Width(), image.Height(), pf8bit);
  result.SetColorTable(greys);
  uint8_t* row = nullptr;
  ForEachColour(image, [&](int x, int y, int r, int g, int b) {
    if (x == 0) row = result.ScanLine(y);
    // Rounded mean of the three channels: 10, 11, 11 gives (32 + 1) / 3 = 11.
    row[x] = uint8_t((r + g + b + 1) / 3);
  });
  return result;
}

TBitmap Greys16(const TBitmap& image) {
  std::array<TRGBQuad, 16> greys;
  // Entries 0 to 14 are 0, 16, ..., 224; the last is pure white rather than 240, so the ramp
  // reaches white.
  for (int i = 0; i < 15; ++i) greys[i] = RGBQuad(uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16));
  greys[15] = kWhite;
  return DrawnWithPalette(image, pf4bit, greys);
}

}  // namespace

double NormaliseRotationAngle(double angle) {
  // An infinite angle becomes NaN here (fmod of infinity), and NaN passes both tests unchanged, so
  // Rotate's check rejects both.
  if (angle >= 360) angle = std::fmod(angle, 360.0);
  if (angle < 0) angle = 360.0 - std::fmod(-angle, 360.0);
  return angle;
}

TnvBitmap::~TnvBitmap() = default;

void TnvBitmap::Assign(const TGraphic& source) {
  if (&source == this) return;
  TBitmap::Assign(source);
  const auto* bmp = dynamic_cast<const TBMPImage*>(&source);
  if (!bmp) return;
  SetXPelsPerMeter(bmp->XPelsPerMeter());
  SetYPelsPerMeter(bmp->YPelsPerMeter());
  // Classified from the copied pixels before the TnvBitmap fields arrive, so SetColorFormat below
  // converts only when the source's recorded format differs.
  InitColorFormat();
  const auto* nv = dynamic_cast<const TnvBitmap*>(&source);
  if (!nv) return;
  FIsTransparent = nv->FIsTransparent;
  // On an indexed image this may put the colour into an unused palette entry and classify the
  // image again.
  SetBGColor(nv->FBGColor);
  FWasCMYK = nv->FWasCMYK;
  SetColorFormat(nv->FColorFormat);
  FCompression = nv->FCompression;
  FProgressiveJPEG = nv->FProgressiveJPEG;
  FJPEGApproxQuality = nv->FJPEGApproxQuality;
  FJPEGApproxQualityError = nv->FJPEGApproxQualityError;
  FKeepICCProfile = nv->FKeepICCProfile;
  FAlpha.Assign(nv->FAlpha);
  FBackgroundColor = nv->FBackgroundColor;
  FTransparentIndex = nv->FTransparentIndex;
  FKeepXMP = nv->FKeepXMP;
}

void TnvBitmap::InitColorFormat() {
  FColorFormat = cfNone;
  const auto& palette = Palette();
  switch (PixelFormat()) {
    case pf1bit:
      if (palette[0] == kBlack && palette[1] == kWhite) {
        FColorFormat = cfMonoBW;
      } else if (palette[0] == kWhite && palette[1] == kBlack) {
        const std::array<TRGBQuad, 2> bw = {kBlack, kWhite};
        ReplacePalette(bw);
        FColorFormat = cfMonoBW;
      } else {
        FColorFormat = cfMono;
      }
      break;
    case pf4bit:
      FColorFormat = AllGrey(palette) ? cf16Grayscale : cf16Color;
      break;
    case pf8bit:
      FColorFormat = AllGrey(palette) ? cf256Grayscale : cf256Color;
      break;
    case pf24bit:
      FColorFormat = cf24bit;
      break;
    default:
      break;
  }
}

void TnvBitmap::SetColorFormat(TColorFormat value) {
  // 128 plays no part: coNone fixes the threshold at 127.
  if (value != cfNone) Convert(value, coNone, 128);
}

void TnvBitmap::Convert(TColorFormat newFormat, TConvertOption option, uint8_t monoAvg) {
  if (newFormat == FColorFormat || newFormat == cfNone) return;
  // Assigning through the base reference swaps pixels, size and palette while alpha, background,
  // selection and settings stay with this object.
  TBitmap& self = *this;
  switch (newFormat) {
    case cf24bit:
      SetPixelFormat(pf24bit);
      break;
    case cf256Color:
      // An 8-bit grey image keeps its pixels and palette; only the recorded format changes.
      if (FColorFormat != cf256Grayscale) self = Quantised(*this, 256, 8, pf8bit);
      break;
    case cf256Grayscale:
      self = Greys256(*this);
      break;
    case cf16Color:
      // A black-and-white image widens in place; a 16-grey image keeps its pixels and only its
      // record changes.
      if (FColorFormat == cfMonoBW)
        SetPixelFormat(pf4bit);
      else if (FColorFormat != cf16Grayscale)
        self = ToSixteenColours();
      break;
    case cf16Grayscale:
      self = Greys16(*this);
      break;
    case cfMono:
      // Black and white already make a valid two-colour image, so its pixels stay.
      if (FColorFormat != cfMonoBW) self = ToTwoColours(newFormat, option, monoAvg);
      break;
    case cfMonoBW:
      // A two-colour image only takes black then white as its palette.
      if (FColorFormat == cfMono) {
        const std::array<TRGBQuad, 2> bw = {kBlack, kWhite};
        ReplacePalette(bw);
      } else {
        self = ToTwoColours(newFormat, option, monoAvg);
      }
      break;
    default:
      return;
  }
  // Reached only after a case above has run; unknown formats returned without change.
  FColorFormat = newFormat;
  CheckAlpha();
  // The pixels were rewritten, so an earlier compression setting no longer describes them.
  FCompression = cmNone;
}

TBitmap TnvBitmap::ToSixteenColours() const {
  const TPixelFormat from = PixelFormat();
  if (from == pf8bit || from == pf24bit) return Quantised(*this, 16, 4, pf4bit);
  TBitmap result(*this);
  result.SetPixelFormat(pf4bit);
  // From 1 bit the depth change gives each of the two colours some 4-bit index; the code below
  // finds those indices and sets their entries to the exact colours.
  if (from != pf1bit || Empty()) return result;
  // Two colours: the indices the depth change gave them take exactly those colours.
  std::vector<TRGBQuad> palette = result.Palette();
  // The top-left pixel's bit and the 4-bit index it received anchor the first colour.
  const int b0 = GetPixelIndex(ScanLine(0), 0, pf1bit);
  const int i0 = GetPixelIndex(result.ScanLine(0), 0, pf4bit);
  palette[size_t(i0)] = Palette()[size_t(b0)];
  for (int y = 0; y < Height(); ++y) {
    const uint8_t* row = ScanLine(y);
    for (int x = 0; x < Width(); ++x) {
      // Searches for the first pixel of the other bit; its new index carries the second colour.
      if (GetPixelIndex(row, x, pf1bit) == b0) continue;
      int i1 = GetPixelIndex(result.ScanLine(y), x, pf4bit);
      if (i1 == i0) {
        // Both colours fell on one standard colour: the second takes an index of its own (no
        // pixel uses any other), so the picture keeps both.
        i1 = i0 == 0 ? 1 : 0;
        for (int yy = 0; yy < Height(); ++yy) {
          const uint8_t* bits = ScanLine(yy);
          uint8_t* nibbles = result.ScanLine(yy);
          for (int xx = 0; xx < Width(); ++xx)
            if (GetPixelIndex(bits, xx, pf1bit) != b0) SetPixelIndex(nibbles, xx, pf4bit, i1);
        }
      }
      palette[size_t(i1)] = Palette()[size_t(1 - b0)];
      result.SetColorTable(palette);
      return result;
    }
  }
  // Every pixel shares the top-left bit, so only one entry needed setting.
  result.SetColorTable(palette);
  return result;
}

TBitmap TnvBitmap::ToTwoColours(TColorFormat format, TConvertOption option, uint8_t monoAvg) const {
  const int width = Width();
  const int height = Height();
  // coMonoSpec keeps monoAvg; coMonoAvg replaces it just below.
  int threshold = option == coNone ? 127 : monoAvg;
  if (option == coMonoAvg) {
    uint64_t sum = 0;
    ForEachColour(*this, [&](int, int, int r, int g, int b) { sum += uint64_t(r + g + b); });
    // An image without pixels has no mean; its threshold plays no part.
    const uint64_t count = uint64_t(width) * uint64_t(height);
    // Rounded mean grey: two pixels with sums 300 and 600 give sum / 3 = 300, then (300 + 1) / 2 =
    // 150.
    if (count) threshold = int((sum / 3 + count / 2) / count);
  }
  TBitmap result(width, height, pf1bit);
  uint64_t sums[2][3] = {};
  uint64_t members[2] = {};
  uint8_t* row = nullptr;
  ForEachColour(*this, [&](int x, int y, int r, int g, int b) {
    if (x == 0) row = result.ScanLine(y);
    // Strictly above: with threshold 127, a grey pixel of 127 (sum 381) is dark, class 0.
    const int cls = r + g + b > 3 * threshold ? 1 : 0;
    SetPixelIndex(row, x, pf1bit, cls);
    sums[cls][0] += uint64_t(r);
    sums[cls][1] += uint64_t(g);
    sums[cls][2] += uint64_t(b);
    ++members[cls];
  });
  std::array<TRGBQuad, 2> palette = {kBlack, kWhite};
  // cfMono entries take the rounded mean colour of their class; a class without members keeps
  // black or white, and cfMonoBW keeps black then white.
  if (format == cfMono) {
    for (int c = 0; c < 2; ++c) {
      const uint64_t n = members[c];
      if (n == 0) continue;
      auto mean = [&](int i) { return uint8_t((sums[c][i] + n / 2) / n); };
      palette[size_t(c)] = RGBQuad(mean(0), mean(1), mean(2));
    }
  }
  result.SetColorTable(palette);
  return result;
}

int TnvBitmap::Flip(TFlipMode mode) {
  // Only a ttAlpha channel is mirrored with the pixels.
  const bool alpha = FAlpha.TransparencyType() == ttAlpha;
  if (mode == fmHoriz) {
    FlipBitmapY(*this);
    if (alpha) FAlpha.FlipY();
  } else {
    FlipBitmapX(*this);
    if (alpha) FAlpha.FlipX();
  }
  // The selection mask no longer matches the moved pixels.
  CancelSelection();
  return 0;
}

void TnvBitmap::Rotate(double angle, bool resample, TColor bgColor) {
  angle = NormaliseRotationAngle(angle);
  enforce<EInvalidGraphic>(std::isfinite(angle), msg::kInvalidRotationAngle);
  // After normalising, -360 arrives as 360 and 720 as 0.
  if (angle == 0 || angle == 360) return;
  if (angle == 180) {
    // Two mirrors make an exact half turn; the alpha channel follows inside Flip, and the palette
    // is unchanged, so no reclassification.
    Flip(fmHoriz);
    Flip(fmVert);
  } else if (angle == 90 || angle == 270) {
    QuarterTurn(angle);
    // Set after the turn so the colour is looked up in, or added to, the palette of the turned
    // pixels.
    SetBGColor(bgColor);
    if (FAlpha.TransparencyType() == ttAlpha) FAlpha.Rotate(float(angle), 0);
  } else {
    RotateAnyAngle(angle, bgColor, resample);
    SetBGColor(bgColor);
    if (FAlpha.TransparencyType() == ttAlpha) FAlpha.Rotate(float(angle), FExtraAlphaValue);
  }
  CancelSelection();
}

void TnvBitmap::QuarterTurn(double angle) {
  TBitmap turned(*this);
  // Turned on a copy, so a failure raised here leaves this image as it was.
  RotateBitmap(turned, float(angle), false, clWhite);
  static_cast<TBitmap&>(*this) = std::move(turned);
  // A quarter turn swaps the axes, so the two resolutions swap too.
  const uint32_t x = XPelsPerMeter();
  SetXPelsPerMeter(YPelsPerMeter());
  SetYPelsPerMeter(x);
  // Classified after the pixels are in place, so a palette put in order keeps their look.
  InitColorFormat();
}

void TnvBitmap::RotateAnyAngle(double angle, TColor bgColor, bool resample) {
  // Degrees to radians (pi / 180).
  const double radians = angle * 0.017453292519943295;
  const double s = std::sin(radians);
  const double c = std::cos(radians);
  const int w = Width();
  const int h = Height();
  // At most w + h on each side; sizes beyond the caps are refused before anything is allocated.
  const int newWidth = int(Round(std::fabs(w * c) + std::fabs(h * s)));
  const int newHeight = int(Round(std::fabs(w * s) + std::fabs(h * c)));
  const TPixelFormat pf = PixelFormat();
  if (pf == pf32bit) {
    // Not turned: the image only takes the size of the turned box.
    SetSize(newWidth, newHeight);
    return;
  }
  CheckBitmapSize(newWidth, newHeight, pf);
  TBitmapBuilder dest(newWidth, newHeight, pf);
  dest.Palette() = Palette();
  // The turn of the image library, in double precision; every destination pixel is written.
  TRotationFrame<double> frame;
  frame.sine = s;
  frame.cosine = c;
  // Centres in pixel coordinates: a width of 112 puts the destination centre at 55.5.
  frame.cxD = (newWidth - 1) / 2.0;
  frame.cyD = (newHeight - 1) / 2.0;
  frame.cxS = (w - 1) / 2.0;
  frame.cyS = (h - 1) / 2.0;
  // Background bytes in pixel order (blue, green, red) for direct-colour pixels.
  const uint8_t back[4] = {GetBValue(bgColor), GetGValue(bgColor), GetRValue(bgColor), 0};
  // Indexed images fill corners with index 0 when bgColor is not in the palette.
  int bgIndex = 0;
  for (size_t i = 0; i < Palette().size(); ++i)
    if (QuadToColor(Palette()[i]) == bgColor) {
      bgIndex = int(i);
      break;
    }
  // Sub-byte rows are set a few bits at a time: they start from zeros.
  if (BitsPerPixel(pf) < 8) dest.Clear();
  // Bilinear sampling only for 24-bit pixels; other formats ignore resample.
  TurnPixels(*this, dest, frame, back, bgIndex, resample && pf == pf24bit);
  static_cast<TBitmap&>(*this) = dest.Take();
  InitColorFormat();
}

bool TnvBitmap::AssignPalette(const TnvBitmap& source) {
  // The entry count follows the recorded format: 256, 16, or 2 for the two-colour formats.
  if (FColorFormat == cf24bit || FColorFormat == cfNone || PixelFormat() != source.PixelFormat()) return false;
  size_t count = 2;
  if (FColorFormat == cf256Color || FColorFormat == cf256Grayscale)
    count = 256;
  else if (FColorFormat == cf16Color || FColorFormat == cf16Grayscale)
    count = 16;
  const auto& palette = source.Palette();
  // A shorter source palette gives only its own entries.
  ReplacePalette(std::span<const TRGBQuad>(palette.data(), std::min(count, palette.size())));
  return true;
}

TColor TnvBitmap::GetPaletteEntry(int index) const {
  if (index < 0 || index >= PaletteSize()) return 0;
  return QuadToColor(Palette()[size_t(index)]);
}

void TnvBitmap::SetPaletteEntry(int index, TColor value) {
  if (index < 0 || index >= PaletteSize()) return;
  // The whole table is copied, edited and set; classifying again matters because one colour entry
  // can turn a grey palette into a colour one.
  std::vector<TRGBQuad> palette = Palette();
  palette[size_t(index)] = ColorToQuad(value);
  SetColorTable(palette);
  InitColorFormat();
}

int TnvBitmap::ColorIndex(TColor color) const {
  const auto& palette = Palette();
  for (size_t i = 0; i < palette.size(); ++i)
    if (QuadToColor(palette[i]) == color) return int(i);
  return -1;
}

int TnvBitmap::FindUnusedColorFrom(int start) const {
  const int size = PaletteSize();
  // A start past the palette gives -1; a negative start is raised to 0 below.
  if (size == 0 || start >= size) return -1;
  // 256 flags cover every index an 8-bit pixel can hold.
  std::array<bool, 256> used{};
  const TPixelFormat pf = PixelFormat();
  for (int y = 0; y < Height(); ++y) {
    const uint8_t* row = ScanLine(y);
    for (int x = 0; x < Width(); ++x) used[size_t(GetPixelIndex(row, x, pf))] = true;
  }
  for (int i = std::max(start, 0); i < size; ++i)
    if (!used[size_t(i)]) return i;
  return -1;
}

void TnvBitmap::Add2Colors(TColor newColor1, TColor newColor2) {
  if (!IsIndexed(PixelFormat())) return;
  int start = 0;
  if (ColorIndex(newColor1) == -1) {
    // The entry filled here is still unused by any pixel, so the second colour searches from the
    // next entry to avoid taking it again.
    start = FindUnusedColorFrom(0);
    if (start != -1) SetPaletteEntry(start, newColor1);
  }
  if (ColorIndex(newColor2) == -1) {
    const int index = FindUnusedColorFrom(start + 1);
    if (index != -1) SetPaletteEntry(index, newColor2);
  }
}

void TnvBitmap::SetBGColor(TColor value) {
  FBGColor = value;
  if (!IsIndexed(PixelFormat())) return;
  const int index = ColorIndex(value);
  if (index != -1) {
    // An existing entry of the colour becomes the transparent index.
    FTransparentIndex = uint8_t(index);
    return;
  }
  // With no unused entry the palette stays as it is and FTransparentIndex keeps its old value.
  const int unused = FindUnusedColor();
  if (unused == -1) return;
  FTransparentIndex = uint8_t(unused);
  SetPaletteEntry(unused, value);
}

void TnvBitmap::CheckAlpha() {
  switch (FAlpha.TransparencyType()) {
    case ttAlpha:
      // The alpha channel is flattened onto the background colour before it is dropped.
      CombineAlphaWithBackground(*this, FAlpha, FBackgroundColor);
      FAlpha.Reset();
      break;
    case ttPalette:
      FAlpha.Reset();
      break;
    default:
      break;
  }
}

void TnvBitmap::CancelSelection() {
  if (FSelectionType == seNone) return;
  PPixelsSelected.clear();
  // Clearing alone keeps the mask's memory; shrinking releases it.
  PPixelsSelected.shrink_to_fit();
  FUseSelection = false;
  FSelectionType = seNone;
}

bool TnvBitmap::HasAlpha() const {
  const TTransparencyType kind = FAlpha.TransparencyType();
  return kind == ttPalette || kind == ttAlpha;
}

int TnvBitmap::BytesPerRow() const {
  return PixelFormat() == pf32bit ? 0 : int(RowPixelBytes());
}

}  // namespace vl
