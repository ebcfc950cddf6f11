// Loading an image of any type into a plain bitmap, for the members that merge another image
// into the current one; and reading an image's size and resolution without keeping it.
#pragma once

#include <cstdint>

#include "platform/com/variant.h"
#include "platform/core/streams.h"
#include "platform/core/types.h"
#include "formats/image_formats.h"

namespace vl::server {

// Decodes the stream from its start into bitmap (and a PNG's transparency into alpha). Unless
// ignoreType, typeName (one leading "." dropped, letters in any case) must name the type the
// first byte names. Failures: EInvalidFormat "Empty input file or stream."; the platform's
// file-open error "Invalid file type." for a type that does not match or a first byte of no type;
// the decoder's own error. The bitmap may hold part of a result when a decoder fails.
TLoadedImage LoadImageFromStream(TMemoryStream& stream, TBitmap& bitmap, const WideString& typeName, bool ignoreType,
                                 int32_t imageNumber, TAlpha& alpha);
// The same for a file, with its extension as the type name; the platform's file-open error
// "File not found: " and the name without its folder when no file has that name.
TLoadedImage LoadImageFromFile(const WideString& fileName, TBitmap& bitmap, bool ignoreType, int32_t imageNumber,
                               TAlpha& alpha);
// The same for a byte array (any lower bound); the platform's variant error for another value.
TLoadedImage LoadImageFromVariant(const com::Variant& data, TBitmap& bitmap, const WideString& typeName,
                                  bool ignoreType, int32_t imageNumber, TAlpha& alpha);

// Size and resolution of the image in the stream (page `page` of a TIFF) from its header. False
// for a PDF or data of no type, leaving dims as they were; false with dims all 0 when the data
// cannot be read.
bool GetImageDimensions(TMemoryStream& stream, int32_t page, TImageDimensions& dims);

}  // namespace vl::server
