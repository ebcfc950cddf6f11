// The general-purpose bitmap's branches of each format of the registry (formats/image_formats.h),
// shared by its file, byte, address and metadata operations: one row a type code, with what the
// bitmap takes from a decoder and gives to an encoder. Private to bitmapfiles/.
#pragma once

#include <cstdint>

#include "bitmapfiles/nv_bitmap_file.h"
#include "formats/reading.h"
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
  // The settings every reader is handed: the page (TIFF), UseLZW and KeepICCProfile of
  // `settings`, and the XMP priority and JPEG speed the read asks for.
  static ReadSettings SettingsOf(const TnvBitmapFile& settings, const Reading& how);
  // What a read found, taken in two parts whose order each format keeps: the resolution and
  // WasCMYK (the resolution also rewrites the resolution entries of the EXIF record held), and the
  // records with KeepXMP. A record the read did not give stays as the new bitmap has it.
  static void TakeResolution(TnvBitmapFile& t, const ReadResult& found);
  static void TakeRecords(TnvBitmapFile& t, const ReadResult& found);
  // The texts of a PDF document.
  struct PDFTexts {
    WideString title, subject, author, keywords;
  };
  // What a write asks for beside the image.
  struct Writing {
    TJPEGQualityRange jpegQuality;
    const PDFTexts& texts;
  };
  // The bitmap's branches of one format; either may be left empty when the bitmap has no such
  // road for the format.
  struct Road {
    TGraphicsFormat code;
    // Decodes the stream into t (a new bitmap), with the UseLZW and KeepICCProfile of `settings`.
    void (*Decode)(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
    // Encodes the image, with what the format takes from it.
    void (*Encode)(TnvBitmapFile& image, TStream& out, const Writing& how);
  };

  // The row of a format code; nullptr for a code of no format.
  static const Road* RoadOf(TGraphicsFormat code);

  // Decodes the stream by the format its first byte names into t (a new bitmap), with the UseLZW
  // and KeepICCProfile of `settings`. EInvalidFormat "File is not a supported graphics format"
  // (file road) or "Data is not in a supported graphics format" for a format the bitmap does not
  // read.
  static void Decode(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
  // Decode into a new bitmap, then target assigned from it.
  static void DecodeInto(TnvBitmapFile& target, TMemoryStream& stream, const Reading& how);
  // Encodes the image in the format at the stream's position: the alpha step first (unless PNG),
  // then the format's encoder with what it takes from the image. EInvalidFormat "File extension is
  // not a supported graphics format" for a code of no format.
  static void Encode(TnvBitmapFile& image, TGraphicsFormat format, TStream& out, TJPEGQualityRange jpegQuality,
                     const PDFTexts& texts);

  // The rows' branches (input.cpp, output.cpp, documents.cpp).
  static void DecodeBMP(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
  static void DecodeGIF(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
  static void DecodeJPEG(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
  static void DecodePCX(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
  static void DecodePNG(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
  static void DecodeWBMP(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
  static void DecodePSD(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
  static void DecodeTIFF(TnvBitmapFile& t, TMemoryStream& stream, const TnvBitmapFile& settings, const Reading& how);
  static void EncodeBMP(TnvBitmapFile& image, TStream& out, const Writing& how);
  static void EncodeGIF(TnvBitmapFile& image, TStream& out, const Writing& how);
  static void EncodeJPEG(TnvBitmapFile& image, TStream& out, const Writing& how);
  static void EncodePCX(TnvBitmapFile& image, TStream& out, const Writing& how);
  static void EncodePNG(TnvBitmapFile& image, TStream& out, const Writing& how);
  static void EncodeWBMP(TnvBitmapFile& image, TStream& out, const Writing& how);
  static void EncodePSD(TnvBitmapFile& image, TStream& out, const Writing& how);
  static void EncodeTIFF(TnvBitmapFile& image, TStream& out, const Writing& how);
  static void EncodePDF(TnvBitmapFile& image, TStream& out, const Writing& how);
  // The TIFF compression code of the image's Compression; for Group 4 the image is first made
  // black and white (which leaves its Compression cmNone, as every conversion does).
  static uint16_t TiffCompression(TnvBitmapFile& image);
};

}  // namespace vl
