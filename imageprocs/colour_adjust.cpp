/*
 * Adjusts colours in place: brightness and contrast per channel, hue, lightness and saturation,
 * pulling near colours onto one colour, inversion and exact replacement. AdjustColours runs
 * AdjustByte once for each of the 256 values into a lookup table. It then applies that table to
 * palette entries of indexed images, or to the bytes of 24-bit rows. The 24-bit paths go through
 * ForEachPixel24 or row loops over a ClipRect result, and the indexed paths through ChangePalette,
 * so palette changes ignore any rectangle. AdjustHLS converts each colour through RGBToHLS and
 * HLSToRGBBytes, which rely on HueToValue to wrap the hue.
 */
#include "imageprocs/colour_adjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "imageprocs/pixel_vector.h"
#include "platform/core/numbers.h"

namespace vl {

namespace {

// The part of an inclusive rectangle that lies on the image; empty when none does.
struct PixelRect {
  // The defaults give x2 < x1, so a default-built rectangle is empty.
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Empty() const { return x1 > x2 || y1 > y2; }
};

// Corners are only clamped, not ordered: with width 100, x1 = 120 and x2 = 150 become 120 and 99,
// which Empty reports as empty.
PixelRect ClipRect(const TBitmap& bitmap, int x1, int y1, int x2, int y2, bool useRect) {
  if (!useRect) return {0, 0, bitmap.Width() - 1, bitmap.Height() - 1};
  return {std::max(x1, 0), std::max(y1, 0), std::min(x2, bitmap.Width() - 1), std::min(y2, bitmap.Height() - 1)};
}

// Calls f(pixel) for every 24-bit pixel of the rectangle; pixel points at its blue byte.
template <class F>
void ForEachPixel24(TBitmap& bitmap, const PixelRect& rect, F f) {
  if (rect.Empty()) return;
  for (int y = rect.y1; y <= rect.y2; ++y) {
    // Each 24-bit pixel is three bytes, so a row starts 3 * x1 bytes in.
    uint8_t* p = bitmap.ScanLine(y) + size_t(rect.x1) * 3;
    for (int x = rect.x1; x <= rect.x2; ++x, p += 3) f(p);
  }
}

// Changes every palette entry of an indexed image; each pixel keeps its index.
template <class F>
void ChangePalette(TBitmap& bitmap, F f) {
  // The palette is copied, changed and written back whole through SetColorTable.
  std::vector<TRGBQuad> entries = bitmap.Palette();
  for (TRGBQuad& q : entries) f(q);
  bitmap.SetColorTable(entries);
}

uint8_t ToByte(double x) {
  // Written as !(x > 0) so that NaN fails the test and gives 0.
  if (!(x > 0)) return 0;  // also a value that is no number
  if (x >= 255) return 255;
  return uint8_t(Round(x));
}

}  // namespace

void AdjustByte(uint8_t& value, uint8_t n, bool up, TAdjustMethod method) {
  switch (method) {
    case amBright:
    case amBrightAlt:
      // Compares before adding so the byte cannot wrap. For example, value 200 and n 64 give 200 <
      // 191, which is false, so the result is 255.
      if (up)
        value = value < 255 - n ? uint8_t(value + n) : uint8_t(255);
      else
        value = value > n ? uint8_t(value - n) : uint8_t(0);
      return;
    case amContrast: {
      // An S-curve about the middle grey: values are mirrored into 0..127, pushed along
      // y = (1 - (n / ((x + 1) 50))^k) 127, where k makes n = 50 the identity, and mirrored back.
      const int v = value;
      const bool mirrored = v > 127;
      const int d = mirrored ? 255 - v : v;
      const double x = d / 127.0;
      double k;
      // At 0 and 255, x is 0 and the general formula would give log 1 / log 1 = 0 / 0.
      if (v == 0 || v == 255)
        k = 1;
      else if (v == 127 || v == 128)
        k = 30;  // x = 1 would take the logarithm of 0
      else
        k = std::log(1 - x) / std::log(1 / (x + 1));
      double y = (1 - std::pow(n / ((x + 1) * 50), k)) * 127;
      // Above n = 50 the power can pass 1 for small x, and the negative result is held at 0.
      if (y < 0) y = 0;
      // Rounds halves up, unlike ToByte.
      const int r = int(Trunc(y + 0.5));
      value = uint8_t(mirrored ? 255 - r : r);
      return;
    }
    case amContrastFast: {
      int v = value;
      const bool mirrored = v > 127;
      if (mirrored) v = 255 - v;
      // Integer division truncates before the clamp. For example, v = 64, up and n = 100 give 64 -
      // 38400 / 256 = -86, so 0. Down with n = 0 gives 64 + 75 = 139, so 127.
      int t = up ? v - (12 * (128 - v) * (n - 50)) / 256 : v + (6 * (128 - v) * (50 - n)) / 256;
      t = std::clamp(t, 0, 127);
      value = uint8_t(mirrored ? 255 - t : t);
      return;
    }
  }
}

int AdjustColours(TBitmap& bitmap, int32_t amount, bool red, bool green, bool blue, TAdjustMethod method,
                  int x1, int y1, int x2, int y2, bool useRect) {
  const PixelRect rect = ClipRect(bitmap, x1, y1, x2, y2, useRect);
  uint8_t n = 0;
  bool up = false;
  switch (method) {
    case amBright:
      if (amount < 0 || amount > 100) return kAdjustBadAmount;
      up = amount > 50;
      // For example, 100 gives n = 128 up, 75 gives 25 * 128 / 50 = 64 up, and 0 gives 128 down.
      n = uint8_t(up ? (amount - 50) * 128 / 50 : (50 - amount) * 128 / 50);
      break;
    case amBrightAlt:
      up = amount > 0;
      // The low byte of the amount's magnitude, taken without overflow for the most negative one.
      n = uint8_t(up ? uint32_t(amount) : 0u - uint32_t(amount));
      break;
    case amContrast:
    case amContrastFast:
      if (amount < 0 || amount > 100) return kAdjustBadAmount;
      n = uint8_t(amount);
      up = amount > 50;
      break;
    default:
      return kAdjustBadMethod;
  }
  const TPixelFormat pf = bitmap.PixelFormat();
  // The amount and method are checked first, so their codes win over kAdjustBadFormat.
  if (pf != pf24bit && !IsIndexed(pf)) return kAdjustBadFormat;

  // The change of a value depends on nothing else, so it is worked out once for all 256.
  std::array<uint8_t, 256> changed, same;
  for (int v = 0; v < 256; ++v) {
    same[v] = changed[v] = uint8_t(v);
    AdjustByte(changed[v], n, up, method);
  }
  const std::array<uint8_t, 256>& r = red ? changed : same;
  const std::array<uint8_t, 256>& g = green ? changed : same;
  const std::array<uint8_t, 256>& b = blue ? changed : same;
  // amContrast has no vector form, so 24-bit images with it fall through to the table paths below.
  if (pf == pf24bit && method != amContrast) {
    // The other methods have vector forms: a saturating step, or the fast contrast curve, on
    // the bytes of the flagged channels (blue, green, red in each pixel).
    if (rect.Empty()) return kAdjustDone;
    const size_t bytes = size_t(rect.x2 - rect.x1 + 1) * 3;
    const bool flags[3] = {blue, green, red};
    std::vector<uint8_t> pattern(bytes);
    const bool contrast = method == amContrastFast;
    // The pattern marks flagged bytes with the step for brightness, or with 0xFF for fast
    // contrast, and unflagged bytes with 0. The loop repeats blue, green, red to match pixel byte
    // order.
    for (size_t i = 0; i < bytes; ++i) pattern[i] = flags[i % 3] ? (contrast ? 0xFF : n) : 0;
    for (int y = rect.y1; y <= rect.y2; ++y) {
      uint8_t* p = bitmap.ScanLine(y) + size_t(rect.x1) * 3;
      if (contrast)
        ContrastBytes(p, pattern.data(), bytes, n, up);
      else
        ShiftBytes(p, pattern.data(), bytes, up);
    }
  } else if (pf == pf24bit && red && green && blue) {
    // One table for every channel: the rows are runs of bytes.
    if (rect.Empty()) return kAdjustDone;
    for (int y = rect.y1; y <= rect.y2; ++y) {
      uint8_t* p = bitmap.ScanLine(y) + size_t(rect.x1) * 3;
      uint8_t* const end = p + size_t(rect.x2 - rect.x1 + 1) * 3;
      for (; p != end; ++p) *p = changed[*p];
    }
  } else if (pf == pf24bit) {
    ForEachPixel24(bitmap, rect, [&](uint8_t* p) {
      p[0] = b[p[0]];
      p[1] = g[p[1]];
      p[2] = r[p[2]];
    });
  } else {
    // Indexed images change through their palette, so the rectangle plays no part here.
    ChangePalette(bitmap, [&](TRGBQuad& q) {
      q.Red = r[q.Red];
      q.Green = g[q.Green];
      q.Blue = b[q.Blue];
    });
  }
  return kAdjustDone;
}

void RGBToHLS(uint8_t red, uint8_t green, uint8_t blue, double& hue, double& lightness, double& saturation) {
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  lightness = (mx + mn) / 2;
  // Greys have no hue; both hue and saturation are reported as 0.
  if (mx == mn) {
    saturation = 0;
    hue = 0;
    return;
  }
  const double d = mx - mn;
  // Saturation is the range divided by the sum for dark colours, and by 2 minus the sum otherwise.
  saturation = lightness <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  if (r == mx)
    hue = (g - b) * 60 / d;
  else if (g == mx)
    hue = (b - r) * 60 / d + 120;
  else
    hue = (r - g) * 60 / d + 240;
  // A red maximum with blue above green gives a negative hue, which is moved into 0..360.
  if (hue < 0) hue += 360;
}

double HueToValue(double m1, double m2, double hue) {
  // Wraps with floor, so 480 becomes 120 and -120 becomes 240. Exactly 360 is left as is and then
  // falls to m1.
  if (hue != 360) hue = (hue / 360 - std::floor(hue / 360)) * 360;
  if (hue < 60) return m1 + (m2 - m1) * hue / 60;
  if (hue < 180) return m2;
  if (hue < 240) return m1 + (m2 - m1) * (240 - hue) / 60;
  return m1;
}

void HLSToRGBBytes(double hue, double lightness, double saturation, uint8_t& red, uint8_t& green, uint8_t& blue) {
  // m1 and m2 are the lower and upper channel levels that HueToValue blends between.
  const double m2 = lightness <= 0.5 ? lightness * (saturation + 1) : lightness + saturation - lightness * saturation;
  const double m1 = 2 * lightness - m2;
  if (saturation == 0) {
    red = green = blue = ToByte(lightness * 255);
    return;
  }
  red = ToByte(HueToValue(m1, m2, hue + 120) * 255);
  green = ToByte(HueToValue(m1, m2, hue) * 255);
  blue = ToByte(HueToValue(m1, m2, hue - 120) * 255);
}

void AdjustHLS(TBitmap& bitmap, double hue, double lightness, double saturation, int x1, int y1, int x2, int y2,
               bool useRect) {
  // Lets NaN count as 0 and limits every percentage to -100..100.
  const auto percent = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -100.0, 100.0); };
  // 100 percent of hue is 360 degrees, and 100 percent of lightness or saturation doubles it.
  const double dHue = percent(hue) * 3.6, fLight = percent(lightness) * 0.01, fSat = percent(saturation) * 0.01;
  const auto adjust = [&](uint8_t& r, uint8_t& g, uint8_t& b) {
    double h, l, s;
    RGBToHLS(r, g, b, h, l, s);
    h += dHue;  // HueToValue wraps it
    // The change scales the current value, so -100 gives 0 and a value of 0 stays 0.
    l = std::clamp(l + l * fLight, 0.0, 1.0);
    s = std::clamp(s + s * fSat, 0.0, 1.0);
    HLSToRGBBytes(h, l, s, r, g, b);
  };

  const TPixelFormat pf = bitmap.PixelFormat();
  if (IsIndexed(pf)) {
    ChangePalette(bitmap, [&](TRGBQuad& q) { adjust(q.Red, q.Green, q.Blue); });
  } else if (pf == pf24bit) {
    // Photographs repeat colours along a row; the last conversion is kept for the next pixel.
    uint8_t lastIn[3] = {0, 0, 0}, lastOut[3] = {0, 0, 0};
    // Seeds the cache with the result for black, to match lastIn of 0, 0, 0. A black first pixel
    // then takes the converted colour rather than the zeros.
    adjust(lastOut[2], lastOut[1], lastOut[0]);
    ForEachPixel24(bitmap, ClipRect(bitmap, x1, y1, x2, y2, useRect), [&](uint8_t* p) {
      if (p[0] != lastIn[0] || p[1] != lastIn[1] || p[2] != lastIn[2]) {
        std::copy(p, p + 3, lastIn);
        // Bytes are blue, green, red, so the channels are passed as p[2], p[1], p[0].
        adjust(p[2], p[1], p[0]);
        std::copy(p, p + 3, lastOut);
      } else {
        std::copy(lastOut, lastOut + 3, p);
      }
    });
  }
}

void AdjustHLSAll(TBitmap& bitmap, double hue, double lightness, double saturation) {
  // With useRect false the corner values are ignored.
  AdjustHLS(bitmap, hue, lightness, saturation, 0, 0, 0, 0, false);
}

void CombineColours(TBitmap& bitmap, TColor colour, uint8_t deltaRed, uint8_t deltaGreen, uint8_t deltaBlue) {
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  // The box is clamped per channel. For example, red 250 with delta 10 spans 240..255.
  const int rLo = std::max(r - deltaRed, 0), rHi = std::min(r + deltaRed, 255);
  const int gLo = std::max(g - deltaGreen, 0), gHi = std::min(g + deltaGreen, 255);
  const int bLo = std::max(b - deltaBlue, 0), bHi = std::min(b + deltaBlue, 255);
  const auto inBox = [&](int red, int green, int blue) {
    return red >= rLo && red <= rHi && green >= gLo && green <= gHi && blue >= bLo && blue <= bHi;
  };

  const TPixelFormat pf = bitmap.PixelFormat();
  if (pf == pf24bit) {
    // Combining always covers the whole 24-bit image.
    ForEachPixel24(bitmap, ClipRect(bitmap, 0, 0, 0, 0, false), [&](uint8_t* p) {
      if (inBox(p[2], p[1], p[0])) {
        p[0] = uint8_t(b);
        p[1] = uint8_t(g);
        p[2] = uint8_t(r);
      }
    });
    return;
  }
  // 1-bit and other formats are returned from unchanged.
  if (pf != pf4bit && pf != pf8bit) return;

  // The entry nearest to the colour. The search starts from infinity, so every palette has a
  // nearest entry, white included.
  const std::vector<TRGBQuad>& palette = bitmap.Palette();
  float best = std::numeric_limits<float>::infinity();
  int target = -1;
  for (int i = 0; i < int(palette.size()); ++i) {
    const int dr = palette[i].Red - r, dg = palette[i].Green - g, db = palette[i].Blue - b;
    const float distance = std::sqrt(float(dr * dr + dg * dg + db * db));
    // Strict less-than keeps the first of equally near entries.
    if (distance < best) {
      best = distance;
      target = i;
    }
  }
  // target stays -1 only for an empty palette. Without a nearest entry inside the box, nothing
  // changes.
  if (target < 0 || !inBox(palette[target].Red, palette[target].Green, palette[target].Blue)) return;

  std::array<bool, 256> take{};
  // Marks every entry inside the box. Their pixels are re-indexed to target while the palette
  // itself is left unchanged.
  for (size_t i = 0; i < palette.size(); ++i) take[i] = inBox(palette[i].Red, palette[i].Green, palette[i].Blue);
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      if (take[GetPixelIndex(row, x, pf)]) SetPixelIndex(row, x, pf, target);
  }
}

void InvertBitmap(TBitmap& bitmap, int x1, int y1, int x2, int y2, bool useRect) {
  switch (bitmap.PixelFormat()) {
    case pf1bit:
      // 1-bit images flip all pixel bytes of every row, with the rectangle ignored.
      for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (size_t i = 0; i < bitmap.RowPixelBytes(); ++i) row[i] = uint8_t(~row[i]);
      }
      break;
    case pf4bit:
    case pf8bit:
      ChangePalette(bitmap, [](TRGBQuad& q) {
        q.Red = uint8_t(255 - q.Red);
        q.Green = uint8_t(255 - q.Green);
        q.Blue = uint8_t(255 - q.Blue);
      });
      break;
    case pf24bit:
      ForEachPixel24(bitmap, ClipRect(bitmap, x1, y1, x2, y2, useRect), [](uint8_t* p) {
        p[0] = uint8_t(255 - p[0]);
        p[1] = uint8_t(255 - p[1]);
        p[2] = uint8_t(255 - p[2]);
      });
      break;
    default:
      break;
  }
}

void ReplaceColour(TBitmap& bitmap, TColor oldColour, TColor newColour) {
  // Only 24-bit images are searched, and the match needs all three bytes to be equal.
  if (bitmap.PixelFormat() != pf24bit) return;
  const uint8_t ob = GetBValue(oldColour), og = GetGValue(oldColour), orr = GetRValue(oldColour);
  const uint8_t nb = GetBValue(newColour), ng = GetGValue(newColour), nr = GetRValue(newColour);
  ForEachPixel24(bitmap, ClipRect(bitmap, 0, 0, 0, 0, false), [&](uint8_t* p) {
    if (p[0] == ob && p[1] == og && p[2] == orr) {
      p[0] = nb;
      p[1] = ng;
      p[2] = nr;
    }
  });
}

}  // namespace vl
