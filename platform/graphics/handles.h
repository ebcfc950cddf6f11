// The process-wide table of bitmap and palette handles. A script sees bitmaps and palettes that
// change owner (BmpHandle, PalHandle, the HDC members) as integers; an integer is only ever a key
// into this table, never a pointer, so a wrong or stale number fails cleanly.
//
// Handles are positive, never reused within the process, and stay below 2^31 so they fit the
// 32-bit members. Whoever takes an object out of the table owns it; the table owns what it
// holds until then. All functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/palette.h"

namespace vl {

class TBitmap;

// A palette on its own: 1 to 256 entries.
struct TPaletteObject {
  std::vector<TRGBQuad> Entries;
};

using THandle = int64_t;

// Puts an object into the table and returns its handle. Raises EInvalidGraphic "Out of handles"
// once 2^31 - 1 handles have been given out.
THandle RegisterBitmap(std::unique_ptr<TBitmap> bitmap);
THandle RegisterPalette(std::unique_ptr<TPaletteObject> palette);

// Takes an object out of the table; the handle is then invalid. Raises EInvalidGraphic
// "Invalid handle" when the handle does not hold an object of that kind.
std::unique_ptr<TBitmap> TakeBitmap(THandle handle);
std::unique_ptr<TPaletteObject> TakePalette(THandle handle);

// Frees the object behind a handle of either kind; false when there is none.
bool DeleteHandle(THandle handle);

// How many handles are in the table (for tests and leak checks).
size_t HandleCount();

}  // namespace vl
