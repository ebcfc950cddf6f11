/*
 * Gives the two fixed palettes and answers nearest-colour questions by a full scan of a palette,
 * with or without one entry left out. NearestColourIndexReserving lays the reserved-entry rule
 * over that scan: only the reserved entry's own colour lands on it. TColourMatcher answers the
 * same questions per pixel, keeping a candidate list per block of colours, built on first use into
 * one shared pool, and a one-value cache of its last answer.
 */
#include "platform/graphics/palette.h"

#include <algorithm>
#include <optional>

#include "platform/core/exceptions.h"
#include "platform/graphics/graphics_messages.h"

namespace vl {

namespace {

constexpr std::array<TRGBQuad, 16> kStandard16 = {
    RGBQuad(0, 0, 0),       RGBQuad(128, 0, 0),   RGBQuad(0, 128, 0),   RGBQuad(128, 128, 0),
    RGBQuad(0, 0, 128),     RGBQuad(128, 0, 128), RGBQuad(0, 128, 128), RGBQuad(192, 192, 192),
    RGBQuad(128, 128, 128), RGBQuad(255, 0, 0),   RGBQuad(0, 255, 0),   RGBQuad(255, 255, 0),
    RGBQuad(0, 0, 255),     RGBQuad(255, 0, 255), RGBQuad(0, 255, 255), RGBQuad(255, 255, 255)};

// Fills all 256 entries: 216 cube colours, then 8 standard ones, then 32 greys.
constexpr std::array<TRGBQuad, 256> MakeHalftone() {
  std::array<TRGBQuad, 256> p{};
  int i = 0;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p[i++] = RGBQuad(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51));
  // The standard colours whose levels are not multiples of 51.
  for (int s : {1, 2, 3, 4, 5, 6, 7, 8}) p[i++] = kStandard16[s];
  for (int g = 0; g < 32; ++g) p[i++] = RGBQuad(uint8_t(5 + 8 * g), uint8_t(5 + 8 * g), uint8_t(5 + 8 * g));
  return p;
}

constexpr std::array<TRGBQuad, 256> kHalftone = MakeHalftone();

// Squared distances stay small: at most 3 × 255² = 195075, well inside an int.
inline int Sq(int v) { return v * v; }

// The nearest entry other than `except` (first on a tie); -1 when there is none.
int NearestExcept(std::span<const TRGBQuad> palette, int red, int green, int blue, int except) {
  int best = -1;
  int bestDistance = 0x7FFFFFFF;
  for (size_t i = 0; i < palette.size(); ++i) {
    // An `except` of -1 or outside the palette skips nothing.
    if (int(i) == except) continue;
    const TRGBQuad& q = palette[i];
    const int d = Sq(q.Red - red) + Sq(q.Green - green) + Sq(q.Blue - blue);
    // Strict less-than keeps the lowest index on a tie, and an exact match (0) cannot be beaten,
    // so the scan stops there.
    if (d < bestDistance) {
      bestDistance = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace

const std::array<TRGBQuad, 16>& StandardPalette16() { return kStandard16; }
const std::array<TRGBQuad, 256>& HalftonePalette() { return kHalftone; }

int NearestColourIndex(std::span<const TRGBQuad> palette, uint8_t red, uint8_t green, uint8_t blue) {
  return NearestExcept(palette, red, green, blue, -1);
}

int NearestColourIndexExcept(std::span<const TRGBQuad> palette, TColor colour, int except) {
  return NearestExcept(palette, GetRValue(colour), GetGValue(colour), GetBValue(colour), except);
}

namespace {

// The colour that takes a reserved entry, if any.
std::optional<TColor> ReservedColour(std::span<const TRGBQuad> palette, TReservedEntry reserved) {
  if (reserved.colour == TReservedEntry::kNoColour) return std::nullopt;
  if (reserved.colour == TReservedEntry::kOwnColour) return QuadToColor(palette[size_t(reserved.index)]);
  // Drops the high byte, so a colour with flags in it still compares by its red, green and blue.
  return reserved.colour & 0xFFFFFF;
}

}  // namespace

int NearestColourIndexReserving(std::span<const TRGBQuad> palette, TColor colour, TReservedEntry reserved) {
  const int index = reserved.index;
  // An index outside the palette reserves nothing, so this is the plain rule.
  if (index < 0 || size_t(index) >= palette.size()) return NearestColourIndex(palette, colour);
  const std::optional<TColor> own = ReservedColour(palette, reserved);
  if (own && *own == (colour & 0xFFFFFF)) return index;
  const int other = NearestColourIndexExcept(palette, colour, index);
  // -1 comes only from a palette holding just the reserved entry, which then has to serve.
  return other >= 0 ? other : index;
}

TColourMatcher::TColourMatcher(std::span<const TRGBQuad> palette, TReservedEntry reserved)
    : palette_(palette.begin(), palette.end()), cellStart_(32768, 0), cellCount_(32768, 0) {
  // Indexes are stored as bytes in pool_, so more than 256 entries cannot be told apart.
  enforce<EInvalidGraphic>(!palette_.empty() && palette_.size() <= 256, msg::kInvalidPalette);
  // A palette of one entry has no other to stand in.
  if (reserved.index >= 0 && size_t(reserved.index) < palette_.size() && palette_.size() > 1) {
    reserved_ = reserved.index;
    if (const std::optional<TColor> own = ReservedColour(palette_, reserved)) {
      reservedTaken_ = true;
      // Packed the way Lookup packs a pixel, so one compare finds it.
      reservedKey_ = (uint32_t(GetRValue(*own)) << 16) | (uint32_t(GetGValue(*own)) << 8) | GetBValue(*own);
    }
  }
}

uint8_t TColourMatcher::Lookup(uint8_t red, uint8_t green, uint8_t blue) {
  // A colour other than the reserved one never reaches that entry, since BuildCell leaves it out
  // of every list.
  if (reservedTaken_ && ((uint32_t(red) << 16) | (uint32_t(green) << 8) | blue) == reservedKey_)
    return uint8_t(reserved_);
  // The top 5 bits of each channel pick one of 32768 blocks; e.g. 200, 100, 37 gives 25 << 10 | 12
  // << 5 | 4 = 25988.
  const uint32_t cell = (uint32_t(red >> 3) << 10) | (uint32_t(green >> 3) << 5) | (blue >> 3);
  if (cellStart_[cell] == 0) BuildCell(cell);
  const uint8_t* candidates = pool_.data() + cellStart_[cell] - 1;
  const int count = cellCount_[cell];
  // Every list holds at least one entry: the one whose greatest distance set the bound has a least
  // distance no larger.
  int best = candidates[0];
  int bestDistance = 0x7FFFFFFF;
  for (int k = 0; k < count; ++k) {
    const TRGBQuad& q = palette_[candidates[k]];
    const int d = Sq(q.Red - red) + Sq(q.Green - green) + Sq(q.Blue - blue);
    if (d < bestDistance) {
      bestDistance = d;
      best = candidates[k];
    }
  }
  return uint8_t(best);
}

// An entry can be nearest to some colour of the block only when its least distance to the block
// is at most the smallest greatest distance of any entry: every colour of the block has an entry
// within that distance, and an entry further away everywhere never wins, nor ties.
void TColourMatcher::BuildCell(uint32_t cell) {
  // The block's low corner; 25988 gives 200, 96, 32, and each channel spans 8 levels up from it.
  const int lo[3] = {int(cell >> 10) * 8, int((cell >> 5) & 31) * 8, int(cell & 31) * 8};
  const size_t n = palette_.size();
  std::vector<int> minD(n);
  int bound = 0x7FFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    if (int(i) == reserved_) {
      minD[i] = 0x7FFFFFFF;
      continue;
    }
    const int v[3] = {palette_[i].Red, palette_[i].Green, palette_[i].Blue};
    int dmin = 0;
    int dmax = 0;
    for (int c = 0; c < 3; ++c) {
      const int a = lo[c];
      const int b = lo[c] + 7;
      // Least distance counts only channels outside the block; red 210 against 200 to 207 adds 9,
      // while the greatest distance takes 100 from the far edge.
      if (v[c] < a)
        dmin += Sq(a - v[c]);
      else if (v[c] > b)
        dmin += Sq(v[c] - b);
      dmax += std::max(Sq(v[c] - a), Sq(v[c] - b));
    }
    minD[i] = dmin;
    bound = std::min(bound, dmax);
  }
  const uint32_t start = uint32_t(pool_.size());
  for (size_t i = 0; i < n; ++i)
    if (int(i) != reserved_ && minD[i] <= bound) pool_.push_back(uint8_t(i));
  // Plus 1, so 0 still means not built, even for a list starting at pool offset 0.
  cellStart_[cell] = start + 1;
  cellCount_[cell] = uint16_t(pool_.size() - start);
}

}  // namespace vl
