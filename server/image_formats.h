// The image types of the component and, for each, what the input and output roads do with it:
// one table. The first byte of the data decides the type; the names of a type are what callers
// may give for it (type names, file extensions). A codec joins by filling its FormatCodec and
// naming it in its row of the table (image_formats.cpp); a row without a codec reads nothing and
// writes nothing, and says so with the message its reader gives for data it cannot read.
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
class TStream;
}  // namespace vl

namespace vl::server {

class TManage;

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

// What the loader of images for merging reports beside the pixels.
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

// The two ways the object encodes its image: chosen by a file extension (WriteFile and the data
// members such as BMPData) or by a type name (NewFileSize, StreamToBrowser, Base64Out). A few
// formats write a little differently on the second road.
enum class EncodeRoad { Extension, TypeName };

// The branches of one format. Streams are read from position 0. Any branch may be left empty
// when the format has no such road.
struct FormatCodec {
  // The common reader: decodes into m.bmpMemory and copies into the object what the format
  // carries (resolution, transparency, records, settings).
  void (*Read)(TManage& m, TMemoryStream& stream) = nullptr;
  // The loader of images for merging: decodes image number `imageNumber` (1-based: a frame, a
  // page, an embedded image) into a plain bitmap, and the transparency into alpha.
  void (*Load)(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha,
               TLoadedImage& result) = nullptr;
  // Size and resolution of page `page` without decoding the pixels; raises when the data is
  // not of the format.
  void (*Probe)(TMemoryStream& stream, int32_t page, TImageDimensions& dims) = nullptr;
  // The encoder: writes the object's image (or the collection of pages or frames that takes
  // its place) with copies of its records and settings into `out`.
  void (*Write)(TManage& m, TStream& out, EncodeRoad road) = nullptr;
  // Every road but PNG's flattens the alpha channel before it encodes; a data member also
  // keeps it when this answers true (GIF, while an animation is collected). Empty: flattened.
  bool (*DataKeepsAlpha)(const TManage& m) = nullptr;
  // ReadMetaData's branch: takes into the object what the file tells of its metadata, resolution
  // and size, without decoding the image into the object (its image, ICC profile and settings
  // stay). The object changes only once the file has been read in full.
  void (*ReadMetadata)(TManage& m, TMemoryStream& stream) = nullptr;
  // The frames, pages or embedded images the data holds, from headers only; raises when the
  // data is not of the format. Empty: one image.
  int32_t (*Count)(TMemoryStream& stream) = nullptr;
};

struct ImageFormat {
  TGraphicsFormat Code;
  std::array<int16_t, 2> FirstBytes;  // -1: none
  const char16_t* TypeName;           // the name detection gives back ("jpg")
  std::array<const char16_t*, 3> Names;  // the names accepted for the type, lower case
  const FormatCodec* Codec;           // nullptr while the format is not built in
  // Raises what the format's reader raises for data that is not of the format.
  void (*Unreadable)();

  // One of Names, compared exactly or with ASCII letters in any case.
  bool Accepts(std::u16string_view name, bool anyCase) const;
};

std::span<const ImageFormat> ImageFormats();
// The type the first byte of data names; nullptr for a byte that names none.
const ImageFormat* DetectImageType(uint8_t firstByte);
// The row of a type; EInvalidFormat "Image type specified is not a supported format." for a code
// of no row (gfNone included).
const ImageFormat& FormatOf(TGraphicsFormat code);
// The type a name names (any case); nullptr for a name of no type.
const ImageFormat* FindFormat(std::u16string_view name);

}  // namespace vl::server
