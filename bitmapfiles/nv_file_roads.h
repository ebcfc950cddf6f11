// The decoders and encoders behind the general-purpose bitmap's roads, shared by its file, byte,
// address and metadata operations. Private to bitmapfiles/.
#pragma once

#include <cstdint>

#include "bitmapfiles/nv_bitmap_file.h"
#include "platform/core/streams.h"

namespace vl {

struct TnvFileRoads {
  // What a read asks for; fromFile marks the file road, whose GIF and PNG branches differ.
  struct Reading {
    int32_t readImageNum;
    bool jpegHigherSpeed;
    bool xmpPriority;
    bool fromFile;
  };
  // The texts of a PDF document.
  struct PDFTexts {
    WideString title, subject, author, keywords;
  };

  // Decodes the stream by its first byte into t (a new bitmap), with the UseLZW and
  // KeepICCProfile of `settings`.
  static void Decode(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
  // Decode into a new bitmap, then target assigned from it.
  static void DecodeInto(TnvBitmapFile& target, TMemoryStream& stream, const Reading& how);
  static void DecodeGIF(TnvBitmapFile& t, TMemoryStream& stream, bool fromFile);
  static void DecodeJPEG(TnvBitmapFile& t, TMemoryStream& stream, bool keepICC, bool higherSpeed, bool xmpPriority);
  static void DecodeTIFF(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, int32_t readImageNum,
                         bool xmpPriority);
  static void DecodePNG(TnvBitmapFile& t, TMemoryStream& stream, bool fromFile);
  // The document formats' branches (PSD); false for a first byte that names none of them.
  static bool DecodeDocument(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings,
                             const Reading& how);

  // Encodes the image in the format at the stream's position: the alpha step first (unless PNG),
  // then the format's encoder with what it takes from the image.
  static void Encode(TnvBitmapFile& image, TGraphicsFormat format, TStream& out, TJPEGQualityRange jpegQuality,
                     const PDFTexts& texts);
  static void EncodeGIF(const TnvBitmapFile& image, TStream& out);
  static void EncodeJPEG(const TnvBitmapFile& image, TStream& out, TJPEGQualityRange jpegQuality);
  static void EncodeTIFF(TnvBitmapFile& image, TStream& out);
  // The TIFF compression code of the image's Compression; for Group 4 the image is first made
  // black and white (which leaves its Compression cmNone, as every conversion does).
  static uint16_t TiffCompression(TnvBitmapFile& image);
  // The document formats' encoders (PSD, PDF); false when the format is none of them.
  static bool EncodeDocument(TnvBitmapFile& image, TGraphicsFormat format, TStream& out,
                             TJPEGQualityRange jpegQuality, const PDFTexts& texts);
};

}  // namespace vl
