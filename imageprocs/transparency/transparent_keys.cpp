/*
 * Keeps palette-entry and per-pixel transparency exact when colours alone cannot carry it. Palette
 * alpha is blended into the palette entries against a background, and for GIF output the fully
 * clear entries are folded onto one index. A nearest-free-colour search over the whole 24-bit
 * colour space gives one palette entry, or a set of marked pixels, a colour nothing else shows.
 * ReduceKeepingChannel then passes that colour to the colour reduction as the one to keep.
 * TKeptPixels records a rectangle before a change, and ShowChangedPixels turns pixels whose value
 * changed to shown in a key channel; SettleKeyChannel brings a key channel back to two levels
 * after a graded drawing.
 */
#include "imageprocs/transparency/transparent_keys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imageprocs/colour_depth.h"
#include "imageprocs/merge_placement.h"
#include "platform/graphics/paint.h"

namespace vl {

namespace {

// Packs a colour into its bit position in a taken set, red highest: (1, 2, 3) gives 65536 + 512 +
// 3 = 66051.
uint32_t Key(uint8_t red, uint8_t green, uint8_t blue) { return uint32_t(red) << 16 | uint32_t(green) << 8 | blue; }

// The free colour nearest to `near` (least squared distance; on a tie the first found, in
// order of red, green, blue), one bit of `taken` a colour; empty when every colour is taken.
std::optional<TColor> FreeColourNear(const std::vector<bool>& taken, TColor near) {
  const int r0 = GetRValue(near), g0 = GetGValue(near), b0 = GetBValue(near);
  std::optional<TColor> best;
  // Starting at the largest distance lets the first free colour become best; if every colour is
  // taken, the loop ends after radius 255 with best still empty.
  int64_t bestDistance = INT64_MAX;
  // Shells of growing radius (the largest difference of one channel); a colour on the shell of
  // radius k lies at least k * k away, so the search ends once that passes the best found.
  for (int k = 0; k <= 255 && int64_t(k) * k <= bestDistance; ++k) {
    // Taken colours are skipped, and only a strictly smaller distance replaces the best, so a tie
    // keeps the colour found first. For example, with black taken and near = black, radius 0 finds
    // nothing, radius 1 first meets (0, 0, 1) at distance 1, and radius 2 is never searched
    // because 4 > 1.
    auto consider = [&](int r, int g, int b) {
      if (taken[Key(uint8_t(r), uint8_t(g), uint8_t(b))]) return;
      const int64_t d = int64_t(r - r0) * (r - r0) + int64_t(g - g0) * (g - g0) + int64_t(b - b0) * (b - b0);
      if (d < bestDistance) {
        bestDistance = d;
        best = RGBColor(uint8_t(r), uint8_t(g), uint8_t(b));
      }
    };
    // On the shell of radius k, a red or green at distance k puts every blue in range on it;
    // otherwise only the two blues at distance k are on it, each skipped when it falls outside
    // 0..255.
    for (int r = std::max(r0 - k, 0); r <= std::min(r0 + k, 255); ++r)
      for (int g = std::max(g0 - k, 0); g <= std::min(g0 + k, 255); ++g) {
        if (std::abs(r - r0) == k || std::abs(g - g0) == k) {
          for (int b = std::max(b0 - k, 0); b <= std::min(b0 + k, 255); ++b) consider(r, g, b);
        } else {
          if (b0 - k >= 0) consider(r, g, b0 - k);
          if (b0 + k <= 255) consider(r, g, b0 + k);
        }
      }
  }
  return best;
}

}  // namespace

void FlattenPaletteAlpha(TBitmap& indexed, const TTransparentArray& alphaOfIndex, TColor background) {
  if (!IsIndexed(indexed.PixelFormat())) return;
  std::vector<TRGBQuad> palette = indexed.Palette();
  const uint8_t bgRed = GetRValue(background), bgGreen = GetGValue(background), bgBlue = GetBValue(background);
  // Entries past the shorter of the palette and the alpha array keep their colour.
  for (size_t i = 0; i < palette.size() && i < alphaOfIndex.size(); ++i) {
    // Alpha 255 gives w = 1 and 128 gives about 0.502; the pixels keep their indexes, so only the
    // palette changes.
    const float w = float(alphaOfIndex[i] / 255.0);
    TRGBQuad& q = palette[i];
    q.Red = merge_detail::AlphaBlend(w, q.Red, bgRed);
    q.Green = merge_detail::AlphaBlend(w, q.Green, bgGreen);
    q.Blue = merge_detail::AlphaBlend(w, q.Blue, bgBlue);
  }
  indexed.SetColorTable(palette);
}

int FlattenPaletteAlphaKeepingClear(TBitmap& indexed, const TTransparentArray& alphaOfIndex, TColor background) {
  const TPixelFormat pf = indexed.PixelFormat();
  if (!IsIndexed(pf)) return -1;
  FlattenPaletteAlpha(indexed, alphaOfIndex, background);
  // Only indexes that some pixel uses count, so an unused clear entry is never chosen.
  std::array<bool, 256> used{};
  for (int y = 0; y < indexed.Height(); ++y) {
    const uint8_t* row = indexed.ScanLine(y);
    for (int x = 0; x < indexed.Width(); ++x) used[size_t(GetPixelIndex(row, x, pf))] = true;
  }
  const size_t entries = indexed.Palette().size();
  int clear = -1;
  // The lowest used clear entry wins: with entries 3 and 7 both clear and both used, clear is 3,
  // and the pixels on 7 move to 3.
  for (size_t i = 0; i < entries && clear < 0; ++i)
    if (used[i] && alphaOfIndex[i] == 0) clear = int(i);
  if (clear < 0) return -1;
  for (int y = 0; y < indexed.Height(); ++y) {
    uint8_t* row = indexed.ScanLine(y);
    for (int x = 0; x < indexed.Width(); ++x) {
      const size_t index = size_t(GetPixelIndex(row, x, pf));
      // Every pixel on any fully clear entry moves to the chosen one, so the single GIF
      // transparent index covers them all.
      if (index < entries && alphaOfIndex[index] == 0) SetPixelIndex(row, x, pf, uint8_t(clear));
    }
  }
  return clear;
}

std::optional<TColor> MakeEntryUnique(TBitmap& indexed, int index) {
  std::vector<TRGBQuad> palette = indexed.Palette();
  if (!IsIndexed(indexed.PixelFormat()) || index < 0 || size_t(index) >= palette.size()) return std::nullopt;
  // One bit for each of the 16,777,216 colours. The entry's own colour is left untaken, so it is
  // found at distance 0 when no other entry shares it.
  std::vector<bool> taken(size_t(1) << 24);
  for (size_t i = 0; i < palette.size(); ++i)
    if (int(i) != index) taken[Key(palette[i].Red, palette[i].Green, palette[i].Blue)] = true;
  const std::optional<TColor> free = FreeColourNear(taken, QuadToColor(palette[size_t(index)]));
  if (!free) return std::nullopt;  // never: a palette holds at most 256 colours
  const TRGBQuad fresh = ColorToQuad(*free);
  // Only red, green and blue are replaced; the entry's other fields stay as they were.
  TRGBQuad& q = palette[size_t(index)];
  q.Red = fresh.Red;
  q.Green = fresh.Green;
  q.Blue = fresh.Blue;
  indexed.SetColorTable(palette);
  return free;
}

namespace {

// Paints the pixels the channel marks with the free colour nearest to `near`, when some are
// marked or `evenUnmarked`; see PaintMarkedFree.
std::optional<TColor> PaintFree(TBitmap& image, const TBitmap& channel, TColor near, bool evenUnmarked) {
  if (image.PixelFormat() != pf24bit || channel.Width() != image.Width() || channel.Height() != image.Height())
    return std::nullopt;
  // A pixel marked 0 does not take its colour, because it is repainted; any other channel value
  // counts as shown.
  std::vector<bool> taken(size_t(1) << 24);
  bool marked = false;
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* p = image.ScanLine(y);
    const uint8_t* a = channel.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x, p += 3) {
      if (a[x] == 0)
        marked = true;
      else
        taken[Key(p[2], p[1], p[0])] = true;
    }
  }
  // With no marked pixel, PaintMarkedFree answers empty without searching, while
  // PaintAnyMarkedFree still searches and answers the colour.
  const std::optional<TColor> free = marked || evenUnmarked ? FreeColourNear(taken, near) : std::nullopt;
  if (!free) return std::nullopt;
  const uint8_t red = GetRValue(*free), green = GetGValue(*free), blue = GetBValue(*free);
  // The repaint runs only when some pixel is marked.
  for (int y = 0; y < image.Height() && marked; ++y) {
    uint8_t* p = image.ScanLine(y);
    const uint8_t* a = channel.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x, p += 3)
      if (a[x] == 0) {
        // 24-bit pixels are stored blue, green, red, matching the order in which Key reads p[2],
        // p[1], p[0] above.
        p[0] = blue;
        p[1] = green;
        p[2] = red;
      }
  }
  return free;
}

}  // namespace

std::optional<TColor> PaintMarkedFree(TBitmap& image, const TBitmap& channel, TColor near) {
  return PaintFree(image, channel, near, false);
}

std::optional<TColor> PaintAnyMarkedFree(TBitmap& image, const TBitmap& channel, TColor near) {
  return PaintFree(image, channel, near, true);
}

int ReduceKeepingChannel(const TBitmap& image, const TBitmap& channel, TBitmap& dest, TColor near,
                         TPixelFormat pixelFormat) {
  // Works on a copy, so the caller's image is untouched; the copy goes to 24 bits because
  // PaintFree only acts on 24-bit images.
  TBitmap work(image);
  if (work.PixelFormat() != pf24bit) work.SetPixelFormat(pf24bit);
  const std::optional<TColor> free = PaintMarkedFree(work, channel, near);
  if (!free) {
    ReduceColours(work, dest, pixelFormat);
    return -1;
  }
  // The painted colour becomes the colour ReduceColoursKeeping keeps, and its answer is the index
  // returned.
  return ReduceColoursKeeping(work, dest, *free, pixelFormat);
}

int PlaceMarkedOnOwnIndex(TBitmap& indexed, const TBitmap& channel) {
  const TPixelFormat pf = indexed.PixelFormat();
  if (!IsIndexed(pf) || channel.PixelFormat() != pf8bit || channel.Width() != indexed.Width() ||
      channel.Height() != indexed.Height())
    return -1;
  const std::vector<TRGBQuad>& palette = indexed.Palette();
  std::array<bool, 256> takenByOthers{};
  std::array<bool, 256> marked{};
  int first = -1;
  for (int y = 0; y < indexed.Height(); ++y) {
    const uint8_t* row = indexed.ScanLine(y);
    const uint8_t* a = channel.ScanLine(y);
    for (int x = 0; x < indexed.Width(); ++x) {
      const int index = GetPixelIndex(row, x, pf);
      // A shown pixel reserves its index, so no marked pixel may go there.
      if (a[x] != 0) {
        takenByOthers[size_t(index)] = true;
      } else {
        marked[size_t(index)] = true;
        if (first < 0) first = index;
      }
    }
  }
  const int entries = int(palette.size());
  const int markedCount = int(std::count(marked.begin(), marked.end(), true));
  // All marked pixels already share one index that no shown pixel uses, so nothing moves.
  if (markedCount == 1 && !takenByOthers[size_t(first)]) return first;
  int chosen = -1;
  int64_t best = INT64_MAX;
  for (int i = 0; i < entries; ++i) {
    if (takenByOthers[size_t(i)]) continue;
    // With no marked pixel, the lowest free entry is the answer, and the early return below leaves
    // the bitmap as it was.
    if (first < 0) {
      chosen = i;
      break;
    }
    const TRGBQuad& p = palette[size_t(i)];
    const TRGBQuad& q = palette[size_t(first)];
    const int64_t d = int64_t(p.Red - q.Red) * (p.Red - q.Red) + int64_t(p.Green - q.Green) * (p.Green - q.Green) +
                      int64_t(p.Blue - q.Blue) * (p.Blue - q.Blue);
    // Distance is measured to the entry of the first marked pixel; that entry wins at distance 0
    // when it is free, and a strict comparison keeps the lower index on a tie.
    if (d < best) {
      best = d;
      chosen = i;
    }
  }
  if (chosen < 0 || first < 0) return chosen;
  // With several marked colours, the palette stays as it is, and the marked pixels take the chosen
  // entry's colour.
  if (markedCount == 1) {
    // The pixels share one colour: their new entry takes it, so they look as they did.
    std::vector<TRGBQuad> entries = palette;
    entries[size_t(chosen)] = entries[size_t(first)];
    indexed.SetColorTable(entries);
  }
  for (int y = 0; y < indexed.Height(); ++y) {
    uint8_t* row = indexed.ScanLine(y);
    const uint8_t* a = channel.ScanLine(y);
    for (int x = 0; x < indexed.Width(); ++x)
      if (a[x] == 0) SetPixelIndex(row, x, pf, uint8_t(chosen));
  }
  return chosen;
}

}  // namespace vl

namespace vl {

void ShowChangedPixels(const uint8_t* before, const uint8_t* after, TPixelFormat pf, int width, int y,
                       TBitmap& channel, int firstColumn) {
  if (channel.PixelFormat() != pf8bit || y < 0 || y >= channel.Height() || firstColumn < 0 ||
      firstColumn >= channel.Width())
    return;
  uint8_t* marks = channel.ScanLine(y) + firstColumn;
  // Clips the compared run to the part of the channel row from firstColumn on.
  const int count = std::min(width, channel.Width() - firstColumn);
  if (pf == pf24bit) {
    for (int x = 0; x < count; ++x, before += 3, after += 3)
      if (before[0] != after[0] || before[1] != after[1] || before[2] != after[2]) marks[x] = 255;
    return;
  }
  // Formats other than 24-bit compare each pixel's value through PixelValue, which also handles
  // packed pixels below 8 bits.
  for (int x = 0; x < count; ++x)
    if (PixelValue(before, x, pf) != PixelValue(after, x, pf)) marks[x] = 255;
}

namespace {

// The byte that holds the pixel at a column (one that starts a byte below 8 bits per pixel).
size_t ByteOf(int column, TPixelFormat pf) { return size_t(column) * size_t(BitsPerPixel(pf)) / 8; }

}  // namespace

TKeptPixels::TKeptPixels(const TBitmap& image, const TRect& rect)
    : pf_(image.PixelFormat()), width_(image.Width()), height_(image.Height()) {
  const TRect within = IntersectRect(rect, Rect(0, 0, width_, height_));
  if (within.IsEmpty()) return;
  // Below 8 bits a row's part starts with a whole byte: the pixels before the rectangle that it
  // also holds are compared too, and stay as they were.
  const int perByte = BitsPerPixel(pf_) < 8 ? 8 / BitsPerPixel(pf_) : 1;
  // At 4 bits per pixel (two per byte), a rectangle starting at column 5 is kept from column 4.
  left_ = within.Left - within.Left % perByte;
  top_ = within.Top;
  right_ = within.Right;
  bottom_ = within.Bottom;
  // bytes_ holds the rectangle's rows back to back, rowBytes_ each, starting at the byte of left_.
  rowBytes_ = RowPixelBytes(right_ - left_, pf_);
  bytes_.resize(rowBytes_ * size_t(bottom_ - top_));
  for (int y = top_; y < bottom_; ++y)
    std::memcpy(bytes_.data() + size_t(y - top_) * rowBytes_, image.ScanLine(y) + ByteOf(left_, pf_), rowBytes_);
}

void TKeptPixels::ShowChanged(const TBitmap& image, TBitmap& channel) const {
  // An empty rectangle leaves bytes_ empty, so nothing happens; a bitmap whose size or format has
  // changed since is also left alone.
  if (bytes_.empty() || image.PixelFormat() != pf_ || image.Width() != width_ || image.Height() != height_) return;
  for (int y = top_; y < bottom_; ++y)
    ShowChangedPixels(bytes_.data() + size_t(y - top_) * rowBytes_, image.ScanLine(y) + ByteOf(left_, pf_), pf_,
                      right_ - left_, y, channel, left_);
}

}  // namespace vl

namespace vl {

void SettleKeyChannel(const TBitmap& before, TBitmap& after) {
  // Both channels must be 8-bit and of one size; otherwise nothing changes.
  if (before.PixelFormat() != pf8bit || after.PixelFormat() != pf8bit || before.Width() != after.Width() ||
      before.Height() != after.Height())
    return;
  for (int y = 0; y < after.Height(); ++y) {
    const uint8_t* old = before.ScanLine(y);
    uint8_t* now = after.ScanLine(y);
    for (int x = 0; x < after.Width(); ++x)
      if (now[x] != old[x]) now[x] = now[x] >= 128 ? 255 : old[x];
  }
}

}  // namespace vl
