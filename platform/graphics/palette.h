// Palettes and nearest-colour matching.
//
// "Nearest colour" is the same everywhere in the system: the palette entry with the least squared
// distance of red, green and blue; of equally near entries the first (lowest index) wins.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/types.h"

namespace vl {

// One colour-table entry of a device-independent bitmap: blue, green, red, then a byte that is
// always 0.
struct TRGBQuad {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
  uint8_t Reserved = 0;

  friend constexpr bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};
static_assert(sizeof(TRGBQuad) == 4);

constexpr TRGBQuad RGBQuad(uint8_t red, uint8_t green, uint8_t blue) { return TRGBQuad{blue, green, red, 0}; }
constexpr TRGBQuad ColorToQuad(TColor c) { return RGBQuad(GetRValue(c), GetGValue(c), GetBValue(c)); }
constexpr TColor QuadToColor(const TRGBQuad& q) { return RGBColor(q.Red, q.Green, q.Blue); }

// The 16 standard colours, in the classic order: black, maroon, green, olive, navy, purple, teal,
// silver, grey, red, lime, yellow, blue, fuchsia, aqua, white. A change to 4 bits per pixel
// gives a bitmap this palette.
const std::array<TRGBQuad, 16>& StandardPalette16();

// The fixed halftone palette that a change to 8 bits per pixel gives a bitmap:
//   0..215   the 6 x 6 x 6 cube of the levels 0, 51, 102, 153, 204, 255, index 36 r + 6 g + b
//            (so 0 is black and 215 white);
//   216..223 the eight standard colours the cube lacks: maroon, green, olive, navy, purple,
//            teal, silver, grey;
//   224..255 32 greys 5, 13, 21, ..., 253 (8 apart, none repeating a colour above).
// No colour occurs twice.
const std::array<TRGBQuad, 256>& HalftonePalette();

// Index of the nearest entry of the palette (first on a tie); -1 for an empty palette.
int NearestColourIndex(std::span<const TRGBQuad> palette, uint8_t red, uint8_t green, uint8_t blue);
inline int NearestColourIndex(std::span<const TRGBQuad> palette, TColor colour) {
  return NearestColourIndex(palette, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}
// The same without entry `except` (the nearest of the others); any entry for an index outside
// the palette.
int NearestColourIndexExcept(std::span<const TRGBQuad> palette, TColor colour, int except);
// The palette entry that stands for transparency, and the one colour that drawing and merging
// lay on it: by default the colour the entry holds; kNoColour when no colour may take it (the
// entry keeps the pixels it has, and painting over them gives them another). Index -1 reserves
// nothing.
struct TReservedEntry {
  static constexpr TColor kOwnColour = 0xFF000000;  // the colour the entry holds
  static constexpr TColor kNoColour = 0xFE000000;
  int index = -1;
  TColor colour = kOwnColour;
  TReservedEntry() = default;
  TReservedEntry(int index, TColor colour = kOwnColour) : index(index), colour(colour) {}
  friend bool operator==(const TReservedEntry&, const TReservedEntry&) = default;
};

// The entry a colour takes where an entry stands for transparency: its colour takes the reserved
// entry, though another entry show it too, and any other colour the nearest of the other entries,
// though the reserved one be nearer. A palette of that one entry has no other to give; an index
// outside the palette reserves nothing. The one rule for drawing and merging alike;
// TColourMatcher gives its answers in bulk.
int NearestColourIndexReserving(std::span<const TRGBQuad> palette, TColor colour, TReservedEntry reserved);

// Nearest-colour lookups in bulk: the same answers as NearestColourIndex, fast enough for every
// pixel of a large image. Candidate entries are worked out once per 8 x 8 x 8 block of colours,
// on first use; an entry is a candidate when it may be nearest (or tied nearest) to some colour
// of the block, so the search among the candidates in index order is exact.
// One matcher serves one thread.
class TColourMatcher {
 public:
  // The palette must have 1 to 256 entries. `reserved`: an entry that only its colour takes, as
  // NearestColourIndexReserving gives it.
  explicit TColourMatcher(std::span<const TRGBQuad> palette, TReservedEntry reserved = {});

  uint8_t Nearest(uint8_t red, uint8_t green, uint8_t blue) {
    const uint32_t key = (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
    if (key == lastKey_) return lastIndex_;
    lastKey_ = key;
    lastIndex_ = Lookup(red, green, blue);
    return lastIndex_;
  }
  uint8_t Nearest(TColor colour) { return Nearest(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

 private:
  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue);
  void BuildCell(uint32_t cell);

  std::vector<TRGBQuad> palette_;
  // Per block: offset of its candidate list in pool_ plus 1 (0 = not built yet), and its length.
  std::vector<uint32_t> cellStart_;
  std::vector<uint16_t> cellCount_;
  std::vector<uint8_t> pool_;
  int reserved_ = -1;
  bool reservedTaken_ = false;  // some colour takes the reserved entry
  uint32_t reservedKey_ = 0;    // that colour
  uint32_t lastKey_ = 0xFFFFFFFF;
  uint8_t lastIndex_ = 0;
};

}  // namespace vl
