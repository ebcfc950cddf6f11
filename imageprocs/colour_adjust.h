// Colour adjustment in place: brightness and contrast of chosen channels, hue, lightness and
// saturation, pulling near colours onto one colour, inversion and exact colour replacement.
//
// Images of 1, 4 or 8 bits per pixel are adjusted through their palette (every pixel keeps its
// index); 24-bit images through their pixels. Where a routine takes a rectangle, its corners
// are inclusive and it applies to 24-bit pixels only; without useRect it is the whole image. A
// rectangle that reaches past the image (a selection may end at x2 = width) is clipped to it.
#pragma once

#include <cstdint>

#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"

namespace vl {

enum TAdjustMethod : uint8_t { amBright = 0, amBrightAlt = 1, amContrast = 2, amContrastFast = 3 };

// Result codes of AdjustColours.
inline constexpr int kAdjustDone = 0;
inline constexpr int kAdjustBadFormat = 1;  // not 1, 4, 8 or 24 bits per pixel
inline constexpr int kAdjustBadMethod = 2;  // a method value outside TAdjustMethod
inline constexpr int kAdjustBadAmount = 3;  // amount outside 0..100 for amBright and the contrasts

// Brightness or contrast of the flagged channels. amBright: 50 changes nothing, 0 darkens and
// 100 lightens by 128. amBrightAlt: the amount is the step itself (its low byte), lighter when
// positive. amContrast, amContrastFast: 50 changes nothing, below flattens, above steepens.
// Codes 2 and 3 are given before anything changes.
int AdjustColours(TBitmap& bitmap, int32_t amount, bool red, bool green, bool blue, TAdjustMethod method,
                  int x1, int y1, int x2, int y2, bool useRect);

// One channel value through a method with the step n and direction up worked out from the
// amount by AdjustColours. A method value outside TAdjustMethod leaves the value alone.
void AdjustByte(uint8_t& value, uint8_t n, bool up, TAdjustMethod method);

// Hue in degrees (0..360), lightness and saturation as fractions 0..1.
void RGBToHLS(uint8_t red, uint8_t green, uint8_t blue, double& hue, double& lightness, double& saturation);
// The inverse; each channel is rounded (halves to even) and kept within 0..255.
void HLSToRGBBytes(double hue, double lightness, double saturation, uint8_t& red, uint8_t& green, uint8_t& blue);
// One channel of the HLS to RGB conversion; the hue is wrapped into [0, 360) (360 itself stays).
double HueToValue(double m1, double m2, double hue);

// Hue, lightness and saturation changes as percentages -100..100 (clamped): hue 100 turns a full
// circle, lightness -100 gives black, saturation -100 grey. A value that is no number counts as 0.
void AdjustHLS(TBitmap& bitmap, double hue, double lightness, double saturation, int x1, int y1, int x2, int y2,
               bool useRect);
void AdjustHLSAll(TBitmap& bitmap, double hue, double lightness, double saturation);

// Every colour within the per-channel distances of the colour becomes the colour: 24-bit pixels
// directly; on 4 and 8 bits, when the palette entry nearest to the colour (Euclidean distance,
// first of equally near ones) lies within them, every pixel whose palette colour does takes that
// entry's index (the palette stays). 1-bit and other formats are left alone.
void CombineColours(TBitmap& bitmap, TColor colour, uint8_t deltaRed, uint8_t deltaGreen, uint8_t deltaBlue);

// 255 minus each channel: 24-bit pixels of the rectangle; the palette of 4 and 8-bit images; the
// pixel bits of 1-bit images (their palette stays).
void InvertBitmap(TBitmap& bitmap, int x1, int y1, int x2, int y2, bool useRect);

// Every 24-bit pixel of exactly the old colour takes the new one; other formats are left alone.
void ReplaceColour(TBitmap& bitmap, TColor oldColour, TColor newColour);

}  // namespace vl
