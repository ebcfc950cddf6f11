// Palette helpers of the image library: palettes read and written as colours, colour tables and
// logical palettes, exact and nearest colour look-ups, and colour counting.
//
// A "size field" is the colour-table size of GIF: a table of size field n has 2^(n + 1) entries
// (0 gives 2, 3 gives 16, 7 gives 256). Larger size fields are taken as 7.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/types.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/palette.h"

namespace vl {

// A palette as colours: 256 TColor values, red in the low byte.
using TColourMap = std::array<TColor, 256>;

// A colour table in the form of a device-independent bitmap: blue, green, red, 0.
using TRGBQuadArray = std::array<TRGBQuad, 256>;

// A logical palette: a version word (0x300), an entry count, then entries of red, green, blue
// and a flags byte.
struct TPaletteEntry {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  uint8_t Flags = 0;
};
struct TLogPalette {
  uint16_t Version = 0x300;
  uint16_t Count = 256;
  std::array<TPaletteEntry, 256> Entries{};
};

// The palette of 256 greys, entry i = (i, i, i): the palette of greyscale images and of alpha
// channels, whose bytes then read as their grey.
const std::array<TRGBQuad, 256>& GreyPalette();

// Number of entries of a table of this size field (2 to 256).
int SizeFieldEntries(int sizeField);

// The three bytes of a colour.
void SplitColour(TColor colour, uint8_t& red, uint8_t& green, uint8_t& blue);

// Clears the table, then copies count entries of the bitmap's colour table from index start into
// it from entry 0 on (as many as the palette has from there). Bitmaps of more than 8 bits per
// pixel leave the table all 0.
void ReadColourTable(const TBitmap& bitmap, int start, int count, TRGBQuadArray& table);

// Fills the first 2, 16 or 256 entries (by depth) of the logical palette from the bitmap's
// palette, flags 0; the version and count words are left to the caller. Nothing for bitmaps of
// more than 8 bits per pixel.
void GetLogPalette(const TBitmap& bitmap, TLogPalette& logPalette);

// Reads 2 (1 bit), 16 (4 bits) or 256 (other formats) colour-table entries into the map; the
// other entries of the map are not touched. A bitmap without a palette gives 256 black entries.
void GetColourMap(const TBitmap& bitmap, TColourMap& map);

// Gives an indexed bitmap a palette of the first SizeFieldEntries(sizeField) colours of the map,
// keeping every pixel's index (the picture's colours change with the palette). Palette entries
// past that count become black. Nothing for 24 and 32 bits.
void SetColourMap(TBitmap& bitmap, const TColourMap& map, int sizeField);

// The same palette, but every pixel keeps its colour as near as the new palette allows (the
// indexes change).
void SetColourMapKeepColours(TBitmap& bitmap, const TColourMap& map, int sizeField);

// True for a 1-, 4- or 8-bit bitmap whose palette entries all have equal red, green and blue.
bool IsGreyPalette(const TBitmap& bitmap);

// The first palette index whose colour equals the colour exactly; -1 when none does or the
// bitmap is not 1, 4 or 8 bits per pixel.
int FindColourIndex(const TBitmap& bitmap, TColor colour);

// Looks among the first SizeFieldEntries(sizeField) entries of the map for the colour: an entry
// equal to it ends the search with Nearest = colour and the result 0; otherwise Nearest becomes
// the first entry of least Euclidean RGB distance (single precision) and the result is that
// distance rounded (halves to even).
int FindNearestColour(TColor colour, TColor& nearest, const TColourMap& map, int sizeField);

// The number of distinct pixel values: palette indexes for 1, 4 and 8 bits (two indexes of one
// colour count twice), colours for 24 bits; -1 for an empty bitmap or another format.
int CountColours(const TBitmap& bitmap);

}  // namespace vl
