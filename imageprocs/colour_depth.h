// Moving images between colour depths: copies with their palettes, greyscale, octree reduction to
// 1, 4 or 8 bits, conversion that keeps the source's palette, and exact remapping onto a colour
// table.
//
// Every routine builds its result apart and puts it into Dest only when done, so Dest may be the
// source itself and a failure (a size past the caps, out of memory) leaves Dest as it was.
//
// "Nearest colour" takes the first of equally near palette entries, so a pixel whose colour is in
// the palette always gets the first index that holds it: the result of RemapToColourTable after a
// draw onto a palette is already there, and the reductions need no remapping pass.
#pragma once

#include "imageprocs/palettes.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// Makes Dest a copy of Source: format, size, palette and pixels.
void DuplicateBitmap(const TBitmap& source, TBitmap& dest);

// Dest becomes an 8-bit image of Source's size with a palette of 256 greys (entry i = i, i, i);
// each pixel is (blue + green + red) div 3 of the source pixel's colour.
void ConvertToGreyscale(const TBitmap& source, TBitmap& dest);

// Reduces Source into Dest with an octree palette:
//   pf1bit  a 24-bit (or 32-bit) source is first reduced to 4 bits, then split into two colours
//           by ReduceToMono; other sources go to ReduceToMono directly;
//   pf4bit  16 colours (tree depth 4); pf8bit 256 colours (tree depth 8); the palette is the
//           quantiser's table in tree order, the remaining entries black, and each pixel takes
//           the nearest palette colour;
//   other   nothing happens.
// When Source has fewer bits per pixel than the target, only Dest's pixel format is set.
void ReduceColours(const TBitmap& source, TBitmap& dest, TPixelFormat pixelFormat);

// Reduces a 24-bit (or 32-bit) Source to 8, 4 or 1 bits keeping one colour exact, for an image
// whose transparency is that colour: the other pixels share an octree palette of at most 255, 15
// or 1 colours (tree depth 8, 4, 1; one colour is their average) and each takes the nearest of
// them; the pixels of exactly `kept` take the entry after those, which holds `kept` and which no
// other pixel takes. Returns that entry's index. When no pixel has the colour, Source is not 24 or
// 32 bits, or the format is not 1, 4 or 8 bits, Dest is what ReduceColours to the format makes of
// it and the answer is -1.
int ReduceColoursKeeping(const TBitmap& source, TBitmap& dest, TColor kept, TPixelFormat pixelFormat = pf8bit);

// Dest becomes a 1-bit image of Source's size. A 1-bit source is copied. For 4 and 8 bits the
// pixels split at the mean brightness ((R + G + B) div 3 against the image's mean, rounded): entry
// 0 is the average colour of the darker pixels, entry 1 of the others (black for a group without
// pixels), and every pixel takes the nearer of the two. Other formats give two black entries.
void ReduceToMono(const TBitmap& source, TBitmap& dest);

// Gives every pixel of Dest whose source colour is exactly one of the first Count table entries
// the index of the first such entry: an 8-bit source onto a 4-bit Dest, a 24-bit source onto a
// 4- or 8-bit Dest. Other pixels and other pairs of formats are left as they are; an index that
// the Dest format cannot hold is not written. Works on the area the two bitmaps share.
void RemapToColourTable(const TBitmap& source, TBitmap& dest, const TRGBQuadArray& colourTable, int count);

// To 1, 4 or 8 bits: Dest takes the first 2, 16 or 256 entries of Source's colour table as its
// palette (black where Source has none) and each pixel the nearest colour of it. To any other
// format: a copy of Source converted by the platform.
void ConvertKeepPalette(const TBitmap& source, TBitmap& dest, TPixelFormat pixelFormat);

}  // namespace vl
