// The image types the system reads and writes, one row each: the type code, the first bytes that
// name it, the names callers may give for it (type names, and file extensions without their dot),
// and what can be done with its data without an object around it: decode one image into a plain
// bitmap, probe its size and resolution, count its images, and say what its reader says of data
// it cannot read.
//
// The roads that read into and write from an object walk these rows and add the object's own
// branches, one row per type code: the Manage object's (server/format_codecs.h) and the
// general-purpose bitmap's (bitmapfiles/nv_file_roads.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/types.h"

namespace vl {

class TAlpha;
class TBitmap;
class TMemoryStream;

// The type code of an image; the value of OriginalImageType.
enum TGraphicsFormat : int32_t {
  gfNone = -1,
  gfBMP = 0,
  gfGIF = 1,
  gfJPG = 2,
  gfPCX = 3,
  gfPNG = 4,
  gfWBMP = 5,
  gfPSD = 6,
  gfTIF = 7,
  gfPDF = 8,
};
inline constexpr size_t kFormatCount = 9;

// True when a table indexed by type code has one row per format, in code order: the tables of the
// registry and of the roads that walk it check theirs when they are compiled.
template <class Row, size_t N>
constexpr bool RowsInCodeOrder(const Row (&rows)[N], TGraphicsFormat Row::*code) {
  if (N != kFormatCount) return false;
  for (size_t i = 0; i < N; ++i)
    if (rows[i].*code != TGraphicsFormat(i)) return false;
  return true;
}

// What a decode into a plain bitmap reports beside the pixels.
struct TLoadedImage {
  int32_t ImageType = gfNone;
  bool Transparent = false;            // a single colour is transparent ...
  TColor TransColour = 0;              // ... this one
  TColor BackgroundColour = 0xFFFFFF;  // the background the file names, white when none
};

// The size and resolution of an image, read without keeping it.
struct TImageDimensions {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t XDPI = 0;
  int32_t YDPI = 0;
};

struct ImageFormat {
  TGraphicsFormat Code;
  std::array<int16_t, 2> FirstBytes;     // -1: none
  const char16_t* TypeName;              // the name detection gives back ("jpg")
  std::array<const char16_t*, 3> Names;  // the names accepted for the type, lower case
  // Streams are read from position 0; a branch left empty means the type has no such road.
  // Decodes image `imageNumber` (1-based: a frame, a page, an embedded image) into a plain
  // bitmap, and a PNG's transparency into alpha.
  void (*Decode)(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result);
  // Size and resolution of page `page` without decoding the pixels; raises when the data is not
  // of the type.
  void (*Probe)(TMemoryStream& stream, int32_t page, TImageDimensions& dims);
  // The frames, pages or embedded images the data holds, from headers only; raises when the data
  // is not of the type. Empty: one image.
  int32_t (*Count)(TMemoryStream& stream);
  // Raises what the type's reader raises for data that is not of the type.
  void (*Unreadable)();

  // One of Names, compared exactly or with ASCII letters in any case.
  bool Accepts(std::u16string_view name, bool anyCase) const;
};

// The rows in type-code order.
std::span<const ImageFormat> ImageFormats();
// The type the first byte of data names; nullptr for a byte that names none.
const ImageFormat* DetectImageType(uint8_t firstByte);
// The row of a type; EInvalidFormat "Image type specified is not a supported format." for a code
// of no row (gfNone included).
const ImageFormat& FormatOf(TGraphicsFormat code);
// The type a name names (any case); nullptr for a name of no type.
const ImageFormat* FindFormat(std::u16string_view name);
// The type a file extension names: the extension with its dot, in lower case; nullptr for any
// other.
const ImageFormat* FormatOfExtension(std::u16string_view extension);

// A resolution a file holds in pixels per metre (an unsigned field), in dots per inch, rounded
// halves to even.
int32_t PelsPerMetreToDpi(uint32_t pelsPerMetre);

}  // namespace vl
