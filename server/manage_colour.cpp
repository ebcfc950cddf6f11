// Colour members of Manage: colour conversions, colour depth, grey and black-and-white, the
// filters and adjustments (limited to the selection while one is set) and the selection itself.
// The filters report nothing of their routine's result: an amount a routine refuses changes
// nothing.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "imageprocs/colour_adjust.h"
#include "imageprocs/colour_depth.h"
#include "imageprocs/convolution.h"
#include "platform/core/exceptions.h"
#include "server/manage.h"
#include "server/messages.h"

namespace vl::server {

namespace {

// Sharpen and blur take amounts 1 to 10.
int FilterAmount(int32_t value) { return std::clamp<int32_t>(value, 1, 10); }

// The colour routines' common road: an alpha channel flattened unless kept, then the routine on
// the image in its depth, limited to the selection while one is set.
void AdjustImage(TManage& m, int32_t amount, bool red, bool green, bool blue, TAdjustMethod method) {
  m.FlattenAlphaUnlessKept();
  m.ColoursComputed();
  // An indexed image changes its palette alone.
  m.bmpMemory.EditColours(
      [&](TBitmap& image) {
        AdjustColours(image, amount, red, green, blue, method, m.SelectionX1, m.SelectionY1, m.SelectionX2,
                      m.SelectionY2, m.HasSelection);
      },
      true);
}

// Sharpen and blur work on 24 bits per pixel.
void Convolve(TManage& m, bool sharpen, int amount) {
  m.FlattenAlphaUnlessKept();
  if (m.FColourDepth != 24 || m.bmpMemory->PixelFormat() != pf24bit) {
    m.FColourDepth = 24;
    m.bmpMemory.ToTrueColour();
  }
  m.bmpMemory.EditColours([&](TBitmap& image) {
    if (sharpen)
      SharpenBitmap(amount, image, m.SelectionX1, m.SelectionY1, m.SelectionX2, m.SelectionY2, m.HasSelection);
    else
      BlurBitmap(amount, image, m.SelectionX1, m.SelectionY1, m.SelectionX2, m.SelectionY2, m.HasSelection);
  });
}

struct THLS {
  double hue = 0, lightness = 0, saturation = 0;
};

// The text is cleaned here and once more by the conversion, so up to two leading "#" or "$" go.
THLS ColourToHLS(const TManage& m, const WideString& text) {
  const TColor colour = TColor(m.StrToOLEColor(TManage::CleanColourString(text)));
  THLS hls;
  RGBToHLS(GetRValue(colour), GetGValue(colour), GetBValue(colour), hls.hue, hls.lightness, hls.saturation);
  return hls;
}

}  // namespace

WideString TManage::OLEColorToStr(uint32_t color) const { return ColourToString(color & 0xFFFFFF); }

int32_t TManage::StrToOLEColor(const WideString& text) const { return int32_t(StringToColour(text).value_or(clBlack)); }

void TManage::SetTransparent(bool value) { bmpMemory.SetTransparent(value); }

void TManage::SetColorDepth(int32_t value) {
  const int32_t target = value == 1 || value == 4 || value == 8 ? value : 24;
  // The greyscale JPEG setting ends with any put of the depth, the one the image has included.
  FJpegGrayScale = false;
  // The depth the image has already changes nothing else: its alpha is not flattened either.
  if (target == FColourDepth && ColourDepthToPixelFormat() == bmpMemory->PixelFormat()) return;
  FlattenAlpha();
  FColourDepth = target;
  const TPixelFormat format = ColourDepthToPixelFormat();
  if (target < BitsPerPixel(bmpMemory->PixelFormat())) ColoursComputed();
  bmpMemory.ChangeDepth(format);
}

void TManage::GrayScale() {
  ColoursComputed();
  bmpMemory.EditColours([&](TBitmap& image) {
    TBitmap work;
    ConvertToGreyscale(image, work);
    image = std::move(work);
  });
  FJpegGrayScale = true;
  UpdateColourDepth();
}

void TManage::ConvertToBW() {
  FlattenAlpha();
  ColoursComputed();
  bmpMemory.ConvertToBlackAndWhite(FColourDepth == 1);
  FColourDepth = 1;
}

void TManage::Brightness(int32_t factor) { AdjustImage(*this, factor, true, true, true, amBright); }

void TManage::Contrast(int32_t factor) { AdjustImage(*this, factor, true, true, true, amContrastFast); }

void TManage::ColorAdjust(int32_t value, bool red, bool green, bool blue) {
  AdjustImage(*this, value, red, green, blue, amBright);
}

void TManage::Sharpen() { Convolve(*this, true, 5); }
void TManage::SharpenBy(int32_t value) { Convolve(*this, true, FilterAmount(value)); }
void TManage::Blur() { Convolve(*this, false, 5); }
void TManage::BlurBy(int32_t value) { Convolve(*this, false, FilterAmount(value)); }

void TManage::Invert() {
  FlattenAlphaUnlessKept();
  ColoursComputed();
  // At 4 and 8 bits the palette alone is inverted; at 1 bit the pixels are.
  bmpMemory.EditColours(
      [&](TBitmap& image) { InvertBitmap(image, SelectionX1, SelectionY1, SelectionX2, SelectionY2, HasSelection); },
      bmpMemory->PixelFormat() != pf1bit);
}

void TManage::HLSAdjust(float hue, float lightness, float saturation) {
  FlattenAlphaUnlessKept();
  ColoursComputed();
  bmpMemory.EditColours(
      [&](TBitmap& image) {
        AdjustHLS(image, hue, lightness, saturation, SelectionX1, SelectionY1, SelectionX2, SelectionY2,
                  HasSelection);
      },
      true);
}

WideString TManage::HLSToRGB(float hue, float lightness, float saturation) const {
  // A value that is no number counts as 0.
  if (!std::isfinite(hue)) hue = 0;
  if (std::isnan(lightness)) lightness = 0;
  if (std::isnan(saturation)) saturation = 0;
  if (hue != 360.0f) {
    const float turns = hue / 360.0f;
    hue = (turns - std::floor(turns)) * 360.0f;
  }
  uint8_t red = 0, green = 0, blue = 0;
  HLSToRGBBytes(hue, std::clamp(lightness, 0.0f, 1.0f), std::clamp(saturation, 0.0f, 1.0f), red, green, blue);
  return ColourToString(RGBColor(red, green, blue));
}

float TManage::RGBToHue(const WideString& rgb) const { return float(ColourToHLS(*this, rgb).hue); }
float TManage::RGBToLightness(const WideString& rgb) const { return float(ColourToHLS(*this, rgb).lightness); }
float TManage::RGBToSaturation(const WideString& rgb) const { return float(ColourToHLS(*this, rgb).saturation); }

void TManage::CombineColors(const WideString& color, int32_t deltaRed, int32_t deltaGreen, int32_t deltaBlue) {
  const std::optional<TColor> colour = StringToColour(color);
  if (!colour) {
    // The conversion's own complaint names the text it was given: "$00", blue, green, red.
    const WideString s = CleanColourString(color);
    auto piece = [&](size_t start) { return start < s.size() ? s.substr(start, 2) : WideString(); };
    RaiseIntConvertError(u"$00" + piece(4) + piece(2) + piece(0));
  }
  auto delta = [](int32_t d) { return uint8_t(std::clamp<int32_t>(d, 0, 255)); };
  ColoursComputed();
  bmpMemory.EditColours([&](TBitmap& image) {
    CombineColours(image, *colour, delta(deltaRed), delta(deltaGreen), delta(deltaBlue));
  });
}

void TManage::ColorReplace(const WideString& oldColor, const WideString& newColor) {
  ColoursComputed();
  bmpMemory.EditColours([&](TBitmap& image) {
    ReplaceColour(image, TColor(StrToOLEColor(oldColor)), TColor(StrToOLEColor(newColor)));
  });
}

void TManage::SetSelection(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  HasSelection = false;
  const int32_t width = bmpMemory->Width();
  const int32_t height = bmpMemory->Height();
  enforce<EVelmoraError>(width != 0, msg::kNoImageInComponent);
  auto within = [](int32_t v, int32_t limit) { return v >= 0 && v <= limit; };
  enforce<EVelmoraError>(within(x1, width) && within(x2, width) && within(y1, height) && within(y2, height),
                         msg::kSelectionOutside);
  enforce<EVelmoraError>(x1 != x2 && y1 != y2, msg::kSelectionInvalid);
  SelectionX1 = std::min(x1, x2);
  SelectionX2 = std::max(x1, x2);
  SelectionY1 = std::min(y1, y2);
  SelectionY2 = std::max(y1, y2);
  HasSelection = true;
}

}  // namespace vl::server
