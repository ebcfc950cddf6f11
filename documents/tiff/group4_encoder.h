// The CCITT Group 4 encoder (ITU-T T.6) and the two bitmap tests that the writers of TIFF pages,
// PDF pages and the object share. Plain library functions over the platform bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/streams.h"
#include "platform/graphics/bitmap.h"

namespace vl {

// Appends the Group 4 code of a 1-bit bitmap at the stream's position and leaves the position
// after it: every row coded against the one above (the first against white), no end-of-line
// codes, then the end-of-facsimile-block code and zero bits to a whole byte. The palette is not
// consulted: a pixel bit of 1 is coded as white, 0 as black.
void EncodeGroup4(const TBitmap& bitmap, TMemoryStream& stream);
// The same for packed 1-bit rows `stride` bytes apart, appended to `out`.
void EncodeGroup4Rows(const uint8_t* rows, size_t stride, uint32_t width, uint32_t height, std::vector<uint8_t>& out);

// 1 bit per pixel with the palette black, white or white, black.
bool IsBlackAndWhiteBitmap(const TBitmap& bitmap);
// 4 or 8 bits per pixel with every palette entry grey (red = green = blue).
bool IsGrayPaletteBitmap(const TBitmap& bitmap);

}  // namespace vl
