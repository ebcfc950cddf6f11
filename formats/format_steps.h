// The branches of each row of the registry, defined in formats/format_<type>.cpp and named in the
// table (formats/image_formats.cpp). Private to formats/: the roads reach them through the rows.
#pragma once

#include <cstdint>

#include "formats/image_formats.h"

namespace vl {

// Each Decode declared here has the exact signature of ImageFormat::Decode, so the table in
// image_formats.cpp can store it as a row's branch. A branch may ignore arguments its type has no
// use for: DecodeTiff ignores alpha and result, and DecodeWbmp ignores the image number.
void DecodeBmp(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result);
void ProbeBmp(TMemoryStream& stream, int32_t page, TImageDimensions& dims);

void DecodeGif(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result);
void ProbeGif(TMemoryStream& stream, int32_t page, TImageDimensions& dims);
// Only GIF, TIFF and PDF declare a count. The other rows leave Count empty, which the registry
// reads as one image.
int32_t CountGif(TMemoryStream& stream);

void DecodeJpeg(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result);
void ProbeJpeg(TMemoryStream& stream, int32_t page, TImageDimensions& dims);

void DecodePcx(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result);
void ProbePcx(TMemoryStream& stream, int32_t page, TImageDimensions& dims);

void DecodePng(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result);
void ProbePng(TMemoryStream& stream, int32_t page, TImageDimensions& dims);

void DecodeWbmp(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result);
// ProbeWbmp reports zero for both resolutions.
void ProbeWbmp(TMemoryStream& stream, int32_t page, TImageDimensions& dims);

void DecodePsd(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result);
void ProbePsd(TMemoryStream& stream, int32_t page, TImageDimensions& dims);

void DecodeTiff(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result);
// ProbeTiff sets the stream to position 0 itself. It converts a resolution given in unit 3 from
// per centimetre to dots per inch.
void ProbeTiff(TMemoryStream& stream, int32_t page, TImageDimensions& dims);
int32_t CountTiff(TMemoryStream& stream);

// PDF declares no probe, and its row's Probe stays empty.
void DecodePdf(TMemoryStream& stream, TBitmap& bitmap, int32_t imageNumber, TAlpha& alpha, TLoadedImage& result);
int32_t CountPdf(TMemoryStream& stream);

}  // namespace vl
